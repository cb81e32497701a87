/*
 * Shows a three-row password form in a table, sends the change and signs in again with the new
 * password. The label and placeholder arrays are filled before the table is created, since the row
 * count and the row contents come from them. Saving reads the typed text back from the cells and
 * checks it against the stored password before anything is sent. The reply either shows the
 * service's error or stores the new password and starts the sign-in. While a field is being
 * edited, a tap recognizer on the view ends the editing.
 */
#include "account/NewChangePasswordViewController1.h"

#include <cmath>

#include <fmt/format.h>

#include "account/AccountForms.h"
#include "account/AccountRules.h"
#include "account/SignInSequence.h"
#include "account/StoredCredentials.h"
#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"
#include "ui/base/CommonUtil.h"
#include "ui/forms/MVSaveButtonView.h"
#include "ui/overlays/ProgressHUDAdd.h"

namespace muyou {

namespace forms = account_forms;

// The label is sized from a fixed four-character text, not from its own, so the fields of all rows
// start at the same x although "原密码" is shorter. The real text is set in cellForRow.
NewChangePasswordViewCell1::NewChangePasswordViewCell1(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double screenWidth = platform::Screen::main().bounds().size.width;
    const auto font = platform::Font::system(16);
    const auto measured = platform::textSize("确定密码", font);
    label = std::make_shared<platform::Label>();
    // Centred on y 24, half the 48 that heightForRow returns: a text 20 high runs from 14 to 34.
    label->setFrame({10, 24 - measured.height / 2, measured.width + 2, measured.height});
    label->setFont(font);
    contentView().addSubview(label);

    const double fieldX = label->frame().maxX() + 5;
    // Starts 5 after the label and ends 20 before the screen edge: with a screen of 320 and a
    // label ending at 76, x is 81 and the width 219, ending at 300.
    textField = std::make_shared<platform::TextField>(
        platform::Rect{fieldX, label->frame().origin.y, screenWidth - label->frame().maxX() - 5 - 20, measured.height});
    textField->setFont(font);
    textField->setKeyboardType(platform::KeyboardType::NumbersAndPunctuation);
    textField->setSecureTextEntry(true);
    contentView().addSubview(textField);

    // 47.5 plus 0.5 puts the line on the bottom edge of the 48-high row; a new row height must be
    // carried over here and to the label.
    line = std::make_shared<platform::View>(platform::Rect{10, 47.5, screenWidth - 20, 0.5});
    line->setBackgroundColor(colorWithHexString("#d2d2d2"));
    contentView().addSubview(line);
}

// The session holds the phone as a floating-point number, and this turns it into text for the
// sign-in. A missing phone gives an empty string.
std::string sessionPhoneText() {
    const auto phone = UserPersonalInfo::instance()->phone;
    if (!phone) return "";
    // Whole numbers go through an integer, so 12345678901.0 becomes "12345678901" without fraction
    // or exponent. The finite test rules out NaN and infinity, and the 1e18 limit keeps the cast
    // within long long. Anything else, such as 12.5, is formatted as it is.
    if (std::isfinite(*phone) && std::floor(*phone) == *phone && std::fabs(*phone) < 1e18) {
        return std::to_string(static_cast<long long>(*phone));
    }
    return fmt::format("{}", *phone);
}

NewChangePasswordViewController1::~NewChangePasswordViewController1() = default;

void NewChangePasswordViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("修改密码");
    setEdgesForExtendedLayout(platform::RectEdgeNone);
    // The two arrays run in parallel: cellForRow reads both with at(), which throws if the
    // placeholders are fewer than the labels. saveButtonAction relies on this order too.
    labelArray = {"原密码", "新密码", "确认密码"};
    placeholderArray = {"请输入原密码", "请输入6-12位密码", "请确定6-12位密码"};
    creatTableView();
}

void NewChangePasswordViewController1::creatTableView() {
    auto self = std::static_pointer_cast<NewChangePasswordViewController1>(shared_from_this());
    const auto screen = platform::Screen::main().bounds().size;
    mainTableView = std::make_shared<platform::TableView>(platform::Rect{0, 0, screen.width, screen.height - 64});
    mainTableView->setBounces(false);
    mainTableView->setBackgroundColor(platform::Color::rgb(245, 245, 245));
    mainTableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    // Must name the class that cellForRow casts to, since that cast is not checked at run time.
    mainTableView->registerClass<NewChangePasswordViewCell1>(NewChangePasswordViewCell1::reuseIdentifier,
                                                            platform::TableViewCellStyle::Subtitle);
    // Data source, delegate and button target are weak because the screen owns the table; owning
    // pointers back would keep both alive.
    mainTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));

    auto footer = std::make_shared<MVSaveButtonView>(platform::Rect{0, 0, screen.width, 100});
    footer->button->addTarget(std::weak_ptr<NewChangePasswordViewController1>(self),
                              &NewChangePasswordViewController1::saveButtonAction, platform::ControlEventTouchUpInside);
    mainTableView->setTableFooterView(footer);
    view()->addSubview(mainTableView);
}

