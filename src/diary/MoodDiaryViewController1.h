#pragma once
// A user's mood diary ("心情日记"): the posts, ten a page, newest first as the server sends them,
// one MoodDiaryCell1 each. With no user id set it is the signed-in user's own diary, which adds
// posts ("添加") and deletes them; with another user's id it is read only. Posts of both are liked
// and unliked by the like rule (diary/PostLikeRule.h), and a photo opens the photo browser
// (diary/DiaryPhotoBrowserRoute.h).
//
// Loads post "photo/findPhotoList" through HTTPManager: "token", "personalid" (another user's
// diary only), "from" and "pageSize". Paging by diary/PostPaging.h: a header pull asks from 0 and
// replaces, a footer pull asks the next offset and appends; a load that fails (no reply, or a
// refusal, whose "errormsg" shows for 1 s) ends the refresh that started it, steps "from" back to
// the last page that arrived and keeps the list. A delete does not move "from".
//
// "添加" without a nickname in the session shows "请完善个人信息" and opens the profile editor;
// with one it opens the compose screen, after whose success the diary shows its first page again.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diary/HomeMoodDiaryModel.h"
#include "diary/MoodDiaryCell1.h"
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

// "添加" of a diary: without a nickname in the session it shows "请完善个人信息" and opens the
// profile editor; with one it opens the compose screen, whose success runs `published`.
void addDiaryPost(platform::NavigationController& stack, std::function<void()> published);

class MoodDiaryViewController1 : public BaseViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate,
                                 public MoodDiaryCellDelegate {
public:
    MoodDiaryViewController1();
    ~MoodDiaryViewController1() override;
    std::string className() const override { return "MoodDiaryViewController1"; }

    // Another user's id ("%@" of it); empty for the own diary. Set before the screen loads.
    void setUserID(std::string userId) { userID_ = std::move(userId); }
    const std::string& userID() const { return userID_; }

    const std::vector<std::shared_ptr<HomeMoodDiaryModel>>& dataSource() const { return dataSource_; }
    const PostPaging& paging() const { return paging_; }
    platform::TableView& mainTableView() const { return *mainTableView_; }
    platform::RefreshView& refreshHeader() const { return *refreshHeader_; }
    platform::RefreshView& refreshFooter() const { return *refreshFooter_; }

    // Posts the request of the page `paging` names.
    void loadData();

    // The table.
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // The rows' taps.
    void deleteBtnSuccessAction(platform::Button& sender, platform::IndexPath indexPath) override;
    void clickSuuprtBtnAction(MyButton& sender, platform::IndexPath indexPath) override;
    void clickImageBtnAction(platform::Button& sender, platform::IndexPath indexPath,
                             const std::vector<std::string>& images) override;

protected:
    void viewDidLoad() override;

private:
    void creatTableView();
    void addBarButtonItemAction();
    void replied(const PostPage& page, const std::optional<platform::Json>& reply);
    void loadFailed();
    void deletePost(const std::shared_ptr<HomeMoodDiaryModel>& post);

    std::string userID_;
    std::vector<std::shared_ptr<HomeMoodDiaryModel>> dataSource_;
    PostPaging paging_;
    PostLikeRequests likes_;
    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<platform::RefreshView> refreshHeader_, refreshFooter_;
};

}  // namespace muyou
