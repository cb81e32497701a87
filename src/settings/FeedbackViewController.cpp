/*
 * Runs a feedback form from typing to sending. Loading the view builds the scroll view and then
 * the inputs inside it; appearing and disappearing switch the keyboard observers on and off. A
 * keyboard notification is turned into an overlap between the focused input and the keyboard, and
 * that overlap sets the scroll view's content size and position. Sending goes from submit()
 * through the request engine to submitted(), which ends the waiting state for both outcomes.
 * Blocks that outlive a call hold weak pointers, so a late reply or animation finds nothing to act
 * on once the screen is gone.
 */
#include "settings/FeedbackViewController.h"

#include "net/CommonRequestService.h"
#include "net/engine/JJBaseDataEngine.h"
#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "ui/base/EndEditingTap.h"

namespace muyou {

namespace {

constexpr double kFeedbackToastSeconds = 0.5;

}  // namespace

std::string FeedbackViewController::feedbackURL() {
    return platform::Settings::string(kFeedbackURLSetting, APIBaseURL() + kDefaultPath);
}

platform::Json FeedbackViewController::feedbackParameters(const std::string& opinion, const std::string& contact) {
    platform::Json params = platform::Json::object();
    params["desc"] = opinion;
    params["email"] = contact;
    params["type"] = "ios";
    params["action"] = "gen";
    return params;
}

void FeedbackViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("用户反馈");
    const std::weak_ptr<FeedbackViewController> weak =
        std::static_pointer_cast<FeedbackViewController>(shared_from_this());
    navigationItem().setRightBarButtonItem(
        platform::BarButtonItem::withTitle("提交", platform::BarButtonItemStyle::Bordered, [weak](platform::BarButtonItem&) {
            if (auto self = weak.lock()) self->submit();
        }));
    // The order matters: initInputs() adds its views to the scroll view made here.
    initScrollView();
    initInputs();
}

void FeedbackViewController::initScrollView() {
    scrollView = std::make_shared<platform::ScrollView>(view()->bounds());
    scrollView->setAutoresizingMask(platform::FlexibleHeight);
    // The view holds the scroll view, which gets this tap block; a strong pointer back to the view
    // could keep all of them alive.
    const std::weak_ptr<platform::View> weakView = view();
    // A tap on a field focuses it; a tap anywhere else ends editing.
    addEndEditingTap(*scrollView, [weakView] {
        if (auto alive = weakView.lock()) alive->endEditing(true);
    });
    view()->addSubview(scrollView);
}

void FeedbackViewController::initInputs() {
    const double width = view()->bounds().size.width;
    // The field starts half a point left of the view and is one point wider, so its 0.5-point side
    // borders fall just outside: at width 320 it spans -0.5 to 320.5, and only the top and bottom
    // lines show.
    contentTextView = std::make_shared<platform::PlaceholderTextView>(platform::Rect{-0.5, 15, width + 1, 100});
    contentTextView->setBorderWidth(0.5);
    contentTextView->setBorderColor(platform::Color::rgb(220, 220, 220));
    contentTextView->setPlaceholderColor(platform::Color::rgb(200, 200, 200));
    contentTextView->setBackgroundColor(platform::Color::whiteColor());
    contentTextView->setFont(platform::Font::system(17));
    contentTextView->setPlaceholder("请输入反馈内容");
    scrollView->addSubview(contentTextView);

    // The opinion field ends at 15 + 100 = 115, so the bar runs from 130 to 174.
    contactBar_ = std::make_shared<platform::View>(platform::Rect{-0.5, contentTextView->frame().maxY() + 15, width + 1, 44});
    contactBar_->setBackgroundColor(platform::Color::whiteColor());
    const auto bar = contactBar_->frame().size;
    contactInfoTextfield = std::make_shared<platform::TextField>(platform::Rect{5, 0, bar.width - 10, bar.height});
    contactInfoTextfield->setBackgroundColor(platform::Color::whiteColor());
    contactInfoTextfield->setPlaceholder("请输入您的联系方式: 邮箱或者手机");
    contactInfoTextfield->setDelegate(
        std::weak_ptr<platform::TextFieldDelegate>(std::static_pointer_cast<FeedbackViewController>(shared_from_this())));
    contactBar_->addSubview(contactInfoTextfield);
    scrollView->addSubview(contactBar_);
}

void FeedbackViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    platform::Keyboard::install();
    const std::weak_ptr<FeedbackViewController> weak =
        std::static_pointer_cast<FeedbackViewController>(shared_from_this());
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this);  // a second appearance does not add a second pair
    for (const char* name : {platform::KeyboardWillShowNotification, platform::KeyboardWillHideNotification}) {
        center.addObserver(this, name, [weak](const platform::Notification& notification) {
            if (auto self = weak.lock()) self->keyboardWillShowOrHide(notification);
        });
    }
}

