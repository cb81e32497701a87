#pragma once
// The one-to-one chat screen: the messages of one IM conversation as a table of rows, oldest at
// the top, each a time text or a message (EMChatViewCell), kept in step with the IM kit's store
// and callbacks. Opened for the peer's IM id and conversation type 0, with `name` and the
// delegate that answers nicknames and head images set before it is pushed.
//
// Loading: the first page is the 20 newest messages (older than now in ms + 1, so a message of
// this very millisecond is in it), scrolled to the end; pulling the top loads the 20 before the
// first message in front, the rows seen before staying just below; offline messages and the
// application becoming active rebuild the rows from the newest. A time row opens whenever a
// message lies more than 60 s (either way) from the message that opened the latest time row.
//
// Traffic: the send operations start the IM kit's send and show the message at once; a failed
// or pending message goes again from its resend button; arriving messages of this conversation
// show at the end. Read receipts go for one-to-one messages of the peer not acknowledged yet,
// while the app is not in the background and the screen is not covered, and only when the
// message is not an image, video or voice (those wait until opened: shouldAckMessage(read YES)).
//
// Frame: the input bar (DXMessageToolBar) sits across the bottom and the table fills the view
// above it, shrinking as the bar grows (its end kept in view); a tap on the view ends the
// bar's editing. The bar's more panel opens the photo library, the camera (photos and movies)
// and the location screen; the talk button records a voice through the audio device and sends
// it, or shows "录音时间太短了" for a second (the talk button disabled meanwhile) when the
// recording fails. Appearing scrolls to the end unless a viewer has just closed; the screen is
// covered (no receipts, no read marks) while it has disappeared or a picker is open.
//
// Threads: page loads and the building of new rows run on the screen's serial queue (the
// models read pictures from disk there); the lists and the table change on the main thread
// only, where the worker's rows are handed with the screen held weakly. Time texts, nicknames
// and head images are filled in on the main thread, as the delegate and the date formatter
// belong to it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chat/ChatAudioDevice.h"
#include "chat/DXChatBarMoreView.h"
#include "chat/DXMessageToolBar.h"
#include "chat/LocationViewController.h"
#include "chat/MessageModel.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "platform/core/Clock.h"
#include "platform/kits/IMKit.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/lists/DragRefreshControl.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/ViewController.h"
#include "ui/base/ResponderRouter.h"

namespace platform {
class SerialQueue;
class Label;
class View;
class LongPressGestureRecognizer;
}  // namespace platform

