/*
 * Shows a short text in a rounded dark box on the key window and takes it away by itself. The
 * constructor builds the box invisible and ties a touch and a device rotation to hideAnimation().
 * The show methods only work out a centre for present(), which adds the box, fades it in and sets
 * a timer for the same hideAnimation(). The timer and then the fade-out hold the toast, so the
 * caller may drop it at once.
 */
#include "ui/overlays/JRToast.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/DeviceOrientation.h"
#include "platform/views/core/Window.h"
#include "platform/views/text/TextLayout.h"
#include "ui/photos/GraphicUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;

namespace {

platform::Window* keyWindow() { return platform::Application::shared().keyWindow(); }

}  // namespace

std::shared_ptr<JRToast> JRToast::showWithText(const std::string& text) {
    return showWithText(text, defaultDuration);
}

std::shared_ptr<JRToast> JRToast::showWithText(const std::string& text, double duration) {
    auto toast = std::make_shared<JRToast>(text);
    toast->setDuration(duration);
    toast->show();
    return toast;
}

std::shared_ptr<JRToast> JRToast::showWithTextTopOffset(const std::string& text, double topOffset, double duration) {
    auto toast = std::make_shared<JRToast>(text);
    toast->setDuration(duration);
    toast->showFromTopOffset(topOffset);
    return toast;
}

std::shared_ptr<JRToast> JRToast::showWithTextBottomOffset(const std::string& text, double bottomOffset,
                                                           double duration) {
    auto toast = std::make_shared<JRToast>(text);
    toast->setDuration(duration);
    toast->showFromBottomOffset(bottomOffset);
    return toast;
}

platform::ImageRef JRToast::createImageWithColor(const Color& color) {
    return GraphicUtil::createImageFromColor(color);
}

JRToast::JRToast(std::string text) : text_(std::move(text)) {
    const platform::Font font = platform::Font::boldSystem(14);
    // Measured first, wrapped at wrapWidth, because label and box share one frame with the margin
    // on both sides: a text of 100 by 17 gives 100 + 2 * margin by 17 + 2 * margin.
    const platform::Size measured = text_.empty()
        ? platform::Size{0, 0}
        : platform::boundingRect(text_, {wrapWidth, 0}, font, platform::LineBreakMode::WordWrap).size;
    const Rect frame(0, 0, measured.width + 2 * margin, measured.height + 2 * margin);

    auto label = platform::View::make<platform::Label>(frame);
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::whiteColor());
    label->setTextAlignment(platform::TextAlignment::Center);
    label->setFont(font);
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setText(text_);

    contentView_ = platform::View::make<platform::Button>(frame);
    contentView_->setCornerRadius(5);
    contentView_->setClipsToBounds(true);
    contentView_->setBorderWidth(1);
    contentView_->setBorderColor(Color::gray().withAlpha(0.5));
    contentView_->setBackgroundColor(Color::rgb(51, 51, 51, 0.75));
    contentView_->addSubview(label);
    contentView_->setAutoresizingMask(platform::FlexibleWidth);
    // Starts invisible so that showAnimation() has something to fade in.
    contentView_->setAlpha(0);
    // Weakly: the box belongs to the toast, and the window holds the box.
    contentView_->addTarget(platform::ControlEventTouchDown, [this](platform::Control&) { toastTaped(); }, this);

    // The block captures a raw this, so the destructor has to remove the observer. It listens from
    // construction on, not from the first showing.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, platform::Device::orientationDidChangeNotification,
        [this](const platform::Notification&) { deviceOrientationDidChanged(); });
}

JRToast::~JRToast() {
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The box may outlive the toast in a window only if the toast was dropped unshown or mid-way:
    // its action must not reach the toast any more.
    contentView_->removeTarget(this);
}

void JRToast::show() {
    if (auto* window = keyWindow()) present({window->bounds().width() / 2, window->bounds().height() / 2});
}

void JRToast::showFromTopOffset(double topOffset) {
    if (auto* window = keyWindow()) {
        // The centre lies half a box below the top edge: a 40-point box with offset 64 is centred
        // at 84, so its top is at 64.
        present({window->bounds().width() / 2, contentView_->bounds().height() / 2 + topOffset});
    }
}

void JRToast::showFromBottomOffset(double bottomOffset) {
    if (auto* window = keyWindow()) {
        // The same from the lower edge: in a window 568 high, a 40-point box with offset 50 is
        // centred at 498 and ends at 518.
        present({window->bounds().width() / 2,
                 window->bounds().height() - (contentView_->bounds().height() / 2 + bottomOffset)});
    }
}

void JRToast::present(platform::Point center) {
    if (text_.empty()) return;  // nothing to read: no box, nothing scheduled
    contentView_->setCenter(center);
    // The window is not tested here: show() and the two offset methods call this only when there
    // is one.
    keyWindow()->addSubview(contentView_);
    // The time runs from the start of the fade-in, so duration_ includes it. The timer below needs
    // a toast owned by a std::shared_ptr, as the static makers create it.
    showAnimation();
    // The timer holds the toast until it fires; nothing holds the timer.
    platform::RunLoop::main().postAfter(platform::Duration(duration_), [self = shared_from_this()] { self->hideAnimation(); });
}

void JRToast::showAnimation() {
    platform::View::animate(fadeDuration, [box = contentView_] { box->setAlpha(1); });
}

void JRToast::hideAnimation() {
    // A touch or a rotation does not cancel the timer, so this can run more than once for a toast;
    // a later run repeats the fade to 0 and the removal.
    auto self = weak_from_this().lock();
    platform::View::animate(
        fadeDuration, [box = contentView_] { box->setAlpha(0); },
        [self, this](bool) {
            // A toast not owned by a std::shared_ptr has no one to keep it through the fade.
            if (self) dismissToast();
        });
}

void JRToast::dismissToast() { contentView_->removeFromSuperview(); }

void JRToast::toastTaped() { hideAnimation(); }

void JRToast::deviceOrientationDidChanged() { hideAnimation(); }

}  // namespace muyou