int NewChangePasswordViewController1::numberOfRows(platform::TableView&, int) {
    return static_cast<int>(labelArray.size());
}

std::shared_ptr<platform::TableViewCell> NewChangePasswordViewController1::cellForRow(platform::TableView& tableView,
                                                                                      platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<NewChangePasswordViewCell1>(
        tableView.dequeueReusableCell(NewChangePasswordViewCell1::reuseIdentifier, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->label->setText(labelArray.at(row));
    cell->textField->setPlaceholder(placeholderArray.at(row));
    cell->textField->setDelegate(
        std::weak_ptr<platform::TextFieldDelegate>(std::static_pointer_cast<NewChangePasswordViewController1>(shared_from_this())));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

double NewChangePasswordViewController1::heightForRow(platform::TableView&, platform::IndexPath) { return 48; }
double NewChangePasswordViewController1::heightForHeader(platform::TableView&, int) { return 10; }

// Null before the table exists, and when the table returns no cell of this class for the row.
// Callers must test the result.
platform::TextField* NewChangePasswordViewController1::field(int row) const {
    if (!mainTableView) return nullptr;
    auto* cell = dynamic_cast<NewChangePasswordViewCell1*>(mainTableView->cellForRow(platform::IndexPath{0, row}));
    return cell ? cell->textField.get() : nullptr;
}

bool NewChangePasswordViewController1::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

void NewChangePasswordViewController1::textFieldDidBeginEditing(platform::TextField&) {
    std::weak_ptr<NewChangePasswordViewController1> weak =
        std::static_pointer_cast<NewChangePasswordViewController1>(shared_from_this());
    // Drops the recognizer of an earlier edit first, so moving between fields does not pile them
    // up on the view.
    if (tap) view()->removeGestureRecognizer(tap.get());
    tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto alive = weak.lock()) alive->doTapAction();
    });
    view()->addGestureRecognizer(tap);
}

void NewChangePasswordViewController1::textFieldDidEndEditing(platform::TextField&) {
    // Only taken off the view; the pointer stays set until the next edit replaces it.
    if (tap) view()->removeGestureRecognizer(tap.get());
}

void NewChangePasswordViewController1::doTapAction() { view()->endEditing(true); }

void NewChangePasswordViewController1::saveButtonAction() {
    auto textOf = [this](int row) {
        auto* input = field(row);
        // A row without a cell reads as empty text, so the check below decides what happens with
        // it.
        return input ? input->text() : std::string();
    };
    const std::string oldPassword = textOf(0);
    const std::string newPassword = textOf(1);
    const std::string confirmation = textOf(2);
    if (auto problem = checkPasswordChange(oldPassword, newPassword, confirmation, StoredCredentials::password())) {
        forms::toast(*this, problem->text, problem->seconds);
        return;
    }
    // Shown only once the input has passed, so the early return above has no HUD to hide.
    progressHUD_ = Add::showMessag("操作中,请稍候", nullptr);
    auto self = std::static_pointer_cast<NewChangePasswordViewController1>(shared_from_this());
    NamedRequests().changepassword(
        oldPassword, confirmation,
        [self, newPassword, confirmation](const std::optional<Json>&, const StatusManager& status) {
            // Comes before the status test so that the HUD goes away on failure as well as on
            // success.
            if (self->progressHUD_) self->progressHUD_->hide(true);
            self->progressHUD_.reset();
            if (status.networkStatus != 0) {
                forms::toast(*self, status.errDesc.value_or(""));
                return;
            }
            // Saved only after the service has accepted the change: the next change is checked
            // against the stored password, and an early save would leave it out of step after a
            // refusal.
            CommonUtil::saveDataWithKey(StoredCredentials::passwordKey, confirmation);
            // The form has no phone field, so the number comes from the session.
            self->autoLogin(sessionPhoneText(), newPassword);
        });
}

void NewChangePasswordViewController1::autoLogin(const std::string& phone, const std::string& password) {
    // Sets only these four fields; the others of the request keep their defaults, and no
    // completion callback is passed.
    signIn({.caller = SignInCaller::ChangePassword,
            .screen = std::static_pointer_cast<BaseViewController>(shared_from_this()),
            .phone = phone,
            .password = password});
}

}  // namespace muyou
