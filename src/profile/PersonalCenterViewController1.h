#pragma once
// The root of the "我的" tab: the personal centre. A stretching header (PersonalCenterHeaderView)
// over two groups of 48-point rows (personal_center::kMenuRows): the two order lists, the mood
// diary, real-name accreditation with its state, sharing, and in the second group the account
// settings. It keeps nothing of its own: each time it is about to show it hides the navigation
// bar, reloads the list and fills the header from the session.
//
// The accreditation row reads the session's "type" (profile/PersonalCenterRows.h) and opens the
// accreditation form only for 0 and 3; the form's acceptance (transformComeBackAction) makes
// the state 1 at once. Every cell is set up wholly for its own row, so a reused cell never
// carries the state text, arrow or highlight into another row.
//
// Every push hides the tab bar, is animated and is followed by changeNextbackItem: the pushed
// screen's back button reads "返回" and the bar, tinted white, shows for it (this screen hides it
// again when it comes back).
//
// The share row opens the share sheet over the window (home/ServiceShare.h): the service's
// invitation to a WeChat chat or the moments, QQ or Qzone, Sina Weibo, or the link copied. The
// QQ shares go under the QQ authorisation object made when the screen loads (the setting
// "QQAppId"), whose callbacks change nothing here.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "home/ServiceShare.h"
#include "platform/kits/SocialKits.h"
#include "profile/AccreditationViewController.h"
#include "profile/PersonalCenterHeaderView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

// A row: icon, title, and (on the accreditation row only) the state text ending 20 points from
// the right edge; a full-width "#d2d2d2" line at the bottom.
class PersonalCenterCell1 : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "PersonalCenterCell1";
    static constexpr double kRowHeight = 48;

    PersonalCenterCell1(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "PersonalCenterCell1"; }

    std::shared_ptr<platform::ImageView> iconImg;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> detailLabel;
    std::shared_ptr<platform::View> line;
};

// A cell of the centre that no list uses: a plain table cell of its own class, with the plain
// cell's look and nothing of its own.
class personalCenterLastTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "personalCenterLastTableViewCell";
    using TableViewCell::TableViewCell;
    std::string className() const override { return "personalCenterLastTableViewCell"; }
};

class PersonalCenterViewController1 : public BaseViewController,
                                      public platform::TableViewDataSource,
                                      public platform::TableViewDelegate,
                                      public AccreditationViewControllerDelegate,
                                      public shareWechatMenuViewDelegate,
                                      public platform::kits::qq::SessionDelegate {
public:
    PersonalCenterViewController1() = default;
    ~PersonalCenterViewController1() override;
    std::string className() const override { return "PersonalCenterViewController1"; }

    std::shared_ptr<platform::TableView> mainTableView;
    std::vector<std::vector<std::string>> menuArray;  // row titles by section
    std::vector<std::vector<std::string>> iconArray;  // their icon names
    std::shared_ptr<PersonalCenterHeaderView> headerView;

    // The accreditation form accepted an application: the state is 1 ("审核中") from now on.
    void transformComeBackAction() override;
    // After a push: the back item "返回" for the pushed screen, and the bar shown, tinted white.
    void changeNextbackItem();
    // The header's button to the profile editor.
    void doPersonBtnAction();

    // --- Sharing ---
    std::shared_ptr<platform::kits::QQAuth> tencentOAuth;
    shareWechatMenuView* wechatmenu() const { return share_.sheet(); }
    platform::View* menuCover() const { return share_.cover(); }
    // Opens the share sheet, dropping one left from before.
    void showMenu();
    // Slides the sheet away.
    void dismissMenuCover();
    void shareWechatMenuViewDidClickButtonType(shareWechatMenuView& view, int buttonType) override;
    // The QQ authorisation's answers: nothing to do here.
    void tencentDidLogin() override {}
    void tencentDidNotLogin(bool cancelled) override { (void)cancelled; }
    void tencentDidNotNetWork() override {}

    // The list.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void push(const platform::ViewControllerRef& screen);

    ServiceShareSheet share_;
};

}  // namespace muyou
