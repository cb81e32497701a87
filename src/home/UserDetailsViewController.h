#pragma once
// "租友资料": the read-only page of another person, opened from an order's details button. The
// head block, the photo row with the link to the person's mood diary, the height, vocation and
// horoscope rows and the signature (home/UserDetailsRows.h says what each row shows).
//
// The screen asks for the person ("user/queryUserInfoByUser", "personId") every time it is about
// to appear and shows the last record that arrived; a failure is only logged and leaves the
// screen as it was. The reference lists are read once, when the view is built.
//
// The photo row opens the person's mood diary, once a record has arrived (before that the screen
// does not know whose diary it would be). A tap on the head image opens the full-screen viewer
// from the head image's place, unless the person has the default head image.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/HomeUserInfoModel.h"
#include "platform/core/Json.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class HomeUserHeadView;

class UserDetailsViewController : public BaseViewController,
                                  public platform::TableViewDataSource,
                                  public platform::TableViewDelegate {
public:
    UserDetailsViewController();
    ~UserDetailsViewController() override;
    std::string className() const override { return "UserDetailsViewController"; }

    void setUserId(std::string userId) { userId_ = std::move(userId); }
    const std::string& userId() const { return userId_; }

    // Asks for the person's record.
    void loadData();

    platform::TableView& tableView() const { return *tableView_; }
    HomeUserHeadView& headView() const { return *headView_; }
    const std::shared_ptr<HomeUserInfoModel>& infoModel() const { return infoModel_; }
    const std::optional<std::vector<std::string>>& imagesArray() const { return imagesArray_; }

    // Table answers.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // The width of a text on one line of the 14-point system font.
    static double widthForString(const std::string& text);

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void setIsTableView();
    void headImageTapped(const std::optional<std::string>& url);
    void showRecord(const platform::Json& data);

    std::string userId_;
    std::shared_ptr<platform::TableView> tableView_;
    std::shared_ptr<HomeUserHeadView> headView_;
    std::shared_ptr<HomeUserInfoModel> infoModel_;
    std::optional<std::vector<std::string>> imagesArray_;
    std::vector<std::string> illustrateArray_;
    std::optional<platform::Json> vocationDic_, horoscopeDic_;
};

}  // namespace muyou
