/*
 * Runs the rent-out form by keeping two copies of its state: what the rows show and what `saveDic`
 * will send. viewDidLoad seeds both from the session, and cellForRow rebuilds a row purely from
 * the display side, so a handler that changes a choice row updates the stored text before
 * reloading it. Typed values enter both copies only when editing ends, which is why publishing and
 * the time card end editing first. Uploads, the tag chooser and the notifications answer later
 * through weak references, so a late answer finds either a live form or nothing to do.
 */
#include "rentout/RequirementMyRentViewController.h"
#include "ui/photos/ImageSourcePicker.h"

#include <cmath>

#include <fmt/format.h>

#include "home/HomeNotifications.h"
#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Animation.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/AlertController.h"
#include "platform/views/overlays/AlertView.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/TabBarController.h"
#include "profile/PersonalInfoViewController.h"
#include "rentout/RentoutRules.h"
#include "rentout/RequirementRentCells.h"
#include "rentout/RequirementRentRecodeViewController.h"
#include "rentout/RequirementSkillController.h"
#include "ui/forms/MVSaveButtonView.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using namespace platform;

namespace {

// These tags must equal what RequirementSkillPublishTextfieldCell::fill computes, section × 1000 +
// row × 100: the price row (1, 1) gives 1100, phone (2, 0) gives 2000 and WeChat (2, 1) gives
// 2100. textFieldDidEndEditing tells the fields apart by them alone, so moving a row means
// changing its tag here too.
constexpr int kPriceTag = 1100;
constexpr int kPhoneTag = 2000;
constexpr int kWeChatTag = 2100;
// Positions in the layout that viewDidLoad puts into `labelArray`. applyTagChoice and
// transformConfirmAction also address the tag and window rows directly as placeholderArray[1][0]
// and [1][2], so reordering rows touches all three places.
const IndexPath kImageRow{0, 0};
const IndexPath kTagsRow{1, 0};
const IndexPath kPriceRow{1, 1};
const IndexPath kWindowRow{1, 2};
const IndexPath kPhoneRow{2, 0};
const IndexPath kWeChatRow{2, 1};
constexpr double kFormToastSeconds = 0.5;
constexpr double kFadeSeconds = 0.3;
constexpr double kLiftSeconds = 0.25;
constexpr double kHUDSeconds = 1.0;

Size formScreen() { return Screen::main().bounds().size; }

// A text HUD over the key window that goes by itself after `seconds`: the form's own HUDs outlast
// a push (the profile editor) and a tab switch (the home list's own wait HUD).
void showTextHUD(const std::string& text, double seconds) {
    // Without a key window there is nothing to attach to, and the message is dropped.
    Window* window = Application::shared().keyWindow();
    if (!window) return;
    auto hud = ProgressHUD::showHUDAddedTo(*window, true);
    hud->setMode(ProgressHUDMode::Text);
    hud->setLabelText(text);
    hud->setRemoveFromSuperViewOnHide(true);
    hud->hide(true, seconds);
}

// The session's phone as decimal text.
std::optional<std::string> sessionPhone(const UserPersonalInfo& session) {
    if (!session.phone) return std::nullopt;
    const double phone = *session.phone;
    // A whole number is printed without a fraction or exponent, so 1234567.0 becomes "1234567".
    // The finite test is needed because infinity equals its own floor and would otherwise pass as
    // whole.
    if (std::isfinite(phone) && phone == std::floor(phone)) return fmt::format("{:.0f}", phone);
    return fmt::format("{}", phone);
}

}  // namespace

// The dimming view and the time card hang on the key window, not on this controller's view, so
// they would stay on screen after the form is gone unless removed here. Either may be null if the
// card was never opened.
RequirementMyRentViewController::~RequirementMyRentViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (menuView) menuView->removeFromSuperview();
    if (timePickerView) timePickerView->removeFromSuperview();
}

