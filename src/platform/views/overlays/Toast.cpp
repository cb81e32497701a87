#include "platform/views/overlays/Toast.h"

#include "platform/core/RunLoop.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/Transition.h"

namespace platform {

Toast::Toast(const std::string& text) : label_(View::make<Label>()) {
    setBackgroundColor(Color::black().withAlpha(0.8));
    setCornerRadius(10);
    setUserInteractionEnabled(false);
    label_->setText(text);
    label_->setFont(Font::system(16));
    label_->setTextColor(Color::whiteColor());
    label_->setTextAlignment(TextAlignment::Center);
    label_->setNumberOfLines(0);
    label_->setLineBreakMode(LineBreakMode::WordWrap);
    addSubview(label_);
}

std::string Toast::text() const {
    return label_->text();
}

std::shared_ptr<Toast> Toast::show(View& view, const std::string& text, double duration, ToastPosition position) {
    auto toast = View::make<Toast>(text);
    toast->fit(view);
    const Rect b = view.bounds();
    const double half = toast->bounds().height() / 2;
    const double y = position == ToastPosition::Top      ? b.minY() + padding + half
                     : position == ToastPosition::Bottom ? b.maxY() - padding - half
                                                         : b.midY();
    toast->present(view, {b.midX(), y}, duration);
    return toast;
}

std::shared_ptr<Toast> Toast::show(View& view, const std::string& text, double duration, Point center) {
    auto toast = View::make<Toast>(text);
    toast->fit(view);
    toast->present(view, center, duration);
    return toast;
}

Size Toast::fittedSize(const View& view, const std::string& text) {
    const auto toast = View::make<Toast>(text);
    toast->fit(view);
    return toast->bounds().size;
}

void Toast::fit(const View& view) {
    const Size text = label_->sizeThatFits({view.bounds().width() * 0.8, 0});
    setBounds(Rect(0, 0, text.width + 2 * padding, text.height + 2 * padding));
    label_->setFrame(Rect(padding, padding, text.width, text.height));
}

void Toast::present(View& view, Point center, double duration) {
    if (label_->text().empty()) return;  // nothing to read: no bare box
    setCenter(center);
    setAlpha(0);
    view.addSubview(sharedFromThis());
    View::animate(fadeDuration, [this] { setAlpha(1); });
    RunLoop::main().postAfter(Duration(duration), [self = sharedFromThis()] {
        runTransition(true, fadeDuration, [&] { self->setAlpha(0); }, [self] { self->removeFromSuperview(); });
    });
}

}  // namespace platform
