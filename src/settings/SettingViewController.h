#pragma once
// The general-purpose settings screen of the unlinked template set (nothing in the running app
// opens it; the live settings are SettingViewController1). Plain title "设置" on a
// RGB (245, 245, 245) view; white 45-point rows from the top:
//
//   "仅在wifi下上传\下载"  y 25, no tap, a switch 15 points from its right edge: its state is
//                         stored through CommonUtil under "SavingKeyWifiTransferOnly" (off when
//                         nothing is stored) each time the switch is let go
//   "用户反馈"            25 points lower: pushes a FeedbackViewController
//   "评分"                opens the app's store page (appStoreURL) through the system
//   "清理缓存"            empties the temporary folder, lets the image downloader drop its
//                         expired disk files, then shows "清理成功" for 0.5 s at the centre
//   "关于"                pushes an AboutViewController
//
// `contentY` is the bottom of "关于"; the outlined "退出登录" button sits 40 points below it. It
// asks "确定要退出登录吗?" ("取消" / "退出"); "退出" removes the CommonUtil entries
// "kSavingKeyP" and "SavingKeyUserInfor" and posts "NotificationLogoutSuccess" (no object).
// Nothing else is touched: the session, the IM kit and the live sign-in's stored credentials
// stay as they are.

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class Switch;
}  // namespace platform

namespace muyou {

class SectionView;

class SettingViewController : public BaseViewController {
public:
    // The app's id in the store, a setting with its built-in placeholder.
    static constexpr const char* kAppStoreAppIdSetting = "AppStoreAppId";
    static constexpr const char* kDefaultAppStoreAppId = "12345678";
    // The CommonUtil key of the upload switch.
    static constexpr const char* kWifiTransferOnlyKey = "SavingKeyWifiTransferOnly";
    static constexpr const char* kLogoutNotification = "NotificationLogoutSuccess";

    std::string className() const override { return "SettingViewController"; }

    // The store page of the app id in force.
    static std::string appStoreURL();
    // Removes every item directly inside the temporary folder; a removal that fails is passed
    // over. Returns how many items could not be removed.
    static std::size_t cleanTemporaryFolder();
    // Whether uploads and downloads are limited to Wi-Fi, as stored.
    static bool wifiTransferOnly();

    double contentY = 0;

    // What the screen built, once its view has loaded.
    platform::Switch* wifiSwitch() const { return wifiSwitch_.get(); }
    platform::Button* logoutButton() const { return logoutButton_.get(); }
    const std::vector<std::shared_ptr<SectionView>>& rows() const { return rows_; }

    void wifiTransferChanged();
    void logoutAction();

protected:
    void viewDidLoad() override;

private:
    void initSections();
    void initLogoutButton();
    void rate();
    void cleanCache();

    std::vector<std::shared_ptr<SectionView>> rows_;
    std::shared_ptr<platform::Switch> wifiSwitch_;
    std::shared_ptr<platform::Button> logoutButton_;
};

}  // namespace muyou
