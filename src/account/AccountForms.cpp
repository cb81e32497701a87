#include "account/AccountForms.h"

#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/overlays/Toast.h"

namespace muyou::account_forms {

std::shared_ptr<SectionView> inputRow(double width, double y, const std::string& placeholder,
                                      const std::string& icon, platform::KeyboardType keyboard, bool secure) {
    auto row = SectionView::viewWithTitle("", "", {0, y, width, 46});
    auto& field = *row->contentTextField;
    field.setPlaceholder(placeholder);
    field.setTextAlignment(platform::TextAlignment::Left);
    field.setKeyboardType(keyboard);
    field.setSecureTextEntry(secure);
    row->setIsCanInputContent(true);
    row->setIsClosePressed(true);
    row->setIconImage(platform::Image::named(icon));
    row->iconImageView->setFrame({15, 10, 24, 24});
    return row;
}

std::shared_ptr<GetPhoneCodeButton> addCodeButton(SectionView& phoneRow) {
    const auto size = phoneRow.frame().size;
    auto button = std::make_shared<GetPhoneCodeButton>(platform::Rect{size.width - 100, 8, 90, size.height - 16});
    phoneRow.addSubview(button);
    return button;
}

void toast(BaseViewController& screen, const std::string& text, double seconds) {
    if (text.empty()) return;  // a status without text shows nothing
    platform::Toast::show(*screen.view(), text, seconds);
}

void focus(platform::TextField* field) {
    if (field) field->becomeFirstResponder();
}

void endEditingOnTap(BaseViewController& screen) {
    std::weak_ptr<platform::View> view = screen.view();
    auto tap = std::make_shared<platform::TapGestureRecognizer>([view](platform::GestureRecognizer&) {
        if (auto shown = view.lock()) shown->endEditing(true);
    });
    screen.view()->addGestureRecognizer(tap);
}

}  // namespace muyou::account_forms