// The order matters: the image, the row arrays and `saveDic` are filled before the table gets its
// data source, because the table's questions are answered from them.
void RequirementMyRentViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我要出租");
    auto session = UserPersonalInfo::instance();
    if (session->personalimages) {
        headImage = *session->personalimages;
    } else {
        headImage = Image::named("组-3");
    }
    // The closures below are kept by objects this controller owns or by the notification center,
    // so a strong capture would keep the form alive. shared_from_this also requires that a
    // shared_ptr already owns the controller, which rules out doing this in the constructor.
    std::weak_ptr<RequirementMyRentViewController> weak =
        std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
    auto history = BarButtonItem::withImage(Image::named("历史-4"));
    history->setAction([weak](BarButtonItem&) {
        if (auto self = weak.lock()) self->doRightBarButtonItemAction();
    });
    navigationItem().setRightBarButtonItem(history);

    // The shape of this array decides the number of sections and rows. `placeholderArray` must
    // have the same shape, since cellForRow reads both at the same section and row.
    labelArray = {{"首页形象图"}, {"出租内容", "均价", "预约时间"}, {"手机", "微信"}, {"具体内容"}};
    // For the tag and window rows these strings are the visible value and get overwritten by later
    // choices. For the text rows they are only the hint behind an empty field.
    placeholderArray = {{""},
                        {"可以租(最多选3个)", "请输入价格(4999元以内)", "10:00-22:00"},
                        {"同意订单后方可显示", "同意订单后方可显示"},
                        {"这里输入具体要对方做的内容吧!"}};
    const auto phone = sessionPhone(*session);
    // Indexed by row within section 2: entry 0 is the phone and entry 1 WeChat. Both entries must
    // exist even when the session has neither, hence the empty strings.
    textArray = {phone.value_or(""), session->wechartAccount.value_or("")};
    buildSaveDic();

    auto& center = NotificationCenter::defaultCenter();
    Keyboard::install();
    center.addObserver(this, KeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillShow(n);
    });
    center.addObserver(this, KeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto self = weak.lock()) self->keyboardWillHide(n);
    });

    const Size screen = formScreen();
    mainTableView = View::make<TableView>(Rect(0, 0, screen.width, screen.height - 113), TableViewStyle::Plain);
    mainTableView->setBackgroundColor(Color::rgb(245, 245, 245));
    mainTableView->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView->registerClass<RequirementRentHeadImgCell>(RequirementRentHeadImgCell::reuseIdentifier);
    mainTableView->registerClass<RequirementSkillPublishCell>(RequirementSkillPublishCell::reuseIdentifier);
    mainTableView->registerClass<RequirementSkillPublishTextfieldCell>(RequirementSkillPublishTextfieldCell::reuseIdentifier);
    mainTableView->registerClass<RequirementSkillPublishTextviewCell>(RequirementSkillPublishTextviewCell::reuseIdentifier);
    // A strong reference for the rest of this method only; the table itself is handed weak ones,
    // so form and table do not own each other.
    auto self = weak.lock();
    mainTableView->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<TableViewDelegate>(self));
    auto footer = View::make<MVSaveButtonView>(Rect(0, 0, screen.width, 350));
    footer->button->setTitle("发布");
    footer->button->addTarget(weak_from_this(), &RequirementMyRentViewController::saveButtonAction, ControlEventTouchUpInside);
    mainTableView->setTableFooterView(footer);
    view()->addSubview(mainTableView);

    center.addObserver(this, kChangeRentHeaderImageNotification, [weak](const Notification&) {
        if (auto self = weak.lock()) self->changeHeadImage();
    });
}

// Starts the request over with the values the untouched form already shows. Price, description and
// "rentalrange" have no default and appear only once the user has entered or chosen them.
void RequirementMyRentViewController::buildSaveDic() {
    auto session = UserPersonalInfo::instance();
    saveDic = Json::object();
    saveDic["skill"] = "可以租";
    // Minutes since midnight as decimal text: 600 / 60 is 10:00 and 1320 / 60 is 22:00, the same
    // window as the "10:00-22:00" first shown in the row. Change the two together.
    saveDic["starttime"] = "600";
    saveDic["endtime"] = "1320";
    // Values the session lacks leave their key out of the dictionary instead of adding an empty
    // one.
    if (const auto phone = sessionPhone(*session)) saveDic["phone"] = *phone;
    if (session->wechartAccount) saveDic["wechat"] = *session->wechartAccount;
    if (!rentout::isBlankString(session->personalimages)) saveDic["personalimages"] = *session->personalimages;
}

// --- The table ---

int RequirementMyRentViewController::numberOfSections(TableView&) { return int(labelArray.size()); }

