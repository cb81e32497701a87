#pragma once
// What the account forms share: the editable form row, the code button inside the phone row,
// a toast on a screen's view and moving the focus to a field. Internal to the account screens.

#include <memory>
#include <string>

#include "account/AccountRules.h"
#include "account/GetPhoneCodeButton.h"
#include "platform/views/controls/TextEditing.h"
#include "ui/base/BaseViewController.h"
#include "ui/forms/SectionView.h"

namespace muyou::account_forms {

// A full-width row 46 high at y with empty title and content, its field left aligned, without
// auto-capitalisation, editable and not tappable, with the placeholder and the named icon.
std::shared_ptr<SectionView> inputRow(double width, double y, const std::string& placeholder,
                                      const std::string& icon, platform::KeyboardType keyboard, bool secure);
// The code button at the right of the phone row.
std::shared_ptr<GetPhoneCodeButton> addCodeButton(SectionView& phoneRow);

// The four rows of the forms that ask for an SMS code, one under the other from y 20: the phone
// (number pad, no top line, the code button inside), the code (number pad), the password and
// its repeat (secure).
struct CodeFormRows {
    std::shared_ptr<SectionView> phone, code, password, repeat;
    std::shared_ptr<GetPhoneCodeButton> codeButton;

    // The field of a row; none for AccountField::None or before the rows exist.
    platform::TextField* field(AccountField which) const;
};
CodeFormRows addCodeFormRows(platform::View& root, const std::string& repeatPlaceholder);
// A toast at the centre of the screen's view; nothing for an empty text.
void toast(BaseViewController& screen, const std::string& text, double seconds = 0.5);
// Gives the field the focus (the keyboard comes).
void focus(platform::TextField* field);
// The problem's toast on the screen's view, and the focus to `field` (none: it stays).
void showProblem(BaseViewController& screen, const AccountInputProblem& problem, platform::TextField* field);
// A tap anywhere on the screen's view ends editing.
void endEditingOnTap(BaseViewController& screen);

}  // namespace muyou::account_forms
