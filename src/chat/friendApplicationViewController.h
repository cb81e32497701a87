#pragma once
// "租友自荐": the friend requests the user received, page by page, to agree to or refuse.
//
// Every appearance asks for the first page ("from" 0) and replaces the rows; a pull down does
// the same; a pull up asks for the next page ("from" advanced by 20) and appends it. A short or
// empty page does not stop further pulls. A failed page keeps the rows, says nothing, and a
// failed pull up steps "from" back, so the next pull asks for the same page again.
//
// "同意" and "拒绝" answer one request ("addfriendlist/addfriendlistupdate", with the user's
// own IM id) behind the status HUD's wait, which takes every touch until the reply. An agreement
// shows "成功添加对方为好友" for a second, lifts the IM block on the applicant's IM id, tells an
// open friend list (kFriendsChangedNotification) and turns the row to "已同意"; a refusal turns it to "已拒绝" and makes no IM call. A failure shows
// "请重新登录" for an expired session, else the service's words, for half a second, and the row
// stays pending. A row tap opens the applicant's page in its friend-request mode.
//
// Presented for a notification (isPop, set before the view loads) the screen's left bar item is
// the "fanhui" button that dismisses the presented stack; pushed, it has the usual back button.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "chat/FriendApplicationModel.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class RefreshHeader;
class RefreshFooter;
}  // namespace platform

namespace muyou {

class friendApplicationViewController : public BaseViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
public:
    friendApplicationViewController();
    ~friendApplicationViewController() override;
    std::string className() const override { return "friendApplicationViewController"; }

    bool isPop = false;  // presented for a notification: a "fanhui" button dismisses the stack

    const std::vector<FriendApplicationModel>& applications() const { return applications_; }
    std::int64_t from() const { return from_; }
    std::int64_t pageSize() const { return pageSize_; }
    platform::TableView* tableView() const { return tableView_.get(); }
    platform::RefreshHeader* refreshHeader() const { return refreshHeader_.get(); }
    platform::RefreshFooter* refreshFooter() const { return refreshFooter_.get(); }

    // Asks for the page at `from`; the reply replaces the rows when `type` is 0, else it is
    // appended.
    void getData();
    void doAgreeButtonAction(int row);
    void doRefuseButtonAction(int row);

    // Table.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void headerRefresh();
    void footerRefresh();
    void answer(int row, FriendAnswer answer);
    // The answer to a request was taken: its row (found by the request's id) and, when agreed, the
    // IM block on its sender (`requesterChatId`) lifted.
    void answered(const std::string& requestId, const std::string& requesterChatId, FriendAnswer answer);
    void endRefreshing();

    std::vector<FriendApplicationModel> applications_;
    std::int64_t from_ = 0;
    std::int64_t pageSize_ = kFriendApplicationPageSize;
    int type_ = 0;  // 0: the next reply replaces the rows; 1: it is appended
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<platform::RefreshHeader> refreshHeader_;
    std::shared_ptr<platform::RefreshFooter> refreshFooter_;
};

}  // namespace muyou