// A section outside the layout has no rows. The negative case is tested before the cast to an
// unsigned index.
int RequirementMyRentViewController::numberOfRows(TableView&, int section) {
    if (section < 0 || std::size_t(section) >= labelArray.size()) return 0;
    return int(labelArray[std::size_t(section)].size());
}

// Cells are recycled between rows, so each branch sets everything that differs from row to row and
// takes it from the controller's fields, never from the cell's former content. An index outside
// the layout throws from `at` instead of reading past the arrays.
std::shared_ptr<TableViewCell> RequirementMyRentViewController::cellForRow(TableView& tableView, IndexPath indexPath) {
    const auto section = std::size_t(indexPath.section), row = std::size_t(indexPath.row);
    const std::string& title = labelArray.at(section).at(row);
    const std::string& value = placeholderArray.at(section).at(row);
    const double W = formScreen().width;
    auto self = std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
    std::shared_ptr<TableViewCell> cell;
    if (indexPath == kImageRow) {
        auto image = std::static_pointer_cast<RequirementRentHeadImgCell>(
            tableView.dequeueReusableCell(RequirementRentHeadImgCell::reuseIdentifier, indexPath));
        // The variant holds either the address of a stored picture, which the cell has to load, or
        // the picture just picked, which it can draw at once.
        if (const auto* url = std::get_if<std::string>(&headImage)) {
            image->setUrl(*url);
        } else {
            image->setHead(std::get<ImageRef>(headImage));
        }
        image->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        cell = image;
    } else if (indexPath == kTagsRow || indexPath == kWindowRow) {
        auto choice = std::static_pointer_cast<RequirementSkillPublishCell>(
            tableView.dequeueReusableCell(RequirementSkillPublishCell::reuseIdentifier, indexPath));
        choice->label->setText(title);
        choice->firstLabel->setText(value);
        choice->setAccessoryType(TableViewCellAccessory::DisclosureIndicator);
        // The last row of a section gets a separator across the full width; the others are inset
        // by 10 on both sides. On a width of 414 that is 0 to 414 against 10 to 404.
        choice->line->setFrame(indexPath == kWindowRow ? Rect(0, 47.5, W, 0.5) : Rect(10, 47.5, W - 20, 0.5));
        cell = choice;
    } else if (section == 3) {
        auto text = std::static_pointer_cast<RequirementSkillPublishTextviewCell>(
            tableView.dequeueReusableCell(RequirementSkillPublishTextviewCell::reuseIdentifier, indexPath));
        text->label->setText(title);
        text->textView->setPlaceholder(value);
        // The description comes back from `askText_`, so scrolling the row away or reloading it
        // does not lose what was typed.
        text->textView->setText(askText_);
        text->textView->setDelegate(std::weak_ptr<TextViewDelegate>(self));
        cell = text;
    } else {
        auto field = std::static_pointer_cast<RequirementSkillPublishTextfieldCell>(
            tableView.dequeueReusableCell(RequirementSkillPublishTextfieldCell::reuseIdentifier, indexPath));
        using Field = RequirementSkillPublishTextfieldCell::Field;
        if (indexPath == kPriceRow) {
            // Shows the text as typed. saveDic["price"] holds the amount converted to fen and
            // would show the user a different number.
            field->fill(Field::Price, title, value, priceText_, std::weak_ptr<TextFieldDelegate>(self), indexPath);
        } else {
            field->fill(indexPath == kPhoneRow ? Field::Phone : Field::WeChat, title, value, textArray.at(row),
                        std::weak_ptr<TextFieldDelegate>(self), indexPath);
        }
        // Set for every field because the price, phone and WeChat rows share one reuse identifier;
        // without it a recycled phone cell would carry its blue into another row.
        field->textField->setTextColor(indexPath == kPhoneRow ? Color::rgb(126, 206, 244) : Color::rgb(100, 100, 100));
        field->line->setFrame(indexPath == kWeChatRow ? Rect(0, 47.5, W, 0.5) : Rect(10, 47.5, W - 20, 0.5));
        cell = field;
    }
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    return cell;
}

