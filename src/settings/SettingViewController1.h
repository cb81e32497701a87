#pragma once
// The "账号设置" screen of a signed-in user, pushed on the "我的" stack with nothing passed in:
// a short list in three groups,
//
//   "修改密码"                       pushes NewChangePasswordViewController1
//   "意见反馈" / "关于我们"           push SuggestViewController / AboutViewController
//   "清理缓存" with the cache size    asks "是否需要清除缓存", then clears the image cache
//   "退出账号"                       asks "是否退出?", then signs out
//
// Each push first gives this screen the back item "返回" and is animated. The cache size is the
// image downloader's disk folder measured on the file system (cache_folder), in megabytes, shown
// "%.2fM"; it is measured when the screen loads and after each clearing, not when it reappears.
// Only "确定" (button 1) of either alert acts.
//
// The sign-out, in order: "logout" to the log; the steps both sign-outs share
// (signout::leaveService) with the twelve keys of kSignOutKeys, the last being the stored
// password, which leaves the keychain (and the defaults, should an old copy lie there) while the
// phone number "kSavingKeyA" stays; tab 0 of the tab bar holding the screen selected; the screen
// popped without animation, so the "我的" stack is back at what lay under it; then
// signout::announce(). Nothing here needs the network, and nothing reports an error.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "account/SocialCredentials.h"
#include "account/StoredCredentials.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/overlays/AlertView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

// One row: the title at the left and a 0.5-point "#d2d2d2" line at the bottom, inset 10 points
// on both sides (the screen widens it for the last row of a group).
class SettingViewCell1 : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "SettingViewCell1";

    SettingViewCell1(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "SettingViewCell1"; }

    std::shared_ptr<platform::Label> typeLabel;
    std::shared_ptr<platform::View> line;
};

class SettingViewController1 : public BaseViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate,
                               public platform::AlertViewDelegate {
public:
    // The keys the sign-out removes, in its order: those of the forced sign-out, then the
    // stored password.
    static constexpr std::array<const char*, social::kSignOutKeys.size() + 1> kSignOutKeys = [] {
        std::array<const char*, social::kSignOutKeys.size() + 1> keys{};
        for (std::size_t i = 0; i < social::kSignOutKeys.size(); ++i) keys[i] = social::kSignOutKeys[i];
        keys.back() = StoredCredentials::passwordKey;
        return keys;
    }();

    SettingViewController1() = default;
    ~SettingViewController1() override;
    std::string className() const override { return "SettingViewController1"; }

    std::shared_ptr<platform::TableView> mainTableView;
    // Row titles by group.
    std::vector<std::vector<std::string>> dataSource;
    // The cache in megabytes, as last measured.
    float cashCount = 0;
    // The size on the "清理缓存" row, made with that row's first cell.
    std::shared_ptr<platform::Label> memoryLabel;
    // The alerts last shown, told apart by identity.
    std::shared_ptr<platform::AlertView> saveAlertView, exitAlertView;

    // The image cache's size in megabytes, measured now; its folder goes to the log.
    float countTotal();
    // Empties the image cache, measures again and shows the new size.
    void clearCache();
    // The sign-out, as above.
    void signOut();

    // The table.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // The alerts.
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void creatMainTableView();
    void push(const platform::ViewControllerRef& screen);
    std::shared_ptr<platform::AlertView> ask(const std::string& title);
};

}  // namespace muyou
