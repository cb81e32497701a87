/*
 * Gathers window-level helpers, permission tests and a small key-value store. The store's calls
 * build the same prefixed key, while isSecretKey, asked with the caller's plain key, routes the
 * value to the keychain or to the user defaults. The message and the waiting icon look up the key
 * window on each call and do nothing without one. The icon is found again by its tag, so no
 * pointer to it is kept here.
 */
#include "ui/base/CommonUtil.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/core/Keychain.h"
#include "platform/core/Log.h"
#include "platform/media/AssetLibrary.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/overlays/Toast.h"

namespace muyou {

namespace {

// Keys whose values are passwords.
constexpr std::array<std::string_view, 1> secretKeys{"kSavingKeyP"};

constexpr std::pair<std::string_view, std::string_view> machineNames[] = {
    {"i386", "ios_Simulator"},       {"x86_64", "ios_Simulator"},     {"iPhone1,1", "iPhone_1G"},
    {"iPhone1,2", "iPhone_3G"},      {"iPhone2,1", "iPhone_3GS"},     {"iPhone3,1", "iPhone_4"},
    {"iPod1,1", "iPod_Touch_1G"},    {"iPod2,1", "iPod_Touch_2G"},    {"iPod3,1", "iPod_Touch_3G"},
    {"iPod4,1", "iPod_Touch_4G"},    {"iPad1,1", "iPad_1"},           {"iPad2,1", "iPad_2"},
};

bool systemVersionBelow(double version) {
    return platform::Screen::main().systemVersionNumber() < version;
}

}  // namespace

void CommonUtil::showMessage(const std::string& text, double offset) {
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window) return;
    // The text is measured only to derive how long it stays: a height of 100 gives 4 seconds,
    // while 20 gives 0.8, which is raised to 2.
    const double height = platform::Toast::fittedSize(*window, text).height;
    const platform::Rect bounds = window->bounds();
    platform::Toast::show(*window, text, std::max(0.04 * height, 2.0),
                          platform::Point{bounds.midX(), bounds.midY() + offset});
}

void CommonUtil::showAlert(const std::string& text) {
    // The delegate is empty, so no caller is told when the button is pressed.
    platform::View::make<platform::AlertView>("提示", text, std::weak_ptr<platform::AlertViewDelegate>(), "确认")->show();
}

bool CommonUtil::hasAlbumAccess() {
    // On systems below 6.0 the test ends here and the authorisation status is not asked for.
    return systemVersionBelow(6.0) || platform::allowsAccess(platform::photoLibraryAuthorizationStatus());
}

bool CommonUtil::hasCameraAccess() {
    return systemVersionBelow(7.0) || platform::allowsAccess(platform::cameraAuthorizationStatus());
}

std::string CommonUtil::formedKey(const std::string& key) {
    return dataCachePrefix + key;
}

// Expects the plain key. A key that already went through formedKey would not match, and its secret
// would be routed to the defaults.
bool CommonUtil::isSecretKey(const std::string& key) {
    return std::find(secretKeys.begin(), secretKeys.end(), key) != secretKeys.end();
}

bool CommonUtil::saveDataWithKey(const std::string& key, const platform::PlistValue& value) {
    const std::string formed = formedKey(key);
    auto& defaults = platform::UserDefaults::standard();
    if (!isSecretKey(key)) {
        defaults.setObject(value, formed);
        return defaults.synchronize();
    }
    // A null pointer here means that the value holds some other type than a text.
    const std::string* secret = value.get<std::string>();
    if (!secret) {
        platform::logf("CommonUtil: the value for {} is not a text; not stored", formed);
        return false;
    }
    // The keychain write comes first: if it fails, the function returns before anything is removed
    // from the defaults.
    if (!platform::Keychain::set(formed, *secret)) return false;
    // A copy in clear that an older build left in the defaults goes.
    if (defaults.objectForKey(formed)) {
        defaults.removeObjectForKey(formed);
        defaults.synchronize();
    }
    return true;
}

std::optional<platform::PlistValue> CommonUtil::getDataWithKey(const std::string& key) {
    const std::string formed = formedKey(key);
    if (isSecretKey(key)) {
        // A secret is read from the keychain alone; a copy in the defaults is no fallback.
        if (auto secret = platform::Keychain::get(formed)) return platform::PlistValue(std::move(*secret));
        return std::nullopt;
    }
    return platform::UserDefaults::standard().objectForKey(formed);
}

void CommonUtil::clearDataWithKey(const std::string& key) {
    const std::string formed = formedKey(key);
    if (isSecretKey(key)) platform::Keychain::remove(formed);
    auto& defaults = platform::UserDefaults::standard();
    // Runs for secret keys too, so that a clear copy in the defaults goes along with the keychain
    // entry.
    defaults.removeObjectForKey(formed);
    defaults.synchronize();
}

void CommonUtil::showWaitingIconOnWindow() {
    // Removing the earlier icon first keeps one box at most on the key window, so a single
    // dismissal is enough however often this was called.
    dismissWaitingIconOnWindow();
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window) return;
    const double side = 60;
    auto box = platform::View::make(platform::Rect(0, 0, side, side));
    box->setTag(waitingIconTag);
    box->setBackgroundColor(platform::Color::black());
    box->setAlpha(0.6);
    box->setCornerRadius(5);
    const platform::Rect bounds = window->bounds();
    // In a 320 x 480 window the box's centre lands at (160, 210).
    box->setCenter({bounds.width() / 2, bounds.height() / 2 - side / 2});
    auto indicator = platform::View::make<platform::ActivityIndicatorView>(platform::ActivityIndicatorStyle::WhiteLarge);
    indicator->startAnimating();
    // A quarter of the side as margin and half as size centre the indicator: 15, 15, 30, 30 in the
    // box of 60.
    indicator->setFrame(platform::Rect(side / 4, side / 4, side / 2, side / 2));
    box->addSubview(indicator);
    window->addSubview(box);
}

void CommonUtil::dismissWaitingIconOnWindow() {
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window) return;
    if (platform::View* icon = window->viewWithTag(waitingIconTag)) icon->removeFromSuperview();
}

std::string CommonUtil::getMachine() {
    const std::string& identifier = platform::Screen::main().modelIdentifier;
    for (const auto& [machine, name] : machineNames) {
        if (machine == identifier) return std::string(name);
    }
    return identifier;
}

}  // namespace muyou
