#pragma once
// The friends' moments feed ("租友动态"), opened from the chat tab's "好友动态" row: a paged
// table of the signed-in user's friends' diary posts in the order the server sends them, one
// ChatFriendActionCell1 a post. Pulling the header asks for the first page ("from" 0) and
// replaces the rows; pulling the footer asks for the next ten and appends them, with no end of
// the list (an empty page just adds nothing). A refused page shows its "errormsg" for 1.0 second;
// a refused or unanswered page keeps the rows, ends the pull that asked for it and steps "from"
// back to the last page that arrived, so the next pull asks for the same page again.
//
// A tap on a post's like button likes or unlikes it by the like rule (diary/PostLikeRule.h) with
// "id" = the post's "photoid"; a success moves the row's count, a failure shows "请重新登录"
// (an expired session), "点赞失败" or "取消点赞失败" for 0.5 second and changes nothing. A tap on
// a photo opens the photo browser on it. "添加" opens the compose screen; a post published there
// reloads the feed from the first page.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diary/ChatFriendActionCell1.h"
#include "diary/ChatFriendActionUserModel.h"
#include "diary/PostLikeRule.h"
#include "diary/PostPaging.h"
#include "platform/core/Json.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class NavigationController;
class RefreshView;
}  // namespace platform

namespace muyou {

// "添加" of the moments feed: the compose screen, with no profile check (unlike the diary's),
// whose success runs `published`.
void addMomentsPost(platform::NavigationController& stack, std::function<void()> published);

class ChatFriendActionController1 : public BaseViewController,
                                    public platform::TableViewDataSource,
                                    public platform::TableViewDelegate,
                                    public ChatFriendActionCell1Delegate {
public:
    ChatFriendActionController1();
    ~ChatFriendActionController1() override;
    std::string className() const override { return "ChatFriendActionController1"; }

    std::shared_ptr<platform::TableView> mainTableView;
    std::vector<std::shared_ptr<ChatFriendActionUserModel>> dataSource;
    std::shared_ptr<platform::RefreshView> refreshHeader, refreshFooter;
    PostPaging paging;  // from, pageSize and isUp of the next page

    // Asks for the page at paging.from: replacing the rows when paging.isUp, else appending.
    void loadData();
    // The first page again, as a header pull does but without its animation.
    void reloadFromFirstPage();

    void supportBtnAction(MyButton& sender);
    void publishBtnAction();

    // The table.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // A photo of a row was tapped.
    void clickBtnAction(platform::Button& sender, const std::vector<std::string>& images,
                        platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void creatTableView();
    void pageArrived(const std::optional<platform::Json>& reply, const PostPage& page);
    void likeDone(const std::shared_ptr<ChatFriendActionUserModel>& record, PostLike like, const StatusManager& status);

    PostLikeRequests likes_;
};

}  // namespace muyou
