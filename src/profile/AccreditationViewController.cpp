/*
 * Builds the form as one table, with the photo slots as header and the button as footer, and sends
 * what was entered. The typed texts live in the cells' text fields alone and are read back through
 * field() when the button is tapped. From there doAccreditation checks them, raises applying_ and
 * sends the request, and applicationAnswered lowers the flag and either keeps the form or pops it.
 * Editing runs apart from this, through the text field callbacks, which share the tap recogniser.
 */
#include "profile/AccreditationViewController.h"

#include "net/CommonRequestService.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"
#include "profile/AccreditationRules.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

constexpr double kFormToastSeconds = 0.5;
constexpr double kFormFontSize = 15;
constexpr double kEditingOffset = 40;

platform::Size formScreen() { return platform::Screen::main().bounds().size; }

}  // namespace

PersonalAccreditationCell::PersonalAccreditationCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const auto font = platform::Font::system(kFormFontSize);
    const double titleWidth = platform::textSize("真实姓名", font).width;
    const double width = formScreen().width;
    typeLabel = View::make<platform::Label>(Rect(10, 0, titleWidth, kFieldHeight));
    typeLabel->setFont(font);
    typeLabel->setTextAlignment(platform::TextAlignment::Left);
    typeLabel->setTextColor(Color::rgb(51, 51, 51));
    contentView().addSubview(typeLabel);

    // With a title 60 wide on a screen 375 wide, the field starts at 80 and is 285 wide, so it
    // ends at 365.
    textField = View::make<platform::TextField>(Rect(titleWidth + 20, 0, width - 30 - titleWidth, kFieldHeight));
    textField->setFont(font);
    textField->setTextColor(Color::rgb(100, 100, 100));
    textField->setClearButtonMode(platform::TextFieldViewMode::Always);
    contentView().addSubview(textField);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

// The table is a shared object that may outlive the controller, so its links back are cut here. It
// is null when the view was never loaded.
AccreditationViewController::~AccreditationViewController() {
    if (mainTableView) {
        mainTableView->setDataSource({});
        mainTableView->setDelegate({});
    }
}

void AccreditationViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
        // viewWillDisappear sets the bar translucent again, because the bar belongs to the
        // navigation controller and is shared with its other screens.
        navigation->navigationBar().setTranslucent(false);
    }
    setTitleLabelString("实名认证");

    auto self = std::static_pointer_cast<AccreditationViewController>(shared_from_this());
    const auto screen = formScreen();
    mainTableView = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    mainTableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView->setBounces(false);
    // The controller owns the table, so the table gets weak references back; strong ones would
    // form a cycle and keep both alive.
    mainTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));

    headView = View::make<PresonAccreditationHeadView>(
        Rect(0, 0, screen.width, PresonAccreditationHeadView::heightForWidth(screen.width)));
    headView->viewController = self;
    headView->setUp();
    mainTableView->setTableHeaderView(headView);
    mainTableView->registerClass<PersonalAccreditationCell>(PersonalAccreditationCell::reuseIdentifier);

    // On a screen 375 wide the height is 315 * 120 / 900 + 120 = 162, and the button takes 60 to
    // 100 of it.
    auto footer = View::make(Rect(0, 0, screen.width, (screen.width - 60) * 120 / 900 + 120));
    accreditationButton = View::make<platform::Button>(Rect(30, 60, screen.width - 60, 40));
    accreditationButton->setTitle("认证");
    // The fallback is the same colour as the hex text: 7e, ce and f4 are 126, 206 and 244.
    accreditationButton->setBackgroundColor(colorWithHexString("#7ecef4").value_or(Color::rgb(126, 206, 244)));
    accreditationButton->setCornerRadius(6);
    accreditationButton->addTarget(std::weak_ptr<AccreditationViewController>(self),
                                   &AccreditationViewController::doAccreditation, platform::ControlEventTouchUpInside);
    footer->addSubview(accreditationButton);
    mainTableView->setTableFooterView(footer);
    view()->addSubview(mainTableView);
}

void AccreditationViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(true);
}

// --- The list ---

int AccreditationViewController::numberOfRows(platform::TableView&, int section) {
    return section == 0 ? static_cast<int>(array.size()) : 0;
}