namespace muyou {

// Answers the chat screen's questions about IM ids. Both optional: the defaults answer none,
// which leaves the IM id as the nickname and no head image.
class chatViewControllerDelegate {
public:
    virtual ~chatViewControllerDelegate() = default;
    // The head image's URL text of an IM id.
    virtual std::optional<std::string> avatarWithChatter(const std::string& chatter) {
        (void)chatter;
        return std::nullopt;
    }
    // The nickname of an IM id; none for "nil".
    virtual std::optional<std::string> nickNameWithChatter(const std::string& chatter) {
        (void)chatter;
        return std::nullopt;
    }
};

// One row of the chat table: a time text, or a message.
struct ChatRow {
    std::optional<std::string> time;
    std::shared_ptr<MessageModel> model;
};

class chatViewController : public platform::ViewController,
                           public EventRouter,
                           public platform::kits::IMClientDelegate,
                           public LocationViewDelegate,
                           public platform::TableViewDataSource,
                           public platform::TableViewDelegate,
                           public platform::DragRefreshControlDelegate,
                           public DXMessageToolBarDelegate,
                           public DXChatBarMoreViewDelegate,
                           public platform::ImagePickerControllerDelegate,
                           public EMCDDeviceManagerDelegate {
public:
    // `client`: the IM client the screen shows and sends on; none: the shared one.
    chatViewController(std::string chatter, int conversationType,
                       std::shared_ptr<platform::kits::IMClient> client = nullptr);
    static std::shared_ptr<chatViewController> initWithChatter(const std::string& chatter, int conversationType,
                                                               std::shared_ptr<platform::kits::IMClient> client = nullptr);
    ~chatViewController() override;
    std::string className() const override { return "chatViewController"; }

    const std::string& chatter() const { return chatter_; }
    int conversationType() const { return conversationType_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    void setDelelgate(std::weak_ptr<chatViewControllerDelegate> delegate) { delelgate_ = std::move(delegate); }
    const std::shared_ptr<platform::kits::IMConversation>& conversation() const { return conversation_; }
    const platform::kits::IMMessages& messages() const { return messages_; }
    const std::vector<ChatRow>& dataSource() const { return dataSource_; }
    platform::TableView& tableView() const { return *tableView_; }
    platform::DragRefreshControl& refreshControl() const { return *refreshControl_; }
    platform::SerialQueue& messageQueue() const { return *messageQueue_; }
    bool isChatGroup() const { return conversationType_ != 0; }
    int messageType() const { return conversationType_ < 3 ? conversationType_ : 0; }
    bool isInvisible() const { return isInvisible_; }
    void setIsInvisible(bool invisible);
    // Whether appearing scrolls to the end; a viewer opened from a cell sets it to false so the
    // screen keeps its place when the viewer closes (appearing then sets it back).
    bool isScrollToBottom() const { return isScrollToBottom_; }
    void setIsScrollToBottom(bool scroll) { isScrollToBottom_ = scroll; }

    // --- Frame ---
    // The input bar, made with the view.
    DXMessageToolBar& chatToolBar() const { return *chatToolBar_; }
    // The audio device that records and plays voices: the shared device manager unless set;
    // none: the talk button records nothing.
    void setAudioDevice(std::shared_ptr<ChatAudioDevice> device);
    ChatAudioDevice* audioDevice() const { return audioDevice_.get(); }
    // The image picker, once a more-panel button made it.
    platform::ImagePickerController* imagePicker() const { return imagePicker_.get(); }
    // Ends the input bar's editing (a tap on the view).
    void keyBoardHidden();
    bool canRecord();
    // An MPEG-4 copy of the movie beside it with the extension "mp4"; none when the movie
    // cannot be written as MPEG-4.
    static std::optional<std::filesystem::path> convert2Mp4(const std::filesystem::path& movie);
    // A voice file name: the Unix seconds and a random number below 100000, as "%d%d".
    static std::string voiceFileName();

    // --- Loading and formatting ---
    void loadMoreMessagesFrom(std::int64_t timestamp, int count, bool append);
    void reloadData();
    void reloadTableViewDataWithMessage(const platform::kits::IMMessageRef& message);
    void downloadMessageAttachments(const platform::kits::IMMessageRef& message);
    void scrollViewToBottom(bool animated);
    // The chat time of the message that opened the latest time row (1970 when unset).
    platform::WallTime chatTagDate() const;
    void clearChatTagDate();

    // --- Sending ---
    void sendTextMessage(const std::string& text);
    void sendImageMessage(const platform::ImageRef& image);
    void sendAudioMessage(std::shared_ptr<platform::kits::IMChatVoice> voice);
    void sendVideoMessage(const platform::kits::IMChatVideo& video);
    void sendLocationLatitude(double latitude, double longitude, const std::string& address) override;
    void addMessage(const platform::kits::IMMessageRef& message);
    // The location action of the input bar's extra panel: pushes the location screen in its
    // send mode, this screen its delegate.
    void moreViewLocationAction();

    // --- Input bar ---
    void inputTextViewWillBeginEditing(platform::TextView& inputTextView) override;
    void didChangeFrameToHeight(double toHeight) override;
    bool didSendText(const std::string& text) override;
    void didStartRecordingVoiceAction(platform::View& recordView) override;
    void didCancelRecordingVoiceAction(platform::View& recordView) override;
    void didFinishRecoingVoiceAction(platform::View& recordView) override;

    // --- More panel ---
    void moreViewPhotoAction(DXChatBarMoreView& moreView) override;
    void moreViewTakePicAction(DXChatBarMoreView& moreView) override;
    void moreViewLocationAction(DXChatBarMoreView& moreView) override;
    void moreViewAudioCallAction(DXChatBarMoreView& moreView) override;
    void moreViewVideoCallAction(DXChatBarMoreView& moreView) override;

    // --- Image picker ---
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;

    // --- Receipts ---
    bool shouldAckMessage(const platform::kits::IMMessage& message, bool read) const;
    bool shouldMarkMessageAsRead() const;
    void markMessagesAsRead(const platform::kits::IMMessages& messages);
    void sendHasReadResponseForMessages(const platform::kits::IMMessages& messages);

    // --- Events of cells and bubbles ---
    void routerEventWithName(const std::string& name, const RouterUserInfo& userInfo) override;

    // --- Media of cell events and the message menu (chatViewControllerMedia.cpp) ---
    void chatTextCellUrlPressed(const std::optional<std::string>& url);
    void chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model);
    void chatImageCellBubblePressed(const std::shared_ptr<MessageModel>& model);
    void chatVideoCellPressed(const std::shared_ptr<MessageModel>& model);
    void chatLocationCellBubblePressed(const std::shared_ptr<MessageModel>& model);
    void clickHeadImageView();
    void playVideoWithVideoPath(const std::string& videoPath);
    void proximitySensorChanged(bool isCloseToUser) override;
    void handleLongPress(platform::LongPressGestureRecognizer& recognizer);
    void showMenuViewController(platform::View& showInView, platform::IndexPath indexPath, int messageType);
    void copyMenuAction();
    void deleteMenuAction();
    bool isPlayingAudio() const { return isPlayingAudio_; }
    const std::optional<platform::IndexPath>& longPressIndexPath() const { return longPressIndexPath_; }

    // --- IM kit callbacks ---
    void didSendMessage(const platform::kits::IMMessageRef& message,
                        const std::optional<platform::kits::IMError>& error) override;
    void didReceiveMessage(const platform::kits::IMMessageRef& message) override;
    void didReceiveCmdMessage(const platform::kits::IMMessageRef& message) override;
    void didReceiveHasReadResponse(const platform::kits::IMReceipt& receipt) override;
    void didMessageAttachmentsStatusChanged(const platform::kits::IMMessageRef& message,
                                            const std::optional<platform::kits::IMError>& error) override;
    void didReceiveMessageId(const std::string& messageId, const std::string& chatter,
                             const platform::kits::IMError& error) override;
    void didReceiveOfflineMessages(const platform::kits::IMMessages& messages) override;

    // --- Table ---
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    void dragRefreshControlDidBeginRefreshing(platform::DragRefreshControl& control) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    // Rows of `messages` as formatMessages makes them, on the calling thread: time rows carry
    // their date only (their text comes on the main thread), models have no nickname yet.
    struct Formatted {
        std::vector<std::optional<platform::WallTime>> times;  // a date: a time row
        std::vector<std::shared_ptr<MessageModel>> models;     // parallel: the row's model
    };
    Formatted formatMessages(const platform::kits::IMMessages& messages);
    // The rows of a formatted batch with time texts, nicknames and head images (main thread);
    // `titleFromBatch`: the screen's title becomes the last nickname (formatMessages does it).
    std::vector<ChatRow> finishRows(const Formatted& formatted, bool titleFromBatch);
    void fillSender(MessageModel& model);
    std::shared_ptr<chatViewController> self();
    void registerBecomeActive();
    void didBecomeActive();
    // The row of the message of `sender` with that id (a peer may use an id of mine).
    std::optional<std::size_t> rowOfMessage(const std::string& sender, const std::string& messageId) const;
    // Whether the list holds the message of `sender` with that id.
    bool showsMessage(const std::string& sender, const std::string& messageId) const;
    // The row of the message the menu was opened on, none when it is gone.
    std::optional<std::size_t> longPressRow() const;
    // The login's IM id: the sender of my messages (empty when logged out).
    std::string myId() const;
    // The row of a message the service refused turns failed; content refused (1014) shows a hint.
    void markMessageFailed(const std::string& messageId, const platform::kits::IMError& error);
public:
    // How far below its usual place the refused-content (1014) hint shows: above the input bar,
    // whatever the bar's height.
    double refusedHintOffset() const;
private:
    void catchUpReceipts();
    platform::kits::IMClient& im() const;
    // The events of chatViewControllerMedia.cpp; false for a name it does not know.
    bool routeMediaEvent(const std::string& name, const RouterUserInfo& userInfo);
    // Plays the model's voice and follows its end (chatViewControllerMedia.cpp).
    void playVoiceOf(const std::shared_ptr<MessageModel>& model);
    void showImageAtPath(const std::string& path);
    void presentImagePicker(platform::ImagePickerSourceType source, std::vector<std::string> mediaTypes);
    // A finished recording's voice, or the too-short HUD for a second; on the main thread.
    void didStopRecording(const std::string& recordPath, int duration, const std::optional<ChatVoiceError>& error);

    std::string chatter_;
    int conversationType_ = 0;
    std::string name_;
    std::weak_ptr<chatViewControllerDelegate> delelgate_;
    std::shared_ptr<platform::kits::IMConversation> conversation_;
    platform::kits::IMMessages messages_;
    std::vector<ChatRow> dataSource_;
    mutable std::mutex tagMutex_;                  // chatTagDate is read by the worker too
    std::optional<platform::WallTime> chatTagDate_;
    std::unique_ptr<platform::SerialQueue> messageQueue_;
    bool isScrollToBottom_ = true;
    bool isInvisible_ = false;
    bool isPlayingAudio_ = false;
    std::optional<platform::IndexPath> longPressIndexPath_;
    // The message the menu acts on, as (sender, id): its row may move before an item is chosen.
    std::optional<std::pair<std::string, std::string>> longPressMessage_;
    int pendingAdds_ = 0;            // messages added whose rows are still on their way
    bool loadingEarlier_ = false;    // a pull's page is on its way
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::DragRefreshControl> refreshControl_;
    std::shared_ptr<platform::kits::IMClient> client_;
    std::shared_ptr<DXMessageToolBar> chatToolBar_;
    std::shared_ptr<platform::ImagePickerController> imagePicker_;
    std::shared_ptr<ChatAudioDevice> audioDevice_;
    std::size_t becomeActiveObserver_ = 0;
};

}  // namespace muyou