// These heights have to fit the frames in RequirementRentCells.cpp. The image sits 15 below the
// top, so side + 30 leaves 15 under it; the text view ends at 58 + 120 = 178, leaving 10 of the
// 188; and the separator of an ordinary row fills 47.5 to 48.
double RequirementMyRentViewController::heightForRow(TableView&, IndexPath indexPath) {
    if (indexPath.section == 0) return RequirementRentHeadImgCell::side() + 30;
    if (indexPath.section == 3) return 188;
    return 48;
}

double RequirementMyRentViewController::heightForHeader(TableView&, int) { return 10; }

ViewRef RequirementMyRentViewController::viewForHeader(TableView&, int) {
    auto band = View::make(Rect(0, 0, formScreen().width, 10));
    band->setBackgroundColor(Color::rgb(245, 245, 245));
    return band;
}

// The price, phone, WeChat and description rows are left out because their own text controls take
// the touch.
void RequirementMyRentViewController::didSelectRow(TableView&, IndexPath indexPath) {
    if (indexPath == kImageRow) {
        showImageSourceSheet();
    } else if (indexPath == kTagsRow) {
        openTagChooser();
    } else if (indexPath == kWindowRow) {
        showView();
    }
}

void RequirementMyRentViewController::pushWithBackItem(const ViewControllerRef& screen) {
    navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("返回"));
    auto* navigation = navigationController();
    if (!navigation) return;
    navigation->navigationBar().setBackgroundColor(Color::whiteColor());
    navigation->pushViewController(screen, true);
}

void RequirementMyRentViewController::toast(const std::string& text) { Toast::show(*view(), text, kFormToastSeconds); }

// --- The skill tags ---

void RequirementMyRentViewController::openTagChooser() {
    // The chooser receives the last standard and custom tags, so reopening it continues from the
    // earlier choice. Its answer arrives through the block, possibly long after this method has
    // returned.
    auto chooser = std::make_shared<RequirementSkillController>();
    chooser->isPublish = true;
    chooser->selectLabelArray = selectLabelArray;
    chooser->skillLabelArray = specialLabelArray;
    std::weak_ptr<RequirementMyRentViewController> weak =
        std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
    std::weak_ptr<TableViewCell> row;
    // The cell is remembered weakly, since it may be recycled or destroyed while the chooser is
    // open. With no cell for the row the pointer stays empty, and applyTagChoice relies on the
    // reload alone.
    if (auto* cell = mainTableView->cellForRow(kTagsRow)) {
        row = std::static_pointer_cast<TableViewCell>(cell->sharedFromThis());
    }
    chooser->selectLabelArrayBlock = [weak, row](const LabelList& standard, const LabelList& custom) {
        if (auto self = weak.lock()) self->applyTagChoice(standard, custom, row);
    };
    chooser->setHidesBottomBarWhenPushed(true);
    pushWithBackItem(chooser);
}

// Keeps the raw lists for the next opening of the chooser and derives the row text and both
// request values from them through tagChoice, so the row and the request cannot drift apart.
void RequirementMyRentViewController::applyTagChoice(const LabelList& standard, const LabelList& custom,
                                                     const std::weak_ptr<TableViewCell>& row) {
    selectLabelArray = standard;
    specialLabelArray = custom;
    const TagChoice choice = tagChoice(standard, custom);
    if (auto cell = std::dynamic_pointer_cast<RequirementSkillPublishCell>(row.lock())) cell->firstLabel->setText(choice.rowText);
    // Must precede the reload below, which fetches the row text from this array again.
    placeholderArray[1][0] = choice.rowText;
    saveDic["skill"] = choice.skill;
    saveDic["rentalrange"] = choice.rentalrange;
    mainTableView->reloadRows({kTagsRow}, TableViewRowAnimation::None);
}

// --- The time window ---

