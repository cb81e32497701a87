#pragma once
// The fixture of screen tests: the base fixture (temp home, manual clock) plus a white key
// window of the device profile's size, a fresh application object and default bar looks, and
// the driver `ui` to work the screen, its failures reported as nonfatal GoogleTest failures at
// the test's line. Torn down without appearance calls, so screens may log into the test's locals.

#include <memory>

#include "platform/testing/Fixture.h"
#include "platform/testing/ui/Driver.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/ViewController.h"

namespace platform::test {

// The shared state of the view layer (touches, HUD, keyboard, pasteboard, the application
// object, bar looks, image downloads, the media script), back to what a fresh process has.
void resetViews();

class UIFixture : public Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The device the window is made for; override to test another profile.
    virtual Screen device() const { return Screen{}; }

    Window& window() { return *window_; }
    // Makes `controller` the window's root, laid out; it has appeared when this returns.
    template <typename T>
    std::shared_ptr<T> show(std::shared_ptr<T> controller) {
        window_->setRootViewController(controller);
        window_->layoutIfNeeded();
        return controller;
    }

    Driver ui;

private:
    std::shared_ptr<Window> window_;
};

// A screen test on one plain screen, the window's root: `screen`, and add() to put views on it.
class ScreenFixture : public UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        screen = ViewController::make();
        show(screen);
    }

    // Adds `view` to `parent`, or to the screen's view.
    template <typename T>
    std::shared_ptr<T> add(std::shared_ptr<T> view, View* parent = nullptr) {
        (parent ? parent : screen->view().get())->addSubview(view);
        return view;
    }

    ViewControllerRef screen;
};

}  // namespace platform::test
