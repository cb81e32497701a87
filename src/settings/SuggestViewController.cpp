/*
 * Builds the feedback form in code and drives its submission. Loading the view stacks the contact
 * bar, the opinion panel and the save bar, and ties the bar's button to submitAction. That method
 * reads both fields, has the form rules check them and posts the parameters they build. The reply
 * comes back to a callback that holds the screen weakly, takes down the waiting indicator, and
 * then either toasts the error or pops the screen.
 */
#include "settings/SuggestViewController.h"

#include "net/CommonRequestService.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"
#include "ui/base/EndEditingTap.h"
#include "settings/SuggestAndReportRules.h"
#include "ui/forms/MVSaveButtonView.h"

namespace muyou {

using platform::Color;
using platform::Rect;

namespace {

constexpr double kProblemSeconds = 0.8;  // a form refused on the device
constexpr double kFailureSeconds = 0.5;  // a form the service refused or did not receive
constexpr double kSuccessSeconds = 1.0;

void toast(BaseViewController& screen, const std::string& text, double seconds) {
    if (text.empty()) return;  // a failure without text shows nothing
    platform::Toast::show(*screen.view(), text, seconds);
}

}  // namespace

void SuggestViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // A screen outside a navigation stack gets a null controller here, and the tint is skipped.
    if (auto* navigation = navigationController()) navigation->navigationBar().setTintColor(Color::whiteColor());
    setTitleLabelString("意见反馈");

    const double width = platform::Screen::main().bounds().width();
    const Color inputColor = Color::rgb(100, 100, 100);
    const auto font = platform::Font::system(14);

    auto contactBar = platform::View::make(Rect(0, 0, width, 38));
    contactBar->setBackgroundColor(Color::whiteColor());
    view()->addSubview(contactBar);
    // The field is centred in the 38-point bar: 19 - 28 / 2 leaves 5 points above and below it.
    phone_ = platform::View::make<platform::TextField>(Rect(10, 19 - 28.0 / 2, width - 20, 28));
    phone_->setFont(font);
    phone_->setTextColor(inputColor);
    phone_->setBackgroundColor(Color::whiteColor());
    phone_->setPlaceholder("请输入您的手机号码或邮箱");
    contactBar->addSubview(phone_);

    auto panel = platform::View::make(Rect(0, 48, width, 240));
    panel->setBackgroundColor(Color::whiteColor());
    view()->addSubview(panel);
    content_ = platform::View::make<platform::PlaceholderTextView>(Rect(5, 5, width - 10, 230));
    content_->setFont(font);
    content_->setTextColor(inputColor);
    content_->setBackgroundColor(Color::whiteColor());
    content_->setPlaceholder("请输入您的意见或需要改进的地方(255字以内)");
    // The delegate is passed as a weak pointer, because this screen owns the text view and a
    // strong one back would keep both alive. shared_from_this needs the screen to be held by a
    // shared_ptr before its view loads.
    content_->setDelegate(std::weak_ptr<platform::TextViewDelegate>(
        std::static_pointer_cast<SuggestViewController>(shared_from_this())));
    panel->addSubview(content_);

    // The bar starts right under the opinion field (inside the panel's bottom margin).
    const double fieldBottom = panel->frame().minY() + content_->frame().maxY();
    // The field's frame is in the panel's coordinates, so the panel's top was added: 48 + 235 =
    // 283, which is 5 points above the panel's bottom at 288.
    saveBar_ = platform::View::make<MVSaveButtonView>(Rect(0, fieldBottom, width, 91));
    saveBar_->button->setTitle("提交");
    saveBar_->button->addTarget(std::weak_ptr<SuggestViewController>(
                                    std::static_pointer_cast<SuggestViewController>(shared_from_this())),
                                &SuggestViewController::submitAction, platform::ControlEventTouchUpInside);
    view()->addSubview(saveBar_);

    // The closure holds the view weakly, so it does not keep the view alive and does nothing once
    // the view is gone.
    std::weak_ptr<platform::View> root = view();
    addEndEditingTap(*view(), [root] {
        if (auto shown = root.lock()) shown->endEditing(true);
    });
}

void SuggestViewController::submitAction() {
    // A field that does not exist yet counts as empty, so a call before the view has loaded stops
    // at the check for a missing contact.
    const std::string contact = phone_ ? phone_->text() : std::string();
    const std::string opinion = content_ ? content_->text() : std::string();
    if (auto problem = suggest_report::feedbackProblem(contact, opinion)) {
        toast(*this, *problem, kProblemSeconds);
        return;
    }
    showWaitingIconWithText("提交反馈");
    // The reply can arrive after the user has left the screen. The weak pointer lets the screen go
    // in the meantime, and the callback then shows nothing and pops nothing.
    std::weak_ptr<SuggestViewController> weak = std::static_pointer_cast<SuggestViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        suggest_report::feedbackParams(contact, opinion), suggest_report::kFeedbackPath,
        [weak](const std::optional<Json>&, const StatusManager& status) {
            auto self = weak.lock();
            if (!self) return;
            self->dismissWaitingIcon();
            // Only the status decides the outcome; the reply's data is not looked at. An error
            // without a description becomes an empty text, for which toast shows nothing, and the
            // form stays open either way.
            if (status.networkStatus != 0) {
                toast(*self, status.errDesc.value_or(""), kFailureSeconds);
                return;
            }
            platform::StatusHUD::showSuccess("提交成功", kSuccessSeconds);
            if (auto* navigation = self->navigationController()) navigation->popViewController(true);
        });
}

}  // namespace muyou