void RequirementMyRentViewController::showView() {
    // Closes the keyboard and lets the field being edited store its value before the card covers
    // the form.
    view()->endEditing(true);
    const Size screen = formScreen();
    // A new card is made for each opening, while the dimming view behind it is built once and
    // reused. The card's identity therefore marks one particular opening, which the completion
    // below depends on.
    timePickerView = View::make<MVTimePickerView>(Rect(50, screen.height / 2 - 134, screen.width - 100, 268),
                                                  MVTimePickerView::NameArray{rentout::halfHours(), rentout::halfHours()});
    timePickerView->setDelegate(std::weak_ptr<MVTimePickerViewDelegate>(
        std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this())));
    std::weak_ptr<RequirementMyRentViewController> weak =
        std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
    if (!menuView) {
        menuView = View::make(Rect(0, 0, screen.width, screen.height));
        menuView->setBackgroundColor(Color::black());
        menuView->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->touchUpAction();
        }));
    }
    Window* window = Application::shared().keyWindow();
    if (!window) return;
    // The dimming view starts out opaque, so it has to be made transparent before it joins the
    // window or it would flash black.
    menuView->setAlpha(0);
    window->addSubview(menuView);
    auto card = timePickerView;
    View::animate(
        kFadeSeconds, [menu = menuView] { menu->setAlpha(0.7); },
        [weak, card](bool) {
            // The card is added only after the fade, and a tap on the dimming view may have closed
            // everything in between. dismissPickerView clears `timePickerView`, so the comparison
            // fails and the late card is not put on a window where nothing would remove it. A
            // second opening fails the comparison as well, because it has its own card.
            auto self = weak.lock();
            Window* key = Application::shared().keyWindow();
            if (!self || !key || self->timePickerView != card || !self->menuView->superview()) return;
            key->addSubview(card);
        });
}

// The local pointers keep both views alive for the animation block although the member is reset
// right after. Resetting it also tells a fade-in still running in showView not to add its card.
// The dimming view stays in `menuView` for the next opening.
void RequirementMyRentViewController::dismissPickerView() {
    auto menu = menuView;
    auto card = timePickerView;
    View::animate(kFadeSeconds, [menu, card] {
        if (menu) {
            menu->setAlpha(0);
            menu->removeFromSuperview();
        }
        if (card) card->removeFromSuperview();
    });
    timePickerView.reset();
}

void RequirementMyRentViewController::touchUpAction() { dismissPickerView(); }

void RequirementMyRentViewController::transformConfirmAction(const std::string& text) {
    placeholderArray[1][2] = text;
    dismissPickerView();
    // Both bounds are replaced together or not at all, as decimal text like the defaults in
    // buildSaveDic.
    if (const auto window = rentout::parseWindow(text)) {
        saveDic["starttime"] = std::to_string(window->start);
        saveDic["endtime"] = std::to_string(window->end);
    }
    mainTableView->reloadRows({kWindowRow}, TableViewRowAnimation::None);
}

void RequirementMyRentViewController::transformCancelAction() { dismissPickerView(); }

// --- Typing ---

void RequirementMyRentViewController::beganEditing() {
    // The recognizer is created at the first edit and attached only while something is being
    // edited, so at other times it cannot compete with taps on the rows.
    if (!tap) {
        std::weak_ptr<RequirementMyRentViewController> weak =
            std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
        tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
            if (auto self = weak.lock()) self->doTapAction();
        });
    }
    // Removing it first keeps it attached once when the focus moves straight from one field to the
    // next.
    view()->removeGestureRecognizer(tap.get());
    view()->addGestureRecognizer(tap);
}

void RequirementMyRentViewController::endedEditing() {
    if (tap) view()->removeGestureRecognizer(tap.get());
}

void RequirementMyRentViewController::doTapAction() { view()->endEditing(true); }

void RequirementMyRentViewController::textFieldDidBeginEditing(TextField&) { beganEditing(); }

// Stores each value twice: the display copy feeds cellForRow when the row is rebuilt, and the
// `saveDic` entry is what gets published. Updating only one would make the form show something
// other than what it sends.
void RequirementMyRentViewController::textFieldDidEndEditing(TextField& field) {
    endedEditing();
    switch (field.tag()) {
        case kPriceTag:
            priceText_ = field.text();
            saveDic["price"] = rentout::priceFenText(field.text());
            break;
        case kPhoneTag:
            saveDic["phone"] = field.text();
            textArray[0] = field.text();
            break;
        case kWeChatTag:
            saveDic["wechat"] = field.text();
            textArray[1] = field.text();
            break;
        default:
            break;
    }
}

bool RequirementMyRentViewController::textFieldShouldReturn(TextField& field) {
    // Giving up focus ends the editing, and that is what stores the text, through
    // textFieldDidEndEditing.
    field.resignFirstResponder();
    return true;
}

