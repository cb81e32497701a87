/*
 * Builds the rows of the account forms and handles their feedback: toasts, focus and the end of
 * editing. A screen has its rows stacked in its root view, keeps the returned CodeFormRows, and
 * later asks it for the field that a failed check names. That pointer goes to showProblem, which
 * accepts null as "leave the focus alone". Nothing is stored here between calls; the screen and
 * its views hold all state.
 */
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

// Places the button from the row's size at this moment, so the row needs its final width first. In
// a row 320 wide and 46 high it spans x 220 to 310, leaving 10 at the right, and is 30 high with 8
// above and below.
std::shared_ptr<GetPhoneCodeButton> addCodeButton(SectionView& phoneRow) {
    const auto size = phoneRow.frame().size;
    auto button = std::make_shared<GetPhoneCodeButton>(platform::Rect{size.width - 100, 8, 90, size.height - 16});
    phoneRow.addSubview(button);
    return button;
}

// Each row starts at the bottom edge of the one before, so they must be created in this order.
// With rows 46 high the tops are at 20, 66, 112 and 158, and the last row ends at 204.
CodeFormRows addCodeFormRows(platform::View& root, const std::string& repeatPlaceholder) {
    using platform::KeyboardType;
    const double width = root.frame().size.width;
    CodeFormRows rows;
    rows.phone = inputRow(width, 20, "请输入手机号码", "user_phone_icon", KeyboardType::NumberPad, false);
    rows.phone->setIsShowTopSeparatorLine(false);
    root.addSubview(rows.phone);
    rows.codeButton = addCodeButton(*rows.phone);
    rows.code = inputRow(width, rows.phone->frame().maxY(), "请输入验证码", "验证码", KeyboardType::NumberPad, false);
    root.addSubview(rows.code);
    rows.password = inputRow(width, rows.code->frame().maxY(), "请输入6-12位密码", "password_icon",
                             KeyboardType::Default, true);
    root.addSubview(rows.password);
    rows.repeat = inputRow(width, rows.password->frame().maxY(), repeatPlaceholder, "password_icon",
                           KeyboardType::Default, true);
    root.addSubview(rows.repeat);
    return rows;
}

// The pointer is borrowed from the row and is valid only as long as the row keeps its field.
// OldPassword has no row in this form and gives null, as None does.
platform::TextField* CodeFormRows::field(AccountField which) const {
    const SectionView* row = nullptr;
    switch (which) {
        case AccountField::Phone: row = phone.get(); break;
        case AccountField::Code: row = code.get(); break;
        case AccountField::Password: row = password.get(); break;
        case AccountField::Repeat: row = repeat.get(); break;
        case AccountField::OldPassword:
        case AccountField::None: break;
    }
    return row ? row->contentTextField.get() : nullptr;
}

void showProblem(BaseViewController& screen, const AccountInputProblem& problem, platform::TextField* field) {
    toast(screen, problem.text, problem.seconds);
    focus(field);
}

void toast(BaseViewController& screen, const std::string& text, double seconds) {
    if (text.empty()) return;  // a status without text shows nothing
    platform::Toast::show(*screen.view(), text, seconds);
}

void focus(platform::TextField* field) {
    if (field) field->becomeFirstResponder();
}

void endEditingOnTap(BaseViewController& screen) {
    // Held weakly because the recognizer is handed to this same view: a strong capture could form
    // a cycle that keeps the view alive.
    std::weak_ptr<platform::View> view = screen.view();
    auto tap = std::make_shared<platform::TapGestureRecognizer>([view](platform::GestureRecognizer&) {
        if (auto shown = view.lock()) shown->endEditing(true);
    });
    screen.view()->addGestureRecognizer(tap);
}

}  // namespace muyou::account_forms