std::shared_ptr<platform::TableViewCell> AccreditationViewController::cellForRow(platform::TableView& tableView,
                                                                                 platform::IndexPath indexPath) {
    // The unchecked cast relies on viewDidLoad having registered this class under the same
    // identifier.
    auto cell = std::static_pointer_cast<PersonalAccreditationCell>(
        tableView.dequeueReusableCell(PersonalAccreditationCell::reuseIdentifier, indexPath));
    const auto row = static_cast<std::size_t>(indexPath.row);
    cell->typeLabel->setText(array.at(row));
    cell->textField->setPlaceholder(textHolderArray.at(row));
    // Row 1 is the ID number. Both rows set a keyboard type, since a reused cell may come from the
    // other row.
    cell->textField->setKeyboardType(row == 1 ? platform::KeyboardType::NumbersAndPunctuation
                                              : platform::KeyboardType::Default);
    cell->textField->setDelegate(
        std::weak_ptr<platform::TextFieldDelegate>(std::static_pointer_cast<AccreditationViewController>(shared_from_this())));
    return cell;
}

// Looks the cell up anew on each call instead of keeping a pointer, as the table decides which
// cells exist. A null result reaches accreditation::problem as none, which counts as a blank
// entry.
platform::TextField* AccreditationViewController::field(int row) const {
    if (!mainTableView) return nullptr;
    auto* cell = dynamic_cast<PersonalAccreditationCell*>(mainTableView->cellForRow({0, row}));
    return cell ? cell->textField.get() : nullptr;
}

// --- Editing ---

void AccreditationViewController::textFieldDidBeginEditing(platform::TextField&) {
    mainTableView->setContentOffset({0, kEditingOffset}, true);
    // A second begin with no end between would otherwise overwrite tap and leave the first
    // recogniser on the view, with no pointer left to remove it by.
    if (tap) return;
    // The controller holds the recogniser and the recogniser holds this handler, so a strong
    // reference here would be a cycle.
    const std::weak_ptr<AccreditationViewController> weak =
        std::static_pointer_cast<AccreditationViewController>(shared_from_this());
    tap = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock()) self->view()->endEditing(true);
    });
    view()->addGestureRecognizer(tap);
}

void AccreditationViewController::textFieldDidEndEditing(platform::TextField&) {
    mainTableView->setContentOffset({0, 0}, true);
    // Removal needs the pointer, so it comes before the reset. The reset in turn lets the next
    // textFieldDidBeginEditing make a new recogniser.
    if (tap) view()->removeGestureRecognizer(tap.get());
    tap.reset();
}

bool AccreditationViewController::textFieldShouldReturn(platform::TextField& field) {
    field.resignFirstResponder();
    return true;
}

// --- Applying ---

void AccreditationViewController::doAccreditation() {
    if (applying_) return;  // one application at a time: its answer pops the form
    auto* nameField = field(0);
    auto* numberField = field(1);
    const std::optional<std::string> name = nameField ? std::optional(nameField->text()) : std::nullopt;
    const std::optional<std::string> number = numberField ? std::optional(numberField->text()) : std::nullopt;
    // Past this check both name and number hold a value, which the dereferences in the request
    // below depend on.
    if (const auto problem = accreditation::problem(headView->btnList, name, number)) {
        platform::Toast::show(*view(), *problem, kFormToastSeconds);
        return;
    }
    // Raised before the request goes out: were it set afterwards, a handler that ran at once would
    // lower it first and the button would then stay dead.
    applying_ = true;
    const std::weak_ptr<AccreditationViewController> weak =
        std::static_pointer_cast<AccreditationViewController>(shared_from_this());
    // The delegate is told of an acceptance even when the form was left while the application
    // was under way: the handler keeps its own reference to it, not the form's.
    CommonRequestService::create()->getCommonNetworkData(
        accreditation::applicationFields(headView->btnList, *name, *number), accreditation::kApplyPath,
        [weak, listener = delegate](const std::optional<platform::Json>&, const StatusManager& status) {
            // Zero means accepted. This test stands outside the check on the form, so it also runs
            // when the form is gone, and it comes first because applicationAnswered pops the form.
            // The listener is the delegate as it was at sending; a later change of delegate does
            // not affect this application.
            if (status.networkStatus == 0) {
                if (auto told = listener.lock()) told->transformComeBackAction();
            }
            if (auto self = weak.lock()) self->applicationAnswered(status);
        });
}

// Lowers the flag before looking at the result, so that after a refusal the user can correct the
// entries and send again. The words shown come from errDesc in both cases, acceptance included,
// and are empty when the reply has none.
void AccreditationViewController::applicationAnswered(const StatusManager& status) {
    applying_ = false;
    if (status.networkStatus != 0) {
        platform::Toast::show(*view(), status.errDesc.value_or(""), kFormToastSeconds);
        return;
    }
    platform::Toast::show(*view(), status.errDesc.value_or(""), kFormToastSeconds);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

}  // namespace muyou
