#pragma once
// The root of the "租友" tab: the user's one-to-one conversations in the IM kit, one row each
// with the peer's nickname and head image as the service knows them, the last message, its
// time and the unread count, under two header rows: "好友动态" (the friends' moments, with a red
// dot when the service reports new activity) and "小柚推送" (the stored notices). The right bar
// button "租友" opens the friend list.
//
// Every appearance, in order: the activity check ("friendlist/findfriendListcount": the dot
// shows when "count" differs from the one stored under "actionCount", which then takes it, and
// hides when equal), the removal of empty and chat-room conversations (with their messages,
// unannounced), the refresh, and the registration as an IM delegate (which it stays only while
// visible, never twice). The refresh sorts the conversations newest first and looks their IM ids
// up (conversationModel.h); a successful look-up replaces the rows, in the reply's order, so a
// conversation the reply does not name has no row. Without an IM id in the session nothing is
// sent. A refusal shows its "errormsg" for 1 s, a failed transfer "网络连接错误，请稍后再试";
// the rows stay. The IM kit's offline messages and unread changes refresh again.
//
// A swipe deletes the conversation on the device only (the kit announces it, so the tab's badge
// follows). A row opens the chat with this screen as the delegate answering names and head
// images: those answers read a copy of the peer records taken on the main loop (the chat may ask
// from its worker), and an IM id without a record gets no head image unless it is the session's
// own, and no name.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "chat/chatViewController.h"
#include "chat/conversationModel.h"
#include "platform/core/Json.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
}

namespace muyou {

// The friends' moments count ("friendlist/findfriendListcount") as the defaults keep it under
// kActionCountKey for the "好友动态" row's red dot: the reply's whole-number "count" as decimal
// text; none when the reply has no such count.
inline constexpr const char* kActionCountKey = "actionCount";
std::optional<std::string> actionCountOf(const std::optional<platform::Json>& data);

// The screen the "租友" button pushes; none pushes nothing.
std::shared_ptr<platform::ViewController> makeFriendListScreen();

class chatListViewController : public BaseViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public platform::kits::IMClientDelegate,
                               public chatViewControllerDelegate {
public:
    // `client`: the IM client whose conversations it lists; none: the shared one.
    explicit chatListViewController(std::shared_ptr<platform::kits::IMClient> client = nullptr);
    ~chatListViewController() override;
    std::string className() const override { return "chatListViewController"; }

    // --- What each appearance runs ---
    void getActionCount();
    void removeEmptyConversationsFromDB();
    void refreshDataSource();
    void registerNoitifications();
    void unregisterNotifications();

    // The conversations, newest latest message first (none counts as 0).
    platform::kits::IMConversations loadDataSource() const;
    void loadHeaderImagesAndNickName(const std::vector<std::string>& chatIds);

    // What a row shows of its conversation, from the preview of its newest message the IM store
    // keeps (IMStore.h), so a refresh reads no message. A text shows its first kPreviewBytes bytes
    // (cut before a character), with emoji: far more than one line of the row holds, so what the
    // row shows is that of the whole text, at a cost that does not grow with the message.
    static constexpr std::size_t kPreviewBytes = platform::kits::IMStore::kPreviewBytes;
    std::string lastMessageTextByConversation(const platform::kits::IMConversation& conversation) const;
    std::string lastMessageTimeByConversation(const platform::kits::IMConversation& conversation) const;
    static int unreadMessageCountByConversation(const platform::kits::IMConversation& conversation);

    // The chat screen's questions; thread-safe.
    std::optional<std::string> avatarWithChatter(const std::string& chatter) override;
    std::optional<std::string> nickNameWithChatter(const std::string& chatter) override;

    platform::TableView& tableView();
    const ConversationModels& conversationModels() const { return *conversationModels_; }
    const std::vector<std::string>& huanxinids() const { return huanxinids_; }
    platform::Button& dian() const { return *dian_; }

    // --- Table ---
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    bool canEditRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // --- IM kit ---
    void didReceiveOfflineMessages(const platform::kits::IMMessages& messages) override;
    void didFinishedReceiveOfflineMessages() override;
    void didUnreadMessagesCountChanged() override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    std::shared_ptr<chatListViewController> self();
    platform::kits::IMClient& client() const;
    // The preview of the conversation's newest message; none when it has none.
    platform::kits::IMStore::PreviewRead latestOf(const platform::kits::IMConversation& conversation) const;
    // The same for several, the store asked once for all.
    std::vector<platform::kits::IMStore::PreviewRead> latestOf(const platform::kits::IMConversations& conversations) const;
    platform::ViewRef makeHeaderView();
    void openFriendActions();   // "好友动态"
    void openNotices();         // "小柚推送"
    void openFriendList();      // "租友"
    void push(const std::shared_ptr<platform::ViewController>& screen, bool whiteBar);
    // The last message's text and time as a row shows them, from its preview.
    static std::string lastMessageTextOf(const std::optional<platform::kits::IMStore::LatestPreview>& latest);
    static std::string lastMessageTimeOf(const std::optional<platform::kits::IMStore::LatestPreview>& latest);
    // Shares the records and copies the session's IM id and head image for the chat's questions.
    void keepPeersForChat();
    // The preview of the newest message of the row's IM id, for a row being made. The rows a
    // layout pass makes are read together (the store asked once for all of them, not once per
    // row) and kept until the main loop's next turn: the same previews, read at one moment.
    platform::kits::IMStore::PreviewRead rowPreview(platform::kits::IMStore& store, std::size_t row);

    std::shared_ptr<platform::kits::IMClient> client_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::Button> dian_;
    // The rows' records. Never changed in place: a change makes a new list, so the chat's copy
    // (chatPeers_) is the same list shared, not a copy of it.
    std::shared_ptr<const ConversationModels> conversationModels_ = std::make_shared<const ConversationModels>();
    std::vector<std::string> huanxinids_;
    const std::shared_ptr<PeerLookups> peerLookups_ = std::make_shared<PeerLookups>();
    // rowPreview()'s reads of this turn, by IM id; cleared by a task posted when they are made.
    std::unordered_map<std::string, platform::kits::IMStore::PreviewRead> rowPreviews_;

    struct ChatPeers {
        std::shared_ptr<const ConversationModels> peers = std::make_shared<const ConversationModels>();
        std::optional<std::string> ownChatId, ownHeadPhotoUrl;
    };
    mutable std::mutex chatPeersMutex_;
    std::shared_ptr<const ChatPeers> chatPeers_ = std::make_shared<ChatPeers>();
};

}  // namespace muyou
