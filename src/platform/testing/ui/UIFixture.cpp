#include "platform/testing/ui/UIFixture.h"

#include <gtest/gtest.h>

#include "platform/media/AudioDevices.h"
#include "platform/media/Image.h"
#include "platform/media/MediaScript.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/EventDispatch.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/overlays/EditMenu.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/TabBar.h"
#include "platform/views/screens/Toolbar.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/web/ImageDownloader.h"

namespace platform::test {

void resetViews() {
    resetTouchState();
    StatusHUD::dismiss();
    EditMenu::shared().reset();
    Keyboard::reset();
    Pasteboard::general().clear();
    Application::shared().reset();
    NavigationBar::appearance() = {};
    ImageDownloader::shared().reset();
    resetMediaScript();
    AudioDevices::reset();
    TabBar::appearance() = {};
    Toolbar::appearance() = {};
}

void UIFixture::SetUp() {
    Fixture::SetUp();
    detail::installGoogleTestFailureReporter();
    const Screen screen = device();
    Screen::setMain(screen);
    Image::setScreenScale(screen.scale);
    resetViews();
    window_ = View::make<Window>();
    window_->setBackgroundColor(Color::whiteColor());
    window_->makeKeyAndVisible();
}

namespace detail {
bool installGoogleTestFailureReporter() {
    Driver::setFailureReporter([](const char* file, int line, const std::string& message) {
        ADD_FAILURE_AT(file, line) << message;
    });
    return true;
}
}  // namespace detail

void UIFixture::TearDown() {
    window_.reset();
    resetViews();
    Screen::resetMain();
    Image::setScreenScale(Screen::main().scale);
    Fixture::TearDown();
}

}  // namespace platform::test