void RequirementMyRentViewController::textViewDidBeginEditing(TextView&) { beganEditing(); }

void RequirementMyRentViewController::textViewDidEndEditing(TextView& textView) {
    endedEditing();
    askText_ = textView.text();
    saveDic["ask"] = textView.text();
}

// Compares the space below the edited control with the keyboard height `k` and scrolls only if it
// is too small. Example for a screen 736 high, where the table is 623: a field with y = 500 has a
// = 123, less than k = 271, so from offset 0 the table moves to 500 + 271 - 672 = 99. The field's
// y is then 401, exactly 271 above 672.
void RequirementMyRentViewController::keyboardWillShow(const Notification& notification) {
    const double k = keyboardFrame(notification.userInfo, KeyboardFrameEndUserInfoKey).height();
    // Recorded before the early returns, because keyboardWillHide scrolls back to this point even
    // when nothing was lifted.
    lastPoint = mainTableView->contentOffset();
    auto* responder = dynamic_cast<View*>(Responder::firstResponder());
    // The notification also arrives for keyboards raised by other screens; only a control inside
    // this table may move it.
    if (!responder || !responder->isDescendantOf(mainTableView.get())) return;
    // The lower edge of the control plus a gap of 10, in the coordinates of the controller's view.
    const double y = responder->convertPointTo(Point{0, responder->bounds().height() + 10}, view().get()).y;
    const double a = mainTableView->frame().height() - y;
    const double screenHeight = formScreen().height;
    const Point offset = mainTableView->contentOffset();
    std::optional<double> lifted;
    if (dynamic_cast<TextField*>(responder)) {
        if (k > a) lifted = offset.y + y + k - (screenHeight - 64);
    } else if (dynamic_cast<TextView*>(responder)) {
        // A text view is lifted 110 further, and the same 110 is in the test. With the numbers
        // above the offset becomes 209 instead of 99.
        if (a < k + 110) lifted = offset.y + y + k - (screenHeight - 64) + 110;
    }
    if (!lifted) return;
    auto table = mainTableView;
    View::animate(kLiftSeconds, [table, to = *lifted] { table->setContentOffset(Point{0, to}); });
}

void RequirementMyRentViewController::keyboardWillHide(const Notification&) {
    auto table = mainTableView;
    View::animate(kLiftSeconds, [table, to = lastPoint] { table->setContentOffset(to); });
}

// --- The personal image ---

void RequirementMyRentViewController::showImageSourceSheet() {
    std::weak_ptr<RequirementMyRentViewController> weak =
        std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
    // The sheet is built once and presented again on later taps. Its actions hold the form weakly,
    // because the form owns the sheet and the sheet owns the actions.
    if (!alertController) {
        alertController = std::make_shared<AlertController>("请选择图片来源", "", AlertControllerStyle::ActionSheet);
        alertController->addAction({"从手机相册选择", AlertActionStyle::Default, [weak](const AlertAction&) {
                                        if (auto self = weak.lock()) self->getMediaFromSource(ImagePickerSourceType::PhotoLibrary);
                                    }});
        alertController->addAction({"拍照", AlertActionStyle::Default, [weak](const AlertAction&) {
                                        if (auto self = weak.lock()) self->getMediaFromSource(ImagePickerSourceType::Camera);
                                    }});
        alertController->addAction({"取消", AlertActionStyle::Cancel, {}});
    }
    presentViewController(alertController, true);
}

void RequirementMyRentViewController::getMediaFromSource(ImagePickerSourceType source) {
    presentImagePicker(*this, source, std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this()));
}

void RequirementMyRentViewController::didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media) {
    // The cropped picture wins over the original. If the picker delivers neither, nothing is
    // uploaded and the picker just closes.
    const ImageRef image = media.editedImage ? media.editedImage : media.originalImage;
    if (image) getImageUrl(image);
    picker.dismissViewController(true);
}

void RequirementMyRentViewController::didCancel(ImagePickerController& picker) { picker.dismissViewController(true); }

