/*
 * Lays out a column of settings rows with a logout button below, and carries out what they ask
 * for: storing the transfer switch, clearing temporary files, opening other screens and logging
 * out. The rows are built first, because they leave their bottom edge in contentY and the button
 * is placed from it. The switch is read and written through CommonUtil under one key. Logging out
 * clears two stored entries and posts a notification, leaving the reaction to its observers.
 */
#include "settings/SettingViewController.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Switch.h"
#include "platform/views/core/Application.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/web/ImageDownloader.h"
#include "settings/AboutViewController.h"
#include "settings/FeedbackViewController.h"
#include "ui/overlays/BlockAlertView.h"
#include "ui/base/CommonUtil.h"
#include "ui/photos/GraphicUtil.h"
#include "ui/forms/SectionView.h"

namespace muyou {

namespace {

constexpr double kSettingRowHeight = 45;
constexpr double kGroupGap = 25;
constexpr double kSeparatorPadding = 15;

const platform::Color kLogoutGrey = platform::Color::rgb(170, 170, 170);

// A stored flag as a boolean: a flag as it is, a number when not 0, a text that reads as yes.
bool isTrue(const platform::PlistValue& value) {
    // Each get yields null unless the value holds that type, so the tests try one type after
    // another; a value of none of these types reads as false.
    if (const auto* flag = value.get<bool>()) return *flag;
    if (const auto* integer = value.get<std::int64_t>()) return *integer != 0;
    if (const auto* real = value.get<double>()) return *real != 0;
    if (const auto* text = value.get<std::string>()) {
        // Spaces, signs and leading zeros are skipped and the next character decides: "007" stops
        // at 7 and is true, "true" stops at t and is true, while "no" is false and "0" has nothing
        // left and is false.
        const auto first = text->find_first_not_of(" \t\r\n+-0");
        return first != std::string::npos &&
               (std::string("123456789yYtT").find((*text)[first]) != std::string::npos);
    }
    return false;
}

}  // namespace

std::string SettingViewController::appStoreURL() {
    const auto appId = platform::Settings::string(kAppStoreAppIdSetting, kDefaultAppStoreAppId);
    return fmt::format("https://apps.apple.com/app/id{}", appId);
}

std::size_t SettingViewController::cleanTemporaryFolder() {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::size_t failed = 0;
    // With the error code passed in, a folder that cannot be opened gives an empty range, and the
    // function returns 0.
    for (const auto& entry : fs::directory_iterator(platform::Sandbox::tmp(), ec)) {
        // Each item has its own error code, so one failed removal is counted and the loop goes on.
        // A folder is removed with its contents but counts as one item.
        std::error_code removal;
        fs::remove_all(entry.path(), removal);
        if (removal) ++failed;
    }
    return failed;
}

bool SettingViewController::wifiTransferOnly() {
    const auto stored = CommonUtil::getDataWithKey(kWifiTransferOnlyKey);
    // The presence test comes first, so nothing is dereferenced when no value is stored and the
    // answer is false.
    return stored && isTrue(*stored);
}

void SettingViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::rgb(245, 245, 245));
    setTitle("设置");
    // Must run before initLogoutButton, which reads the contentY set here.
    initSections();
    initLogoutButton();
}

