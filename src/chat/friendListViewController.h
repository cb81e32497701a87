#pragma once
// The friend list ("租友"): the signed-in user's friends as the service keeps them
// ("friendlist/friendList"), in sections by the initial of their nicknames (FriendSections.h),
// with the 27-title index bar down the right edge and the header row "租友自荐" that opens the
// friend requests received. A tap on a friend opens the friend's detail; a swipe deletes the
// friend on the service ("friendlist/delFriendSInOut") and then blocks the friend's IM id both
// ways (waiting for the IM session while it logs in again; a block that still fails shows
// "操作失败，请稍后再试" for a second).
//
// The list loads when the view loads, again each time it comes back into view (from a friend's
// detail, the requests, or another tab) and when a friend request is agreed to in this app
// (kFriendsChangedNotification), so a new friend shows without opening the list anew; a failed
// load leaves it as it was, silently. After a
// load, while the session has an IM id, the friends' IM ids are looked up ("friendlist/friendXX")
// for the peer records that the friend details, and the chats opened there, read
// (conversationModels, replaced whole by each successful look-up; a refusal toasts its
// "errormsg", a failure "网络连接错误，请稍后再试", for 1 second).
//
// The index bar always offers "↑" and "A" to "Z": a tap toasts the title for 0.3 seconds and
// goes to the section of that title, if there is one; "↑" goes to the top. A deletion changes
// only the shown sections: a section that loses its last friend keeps its header, and the
// friend stays in friendIds until the list is opened again. A failed deletion toasts its text
// for 0.5 seconds and keeps the row.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "chat/FriendSections.h"
#include "chat/ChatPeerList.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
}

namespace muyou {

class friendListViewController : public BaseViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    friendListViewController();
    ~friendListViewController() override;
    std::string className() const override { return "friendListViewController"; }

    static constexpr double kRowHeight = 60;
    static constexpr double kSectionHeaderHeight = 15;
    static constexpr double kIndexToastSeconds = 0.3;

    platform::TableView* friendListTableView() const { return friendListTableView_.get(); }
    // The header row's button ("租友自荐").
    platform::Button* requestsButton() const { return requestsButton_.get(); }
    // The friends of the last successful load, in reply order (copies of the shared records).
    std::vector<FriendRecord> friendIds() const;
    // The section titles and the friends shown under each.
    const std::vector<std::string>& array() const { return array_; }
    const std::map<std::string, std::vector<SharedFriendRecord>>& allData() const { return allData_; }
    // The peer records, shared with the friend details opened here.
    const std::shared_ptr<ChatPeerList>& conversationModels() const { return conversationModels_; }
    const std::vector<std::string>& sectionName() const { return friendIndexTitles(); }

    // Open the followed ("我的关注") and followers ("我的粉丝") lists, handing them this list's
    // friends (friendIds) so that a friend there opens as a friend. No control calls them.
    void attention();
    void fansList();

    // --- Table ---
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    std::vector<std::string> sectionIndexTitles(platform::TableView& tableView) override;
    int sectionForSectionIndexTitle(platform::TableView& tableView, const std::string& title, int index) override;
    bool canEditRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void commitEditingStyle(platform::TableView& tableView, platform::TableViewCellEditingStyle style,
                            platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void creatTableView();
    platform::ViewRef creatHeaderView();
    void loadFriendList();
    void loadHeaderImagesAndNickName(const std::vector<SharedFriendRecord>& friends);
    void deleteFriend(FriendRecord record);
    void friendDeleted(const FriendRecord& record);
    // Blocks a deleted friend's IM id both ways; a failure shows kImBlockFailedText.
    void blockInIM(const std::string& imId);
    void openRequests();
    void pushFollowList(const std::shared_ptr<platform::ViewController>& list);
    std::shared_ptr<friendListViewController> self();

    std::shared_ptr<platform::TableView> friendListTableView_;
    std::shared_ptr<platform::Button> requestsButton_;
    std::vector<SharedFriendRecord> friendIds_;  // the records allData_ shares
    bool appeared_ = false;  // the first appearance follows the load of viewDidLoad
    // Counts the loads sent and the deletions done: a load's reply is applied only while nothing
    // newer happened, so a slow reply never brings back a friend deleted meanwhile.
    std::uint64_t listGeneration_ = 0;
    std::vector<std::string> array_;
    std::map<std::string, std::vector<SharedFriendRecord>> allData_;
    std::shared_ptr<ChatPeerList> conversationModels_ = std::make_shared<ChatPeerList>();
    const std::shared_ptr<PeerLookups> peerLookups_ = std::make_shared<PeerLookups>();
};

}  // namespace muyou