// Uploads first and changes the form only after the server has returned an address. A failed
// upload therefore leaves both the shown picture and the one in `saveDic` as they were.
void RequirementMyRentViewController::getImageUrl(const ImageRef& image) {
    std::weak_ptr<RequirementMyRentViewController> weak =
        std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
    HTTPManager::create()->postImagesDataFromNetworkWithUrl(
        APIBaseURL() + "letoneself/updateLetphoto", Json{{"token", CommonRequestService::sessionToken()}}, {image},
        [weak, image](const std::optional<Json>& reply, const std::optional<HTTPManagerError>&) {
            auto self = weak.lock();
            if (!self || !reply) return;  // the poster showed its own failure
            // A reply without an error code counts as success here, so the check for "data"
            // further down is what stops an incomplete answer.
            const auto code = kv::integerAt(*reply, "errorCode").value_or(0);
            if (code != 0) {
                JRToast::showWithText(kv::textAt(*reply, "errormsg").value_or(""), 1.0);
                return;
            }
            const auto url = kv::textAt(*reply, "data");
            if (!url) {
                JRToast::showWithText("上传失败", 1.0);  // an answer without the picture's address
                return;
            }
            // The row shows the picture already in memory, while the request carries the address
            // the server gave it; no download is needed to display it.
            self->headImage = image;
            self->saveDic["personalimages"] = *url;
            self->mainTableView->reloadRows({kImageRow}, TableViewRowAnimation::None);
        });
}

// Makes the request follow the session: a picture there replaces the current entry, including one
// from an upload on this form, and a missing one removes the key so that an old address is not
// sent.
void RequirementMyRentViewController::setPersonalImagesFromSession() {
    auto session = UserPersonalInfo::instance();
    if (session->personalimages) {
        saveDic["personalimages"] = *session->personalimages;
    } else {
        saveDic.erase("personalimages");
    }
}

void RequirementMyRentViewController::changeHeadImage() {
    auto session = UserPersonalInfo::instance();
    if (session->personalimages) {
        headImage = *session->personalimages;
        // The method is public and may run before viewDidLoad has created the table; the new image
        // is then picked up when the table is first filled.
        if (mainTableView) mainTableView->reloadRows({kImageRow}, TableViewRowAnimation::None);
    }
    setPersonalImagesFromSession();
}

// --- Publishing ---

void RequirementMyRentViewController::saveButtonAction() {
    // Has to come first: ending the edit runs the DidEndEditing handlers, which write the last
    // typed text into `saveDic`. Without it, a price still being typed would be missing from the
    // checks and the request.
    view()->endEditing(true);
    auto session = UserPersonalInfo::instance();
    std::weak_ptr<RequirementMyRentViewController> weak =
        std::static_pointer_cast<RequirementMyRentViewController>(shared_from_this());
    if (rentout::isBlankString(session->nickname)) {
        showTextHUD("请完善个人信息", kHUDSeconds);
        auto editor = std::make_shared<PersonalInfoViewController>();
        editor->setSettingSuccessBlock([weak] {
            if (auto self = weak.lock()) self->setPersonalImagesFromSession();
        });
        pushWithBackItem(editor);
        return;
    }
    // Set at every attempt instead of once in buildSaveDic, so the request carries the session's
    // token at the time of publishing.
    saveDic["token"] = CommonRequestService::sessionToken();
    if (const auto problem = rentout::publishProblem(saveDic)) {
        toast(*problem);
        return;
    }
    // Shown only after all checks have passed, since the early returns above have no step that
    // would take it down again.
    showWaitingIcon();
    CommonRequestService::create()->getCommonNetworkData(
        saveDic, "letoneself/letsave", [weak](const std::optional<Json>&, const StatusManager& status) {
            auto self = weak.lock();
            if (!self) return;
            // Comes before the status is examined, so success and failure both clear the waiting
            // icon.
            self->dismissWaitingIcon();
            if (status.networkStatus != 0) {
                self->toast(status.errDesc.value_or(""));
                return;
            }
            showTextHUD("发布成功", kHUDSeconds);
            if (auto* tabs = self->tabBarController()) tabs->setSelectedIndex(0);
            UserDefaults::standard().setString(std::string("1"), "isShowMe");
            NotificationCenter::defaultCenter().post(kRemindHomeViewReloadData);
        });
}

void RequirementMyRentViewController::doRightBarButtonItemAction() {
    auto records = std::make_shared<RequirementRentRecodeViewController>();
    records->setHidesBottomBarWhenPushed(true);
    pushWithBackItem(records);
}

}  // namespace muyou