void SettingViewController::initSections() {
    const std::weak_ptr<SettingViewController> weak =
        std::static_pointer_cast<SettingViewController>(shared_from_this());
    const double width = view()->bounds().size.width;
    double top = kGroupGap;
    // Adds a row at the running top and moves top to the row's bottom edge, so the calls fix the
    // order on screen. The locals are captured by reference, which holds because addRow is used
    // within this function alone.
    auto addRow = [&](const std::string& title, std::function<void(SettingViewController&)> tap) {
        auto row = SectionView::viewWithTitle(title, "", {0, top, width, kSettingRowHeight});
        if (tap) {
            // This block outlives the function, so it keeps its own copy of tap and a weak
            // controller; a strong one would form a cycle through the rows the controller owns.
            row->selectBlock = [weak, tap](SectionView&) {
                if (auto self = weak.lock()) tap(*self);
            };
        }
        view()->addSubview(row);
        rows_.push_back(row);
        top = row->frame().maxY();
        return row;
    };

    // With nullptr the tap function is empty, so the row gets no selectBlock and only the switch
    // inside it reacts.
    auto wifi = addRow("仅在wifi下上传\\下载", nullptr);
    wifi->setIsClosePressed(true);
    wifi->setIsShowTopSeparatorLine(true);
    wifiSwitch_ = std::make_shared<platform::Switch>();
    const auto switchSize = platform::Switch::size;
    // Centred in the row by halving the spare height: a switch 31 points high would sit at (45 -
    // 31) / 2 = 7.
    wifiSwitch_->setFrame({width - kSeparatorPadding - switchSize.width, (kSettingRowHeight - switchSize.height) / 2,
                           switchSize.width, switchSize.height});
    wifiSwitch_->setOn(wifiTransferOnly());
    wifiSwitch_->addTarget(weak, &SettingViewController::wifiTransferChanged, platform::ControlEventTouchUpInside);
    wifi->addSubview(wifiSwitch_);

    // The gap starts a second group. With rows keeping their 45-point height, the first ends at 70
    // and the next starts at 95.
    top += kGroupGap;
    auto feedback = addRow("用户反馈", [](SettingViewController& self) {
        self.pushViewControllerOfClass<FeedbackViewController>();
    });
    feedback->setIsShowArrow(true);
    feedback->setIsShowTopSeparatorLine(true);
    feedback->setSeparatorLeftPadding(kSeparatorPadding);

    auto rate = addRow("评分", [](SettingViewController& self) { self.rate(); });
    rate->setIsShowArrow(true);
    rate->setSeparatorLeftPadding(kSeparatorPadding);

    auto clean = addRow("清理缓存", [](SettingViewController& self) { self.cleanCache(); });
    clean->setIsShowArrow(true);
    clean->setSeparatorLeftPadding(kSeparatorPadding);

    auto about = addRow("关于", [](SettingViewController& self) {
        self.pushViewControllerOfClass<AboutViewController>();
    });
    about->setIsShowArrow(true);
    // Four rows from 95 end at 95 + 4 x 45 = 275, which puts the logout button at 315.
    contentY = about->frame().maxY();
}

void SettingViewController::initLogoutButton() {
    const double width = view()->bounds().size.width;
    logoutButton_ = std::make_shared<platform::Button>(platform::Rect{15, contentY + 40, width - 30, 44});
    logoutButton_->setBorderWidth(1);
    logoutButton_->setBorderColor(kLogoutGrey);
    logoutButton_->setCornerRadius(2);
    logoutButton_->setTitle("退出登录");
    logoutButton_->setTitleColor(kLogoutGrey);
    // The normal fill has the same grey as the screen's background, so just the border and title
    // stand out until a press brings the darker image.
    logoutButton_->setBackgroundImage(GraphicUtil::createImageFromColor(platform::Color::rgb(245, 245, 245)));
    logoutButton_->setBackgroundImage(GraphicUtil::createImageFromColor(platform::Color::rgb(220, 220, 220)),
                                      platform::ControlStateHighlighted);
    // The controller owns the button, so the button's target is a weak pointer.
    logoutButton_->addTarget(std::weak_ptr<SettingViewController>(
                                 std::static_pointer_cast<SettingViewController>(shared_from_this())),
                             &SettingViewController::logoutAction, platform::ControlEventTouchUpInside);
    view()->addSubview(logoutButton_);
}

void SettingViewController::wifiTransferChanged() {
    // The method is public and the switch exists only once the view has loaded; before that
    // nothing is written.
    if (wifiSwitch_) CommonUtil::saveDataWithKey(kWifiTransferOnlyKey, platform::PlistValue(wifiSwitch_->isOn()));
}

void SettingViewController::rate() { platform::Application::shared().openURL(appStoreURL()); }

void SettingViewController::cleanCache() {
    cleanTemporaryFolder();
    platform::ImageDownloader::shared().cleanDisk();
    platform::Toast::show(*view(), "清理成功", 0.5);
}

void SettingViewController::logoutAction() {
    auto alert = std::make_shared<BlockAlertView>(
        "提示", "确定要退出登录吗?",
        [](BlockAlertView&, bool cancelled, int) {
            if (cancelled) return;
            // The entries go before the notification is posted, so an observer that looks them up
            // finds them already cleared.
            CommonUtil::clearDataWithKey("kSavingKeyP");
            CommonUtil::clearDataWithKey("SavingKeyUserInfor");
            platform::NotificationCenter::defaultCenter().post(kLogoutNotification);
        },
        "取消", std::vector<std::string>{"退出"});
    alert->show();
}

}  // namespace muyou