void FeedbackViewController::viewDidDisappear(bool animated) {
    BaseViewController::viewDidDisappear(animated);
    // Ends what viewWillAppear() set up, so the keyboard of a screen on top does not move this
    // one's content.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool FeedbackViewController::textFieldShouldBeginEditing(platform::TextField&) { return true; }

// Serves both notifications: the keyboard's end frame alone decides whether the content grows or
// goes back, so hiding needs no branch of its own beyond finding the input.
void FeedbackViewController::keyboardWillShowOrHide(const platform::Notification& notification) {
    platform::View* focused = nullptr;
    if (contentTextView && contentTextView->isFirstResponder()) {
        focused = contentTextView.get();
    } else if (contactInfoTextfield && contactInfoTextfield->isFirstResponder()) {
        focused = contactBar_.get();
    } else if (notification.name == platform::KeyboardWillHideNotification) {
        // The input has already let the focus go when the keyboard says it leaves: the one it
        // was shown for is the one to drop back.
        focused = lastFocused_;
    }
    // Stored even when null: if the keyboard comes for an input that is not on this form, the next
    // hide finds nothing to drop back and leaves the scroll view alone.
    lastFocused_ = focused;
    if (!focused || !scrollView) return;

    const auto& info = notification.userInfo;
    // Used when the notification carries no numeric duration.
    double duration = platform::Keyboard::animationDuration;
    if (info.is_object()) {
        const auto it = info.find(platform::KeyboardAnimationDurationUserInfoKey);
        if (it != info.end() && it->is_number()) duration = it->get<double>();
    }
    // Converted into the view's coordinates and not the scroll view's, which shift with its
    // offset; the overlap then comes out the same when the content is already scrolled.
    const platform::Rect keyboard =
        view()->convertRectFrom(platform::keyboardFrame(info, platform::KeyboardFrameEndUserInfoKey), nullptr);
    // With the contact bar's bottom at 174 and the keyboard's top at 150 the overlap is 24: a
    // 480-point scroll view gets 504 points of content and scrolls by 24, which puts the bar right
    // above the keyboard. With the top at 300 the result is -126 and the content goes back to its
    // plain size.
    const double overlap = focused->frame().maxY() - keyboard.origin.y;

    const std::weak_ptr<platform::ScrollView> weakScroll = scrollView;
    platform::View::animate(duration, 0, platform::AnimationCurve::EaseIn, [weakScroll, overlap] {
        auto scroll = weakScroll.lock();
        if (!scroll) return;
        const auto size = scroll->frame().size;
        if (overlap > 0) {
            scroll->setContentSize({size.width, size.height + overlap});
            scroll->scrollRectToVisible({0, overlap, size.width, size.height}, true);
        } else {
            scroll->setContentSize(size);
            scroll->scrollRectToVisible({}, true);
        }
    });
}

void FeedbackViewController::submit() {
    const std::string opinion = contentTextView ? contentTextView->text() : std::string();
    if (opinion.empty()) {
        platform::Toast::show(*view(), "请输入反馈内容", kFeedbackToastSeconds);
        if (contentTextView) contentTextView->becomeFirstResponder();
        return;
    }
    const std::string contact = contactInfoTextfield ? contactInfoTextfield->text() : std::string();

    // Every reply that reaches submitted() takes this indicator down again, so the two must stay
    // paired.
    showWaitingIcon();
    auto package = JJRequestPackage::newInstance();
    package->path = feedbackURL();
    package->params = feedbackParameters(opinion, contact);
    package->showMsg = false;
    package->callerIdentifer = JJHTTPHelper::identifierFromObject(this);
    // A cached reply could report success for feedback that was never sent.
    if (package->cacheStrategy) package->cacheStrategy->cacheEnable = false;
    // Copied before the package is handed over, so the reply block needs only this text and not
    // the package itself.
    const std::string fallback = package->defaultErrorMsg;
    const std::weak_ptr<FeedbackViewController> weak =
        std::static_pointer_cast<FeedbackViewController>(shared_from_this());
    JJBaseDataEngine::getWithRequestPackage(package, [weak, fallback](const JJHTTPResponse& response) {
        auto self = weak.lock();
        if (!self) return;
        // A missing message and an empty one are treated alike, so the toast is not left blank.
        const bool hasMessage = response.errorMessage && !response.errorMessage->empty();
        self->submitted(response.success, hasMessage ? *response.errorMessage : fallback);
    });
}

void FeedbackViewController::submitted(bool succeeded, const std::string& errorText) {
    dismissWaitingIcon();
    if (!succeeded) {
        platform::Toast::show(*view(), errorText, kFeedbackToastSeconds);
        return;
    }
    // On the window, so the confirmation stays while the screen leaves.
    platform::View* host = view()->window();
    // A view that is in no window has no host, and the toast then falls back to the view itself.
    platform::Toast::show(host ? *host : *view(), "提交成功", kFeedbackToastSeconds);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace muyou
