/*
 * Turns one skill post into a demand order and sends it. viewDidLoad copies the post into
 * s1ContentArray, the texts shown in section 0; the two cards and the map write their results back
 * through setRowValue, while phone_, wechat_ and ask_ take the typed text when editing ends.
 * publishDemand ends editing, checks these values and sends them along with the post's raw fields.
 * The cards and their dimming cover sit on the key window, not in the form's view, so the form has
 * to take them down itself. skillsModel must be set before the view loads, because the section 0
 * texts are built from it just once.
 */
#include "posts/publicDemandOrderViewController.h"

#include "net/NamedRequests.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationController.h"
#include "rentout/RentoutRules.h"
#include "ui/base/ColorUtil.h"
#include "ui/overlays/ProgressHUDAdd.h"
#include "posts/DemandOrderRules.h"
#include "posts/PostDates.h"
#include "posts/RequirementMapViewController.h"
#include "posts/SkillsDetailsModel.h"

namespace muyou {

using namespace platform;

namespace {

// The values double as indexes into s1titleArray and s1ContentArray and as row numbers of section
// 0, so all three must keep the same order. cellForRow also relies on the rows that open something
// being last, from kDateRow on.
enum DemandRow { kContentRow, kPriceRow, kSexRow, kAgeRow, kDateRow, kSpanRow, kAddressRow };

// These two texts also mark "nothing chosen yet": isCanPublish compares the row values with them,
// so a row must hold exactly this constant while it is unset.
constexpr const char* kNoDate = "请选择日期";
constexpr const char* kNoAddress = "点击选择地址";
constexpr double kCheckToastSeconds = 0.5;
constexpr double kWeekdayToastSeconds = 2.0;
constexpr double kSpanToastSeconds = 0.8;
constexpr double kSuccessSeconds = 1.0;
constexpr double kCoverSeconds = 0.3;
constexpr double kCoverAlpha = 0.7;

Size demandScreen() { return Screen::main().bounds().size; }

const Font kDemandFont = Font::system(16);

}  // namespace

// ---------------------------------------------------------------- rows

publicDemandTableViewCell::publicDemandTableViewCell(TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    // The frames are fixed here from the screen width. At a width of 375 the value runs from 100
    // to 340 and the arrow from 350 to 358, which leaves 10 points between them. The separator at
    // 47.5, half a point high, ends exactly at the row height of 48 from heightForRow.
    const double W = demandScreen().width;
    titleLabel = View::make<Label>(Rect(10, 14, 80, 20));
    titleLabel->setFont(kDemandFont);
    titleLabel->setTextColor(hexColor("#333333"));
    contentView().addSubview(titleLabel);
    contentLabel = View::make<Label>(Rect(100, 14, W - 135, 20));
    contentLabel->setFont(kDemandFont);
    contentLabel->setTextColor(Color::rgb(100, 100, 100));
    contentView().addSubview(contentLabel);
    arrowImgView = View::make<ImageView>(Rect(W - 25, 17, 8, 14));
    arrowImgView->setImage(Image::named("arrow_right"));
    arrowImgView->setContentMode(ContentMode::ScaleAspectFit);
    contentView().addSubview(arrowImgView);
    auto line = View::make(Rect(10, 47.5, W - 10, 0.5));
    line->setBackgroundColor(hexColor("#d2d2d2"));
    contentView().addSubview(line);
}

publicDemandSecondTableViewCell::publicDemandSecondTableViewCell(TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const double W = demandScreen().width;
    cellTitleLLabel = View::make<Label>(Rect(10, 14, 80, 20));
    cellTitleLLabel->setFont(kDemandFont);
    cellTitleLLabel->setTextColor(hexColor("#333333"));
    contentView().addSubview(cellTitleLLabel);
    // Centred in the 48-point row: 9 above, 30 for the field, 9 below. With no arrow to make room
    // for, the field reaches to 10 points from the right edge.
    contentTextField = View::make<TextField>(Rect(100, 9, W - 110, 30));
    contentTextField->setFont(kDemandFont);
    contentTextField->setTextColor(Color::rgb(100, 100, 100));
    contentView().addSubview(contentTextField);
    auto line = View::make(Rect(10, 47.5, W - 10, 0.5));
    line->setBackgroundColor(hexColor("#d2d2d2"));
    contentView().addSubview(line);
}

publicDemandThirdTableViewCell::publicDemandThirdTableViewCell(TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const double W = demandScreen().width;
    // 5 + 115 + 5 fills the 125 points heightForRow gives section 2; change the two together.
    contentTextView = View::make<PlaceholderTextView>(Rect(10, 5, W - 20, 115));
    contentTextView->setPlaceholder("请输入具体内容");
    contentTextView->setFont(Font::system(14));
    contentView().addSubview(contentTextView);
}

// ---------------------------------------------------------------- the form

publicDemandOrderViewController::publicDemandOrderViewController() = default;

// The observers are registered under `this`, so they must go before the object does. The cover and
// the cards belong to the window's view tree and would stay on screen after the form if they were
// not removed here.
publicDemandOrderViewController::~publicDemandOrderViewController() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (backCover) backCover->removeFromSuperview();
    if (pickerView) pickerView->removeFromSuperview();
    if (datePickerView) datePickerView->removeFromSuperview();
}

// Builds the table at the first call and returns the same one afterwards. The form must already be
// owned by a shared_ptr, since shared_from_this is used, so this cannot be called from the
// constructor.
TableView& publicDemandOrderViewController::orderTableView() {
    if (orderTableView_) return *orderTableView_;
    const Size screen = demandScreen();
    auto self = std::static_pointer_cast<publicDemandOrderViewController>(shared_from_this());
    orderTableView_ = View::make<TableView>(Rect(0, 0, screen.width, screen.height), TableViewStyle::Plain);
    orderTableView_->setContentSize(screen);
    orderTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    orderTableView_->setBackgroundColor(hexColor("#f5f5f5"));
    orderTableView_->registerClass<publicDemandTableViewCell>(publicDemandTableViewCell::reuseIdentifier);
    orderTableView_->registerClass<publicDemandSecondTableViewCell>(publicDemandSecondTableViewCell::reuseIdentifier);
    orderTableView_->registerClass<publicDemandThirdTableViewCell>(publicDemandThirdTableViewCell::reuseIdentifier);
    // Weak references, because the form owns the table: strong ones in both directions would keep
    // the two alive forever.
    orderTableView_->setDataSource(std::weak_ptr<TableViewDataSource>(self));
    orderTableView_->setDelegate(std::weak_ptr<TableViewDelegate>(self));

    auto footer = View::make(Rect(0, 0, screen.width, 200));
    footer->setBackgroundColor(hexColor("#f5f5f5"));
    std::weak_ptr<publicDemandOrderViewController> weak = self;
    // A tap on the empty area around the button closes the keyboard, which also makes the fields
    // hand over their text.
    footer->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto form = weak.lock()) form->view()->endEditing(true);
    }));
    auto publish = View::make<Button>(Rect(30, 30, screen.width - 60, 40), ButtonType::Custom);
    publish->setTitle(std::string("发布"));
    publish->titleLabel().setFont(Font::system(16));
    publish->setTitleColor(hexColor("#ffffff"));
    publish->setBackgroundColor(hexColor("#6CC3F0"));
    publish->setCornerRadius(4);
    publish->addTarget(weak, &publicDemandOrderViewController::publishDemand, ControlEventTouchUpInside);
    footer->addSubview(publish);
    orderTableView_->setTableFooterView(footer);
    return *orderTableView_;
}

void publicDemandOrderViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    // The form starts under the navigation bar, so that its first row is not hidden behind it
    // (a phone insets a screen-filling table by the bar's height on its own).
    setEdgesForExtendedLayout(platform::RectEdgeNone);
    setTitle("发布需求订单");
    view()->setBackgroundColor(hexColor("#f5f5f5"));

    const SkillsDetailsModel empty;
    const SkillsDetailsModel& post = skillsModel ? *skillsModel : empty;
    // One value per DemandRow, in that order. A price of "50" shows as "50元/时", and a missing
    // price leaves the unit alone. The date starts unchosen even when the post names weekdays,
    // whereas a non-empty address of the post counts as already chosen.
    s1ContentArray = {post.rentalrange.value_or(""),
                      post.price.value_or("") + "元/时",
                      demandOrderSexText(post.gender),
                      post.age.value_or(""),
                      kNoDate,
                      post.timequantum.value_or(""),
                      post.address && !post.address->empty() ? *post.address : kNoAddress};

    Keyboard::install();
    // The notification centre keeps these closures, so they hold the form weakly; a strong
    // reference would prevent the destructor, the place where they are unregistered, from ever
    // running.
    std::weak_ptr<publicDemandOrderViewController> weak =
        std::static_pointer_cast<publicDemandOrderViewController>(shared_from_this());
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, KeyboardWillShowNotification, [weak](const Notification& n) {
        auto form = weak.lock();
        if (!form) return;
        // The duration falls back to 0.25 seconds when the notification carries no object or no
        // such key.
        const double duration = n.userInfo.is_object() ? n.userInfo.value(KeyboardAnimationDurationUserInfoKey, 0.25) : 0.25;
        form->keyboardWillShow(keyboardFrame(n.userInfo, KeyboardFrameEndUserInfoKey).height(), duration);
    });
    center.addObserver(this, KeyboardWillHideNotification, [weak](const Notification&) {
        if (auto form = weak.lock()) form->keyboardWillHide();
    });
    view()->addSubview(orderTableView().sharedFromThis());
}

void publicDemandOrderViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    // A row tap leaves an invisible cover on the window; nothing of this screen stays there
    // while another screen shows.
    if (backCover && !pickerView && !datePickerView) {
        backCover->removeFromSuperview();
        backCover.reset();
    }
}

int publicDemandOrderViewController::numberOfSections(TableView&) { return 3; }

int publicDemandOrderViewController::numberOfRows(TableView&, int section) {
    switch (section) {
        case 0: return int(s1titleArray.size());
        case 1: return int(s2titleArray.size());
        default: return 1;
    }
}

double publicDemandOrderViewController::heightForRow(TableView&, IndexPath indexPath) {
    // 48 and 125 match the fixed frames laid out in the cell constructors.
    return indexPath.section == 2 ? 125 : 48;
}

double publicDemandOrderViewController::heightForHeader(TableView&, int section) { return section == 0 ? 0 : 10; }

std::shared_ptr<View> publicDemandOrderViewController::viewForHeader(TableView&, int section) {
    if (section == 0) return nullptr;
    auto header = View::make(Rect(0, 0, demandScreen().width, 10));
    header->setBackgroundColor(hexColor("#f5f5f5"));
    return header;
}

std::shared_ptr<TableViewCell> publicDemandOrderViewController::cellForRow(TableView& table, IndexPath indexPath) {
    auto self = std::static_pointer_cast<publicDemandOrderViewController>(shared_from_this());
    const auto row = std::size_t(indexPath.row);
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<publicDemandTableViewCell>(
            table.dequeueReusableCell(publicDemandTableViewCell::reuseIdentifier, indexPath));
        cell->titleLabel->setText(s1titleArray[row]);
        cell->contentLabel->setText(s1ContentArray[row]);
        // True for the date, time span and address rows. Arrow and selection style are set in both
        // cases because a reused cell may come from a row of the other kind.
        const bool opens = indexPath.row >= kDateRow;
        cell->arrowImgView->setHidden(!opens);
        cell->setSelectionStyle(opens ? TableViewCellSelectionStyle::Default : TableViewCellSelectionStyle::None);
        return cell;
    }
    if (indexPath.section == 1) {
        auto cell = std::static_pointer_cast<publicDemandSecondTableViewCell>(
            table.dequeueReusableCell(publicDemandSecondTableViewCell::reuseIdentifier, indexPath));
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
        cell->cellTitleLLabel->setText(s2titleArray[row]);
        auto& field = *cell->contentTextField;
        field.setPlaceholder(s2ContentArray[row]);
        // The tag tells textFieldDidEndEditing which value the field edits: 0 is the phone, 1 the
        // WeChat account.
        field.setTag(int(row));
        field.setKeyboardType(row == 0 ? KeyboardType::NumberPad : KeyboardType::Default);
        // Filled from the stored values, so text typed earlier survives a reload or the reuse of
        // the cell.
        field.setText(row == 0 ? phone_ : wechat_);
        field.setDelegate(std::weak_ptr<TextFieldDelegate>(self));
        return cell;
    }
    auto cell = std::static_pointer_cast<publicDemandThirdTableViewCell>(
        table.dequeueReusableCell(publicDemandThirdTableViewCell::reuseIdentifier, indexPath));
    cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    // The post's text is taken over just once, when this row is first built. From then on ask_
    // holds the user's version, even an emptied one, and a rebuilt cell must not overwrite it.
    if (!askShown_) {
        ask_ = skillsModel ? skillsModel->ask.value_or("") : std::string();
        askShown_ = true;
    }
    cell->contentTextView->setText(ask_);
    cell->contentTextView->setDelegate(std::weak_ptr<TextViewDelegate>(self));
    return cell;
}

void publicDemandOrderViewController::didSelectRow(TableView& table, IndexPath indexPath) {
    table.deselectRow(indexPath, true);
    // Ends editing before a card comes up, so the keyboard is down and the typed text is stored.
    view()->endEditing(true);
    // At most one card and one cover: the previous ones go first.
    if (backCover) backCover->removeFromSuperview();
    if (pickerView) pickerView->removeFromSuperview();
    if (datePickerView) datePickerView->removeFromSuperview();
    pickerView.reset();
    datePickerView.reset();
    Window* key = Application::shared().keyWindow();
    if (!key) return;
    // Kept weakly for showMenuView, which adds the card to this window only after the cover has
    // faded in.
    window = std::static_pointer_cast<Window>(key->sharedFromThis());
    backCover = View::make(key->bounds());
    backCover->setBackgroundColor(Color::black());
    // Starts fully transparent; only showMenuView brings it up to kCoverAlpha, so rows without a
    // card never dim the screen.
    backCover->setAlpha(0);
    std::weak_ptr<publicDemandOrderViewController> weak =
        std::static_pointer_cast<publicDemandOrderViewController>(shared_from_this());
    backCover->addGestureRecognizer(std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer&) {
        if (auto form = weak.lock()) form->doTapAction();
    }));
    key->addSubview(backCover);
    if (indexPath.section != 0) return;

    const Size screen = demandScreen();
    switch (indexPath.row) {
        case kDateRow: {
            // Centred on the screen: half of the 240 height is taken off the middle, and 20 points
            // stay free at each side. On a screen 667 high the card starts at 213.5.
            datePickerView = View::make<YCJDatePickerView>(Rect(20, screen.height / 2 - 120, screen.width - 40, 240));
            datePickerView->setDelegate(std::weak_ptr<YCJDatePickerViewDelegate>(weak.lock()));
            tableViewRowIndex = indexPath.row;
            showMenuView(datePickerView);
            break;
        }
        case kSpanRow: {
            const auto& hours = rentout::halfHours();
            // Both wheels get the same list of half hours, start and end; nothing stops an end
            // before the start here, so transformConfirmAction checks the order afterwards.
            pickerView = View::make<MVCustomPickerView>(Rect(50, screen.height / 2 - 105, screen.width - 100, 210),
                                                        MVCustomPickerView::NameArray{hours, hours});
            pickerView->setJoiningText("~");
            pickerView->setDelegate(std::weak_ptr<MVCustomPickerViewDelegate>(weak.lock()));
            tableViewRowIndex = indexPath.row;
            showMenuView(pickerView);
            break;
        }
        case kAddressRow: {
            auto map = std::make_shared<RequirementMapViewController>();
            // The map may outlive this form, hence the weak capture. The address reaches the row
            // through setRowValue, which also replaces kNoAddress and so satisfies the address
            // check.
            map->mapBlock = [weak](const std::string& address) {
                if (auto form = weak.lock()) form->setRowValue(kAddressRow, address);
            };
            if (auto* navigation = navigationController()) navigation->pushViewController(map, true);
            break;
        }
        default: break;
    }
}

// Fades the cover in first and adds the card when that has finished. The card must already be
// stored in pickerView or datePickerView, because this method holds it only weakly.
void publicDemandOrderViewController::showMenuView(const std::shared_ptr<View>& card) {
    auto cover = backCover;
    std::weak_ptr<Window> host = window;
    // Until the card joins the window, the form's member is what keeps it alive. When doTapAction
    // resets that member during the fade, this reference expires and the completion adds nothing.
    std::weak_ptr<View> weakCard = card;
    View::animate(
        kCoverSeconds, [cover] { cover->setAlpha(kCoverAlpha); },
        [host, weakCard](bool) {
            auto key = host.lock();
            auto shown = weakCard.lock();
            // A card closed while the cover faded in stays closed.
            if (key && shown && !shown->superview()) key->addSubview(shown);
        });
}

// The common way out for a tap on the cover and for confirm and cancel of both cards. The card
// goes at once, the cover fades out behind it.
void publicDemandOrderViewController::doTapAction() {
    auto cover = backCover;
    if (pickerView) pickerView->removeFromSuperview();
    if (datePickerView) datePickerView->removeFromSuperview();
    pickerView.reset();
    datePickerView.reset();
    if (!cover) return;
    std::weak_ptr<publicDemandOrderViewController> weak =
        std::static_pointer_cast<publicDemandOrderViewController>(shared_from_this());
    View::animate(
        kCoverSeconds, [cover] { cover->setAlpha(0); },
        [cover, weak](bool) {
            cover->removeFromSuperview();
            // A row tapped during the fade has already stored a new cover in backCover; the
            // comparison keeps this completion from dropping that one.
            if (auto form = weak.lock(); form && form->backCover == cover) form->backCover.reset();
        });
}

// The single path by which a choice reaches the screen and the order. It needs the array filled by
// viewDidLoad, since the row is used as an index unchecked.
void publicDemandOrderViewController::setRowValue(int row, std::string value) {
    s1ContentArray[std::size_t(row)] = std::move(value);
    if (orderTableView_) orderTableView_->reloadRows({IndexPath{0, row}}, TableViewRowAnimation::None);
}

// Accepts a date only if its weekday name occurs in the post's datetime text. A date without a
// weekday name, or a post without that text, is refused. A refusal leaves the row and datetime
// with the earlier choice, and the card closes either way.
void publicDemandOrderViewController::transformDatePickerConfirmAction(const std::string& date) {
    const auto weekday = postdates::weekdayName(date);
    const std::string days = skillsModel ? skillsModel->datetime.value_or("") : std::string();
    if (!weekday || days.find(*weekday) == std::string::npos) {
        toast("请选择与对方档期相对应的日期", kWeekdayToastSeconds);
    } else {
        // The request needs the bare date, while the row shows it with the weekday, so the two are
        // stored separately.
        datetime = date;
        setRowValue(kDateRow, date + " " + *weekday);
    }
    doTapAction();
}

void publicDemandOrderViewController::transformDatePickerCancelAction() { doTapAction(); }

// The text holds both wheels joined by "~". A span in the wrong order leaves the row as it was;
// the card closes in both cases.
void publicDemandOrderViewController::transformConfirmAction(const std::string& text) {
    if (isOrderedTimeSpan(text)) {
        setRowValue(kSpanRow, text);
    } else {
        toast("开始时间不得晚于结束时间", kSpanToastSeconds);
    }
    doTapAction();
}

void publicDemandOrderViewController::transformCancelAction() { doTapAction(); }

bool publicDemandOrderViewController::textFieldShouldReturn(TextField& field) {
    field.resignFirstResponder();
    return true;
}

void publicDemandOrderViewController::textFieldDidEndEditing(TextField& field) {
    (field.tag() == 0 ? phone_ : wechat_) = field.text();
}

void publicDemandOrderViewController::textViewDidEndEditing(TextView& textView) {
    ask_ = textView.text();
    askShown_ = true;
}

// A choice counts as made when its row no longer holds the placeholder constant. Typed values are
// read from the members, so editing must have ended before the call, as publishDemand sees to.
std::optional<std::string> publicDemandOrderViewController::isCanPublish() {
    const auto problem = demandOrderProblem({.dateChosen = s1ContentArray[kDateRow] != kNoDate,
                                             .addressChosen = s1ContentArray[kAddressRow] != kNoAddress,
                                             .phone = phone_,
                                             .wechat = wechat_,
                                             .ask = ask_});
    canPublish = !problem;
    return problem;
}

void publicDemandOrderViewController::publishDemand() {
    if (publishing_) return;  // one request at a time
    // The field or text view in hand hands over its text first.
    view()->endEditing(true);
    if (const auto problem = isCanPublish()) {
        toast(*problem, kCheckToastSeconds);
        return;
    }
    const SkillsDetailsModel empty;
    const SkillsDetailsModel& post = skillsModel ? *skillsModel : empty;
    const std::string span = s1ContentArray[kSpanRow];
    publishing_ = true;
    std::weak_ptr<publicDemandOrderViewController> weak =
        std::static_pointer_cast<publicDemandOrderViewController>(shared_from_this());
    // Price, sex and age go out as the post holds them, not as the rows show them: "50" rather
    // than "50元/时". The date and the span are each passed twice, for two separate parameters.
    NamedRequests().publishDemandOrSkillWithToken(
        UserPersonalInfo::instance()->token, post.price, datetime, span, phone_, wechat_, post.rentalrange, "7",
        post.gender, post.age, post.obtype, ask_, "0", s1ContentArray[kAddressRow], post.userId, post._id, datetime,
        span, [weak](const std::optional<Json>&, const StatusManager& status) {
            auto form = weak.lock();
            if (!form) return;
            // A non-zero status is a failure. Only here is publishing_ cleared, so the user can
            // try again; after success it stays set, and a tap while the screen is being popped
            // sends no second order.
            if (status.networkStatus != 0) {
                form->publishing_ = false;
                const auto text = status.errDesc.value_or("");
                form->toast(text == "token错误" ? "请重新登录" : text, kCheckToastSeconds);
                return;
            }
            if (auto hud = Add::showSuccess("发布成功", nullptr)) hud->hide(true, kSuccessSeconds);
            if (auto* navigation = form->navigationController()) navigation->popViewController(true);
        });
}

void publicDemandOrderViewController::keyboardWillShow(double height, double duration) {
    // Moves the table up once per appearance of the keyboard. The move is relative to the current
    // centre, so a second show notification without a hide between would otherwise lift it twice:
    // with a height of 216, by 432.
    if (aaa != 0 || !orderTableView_) return;
    aaa = 1;
    auto table = orderTableView_;
    View::animate(duration, [table, height] {
        const Point centre = table->center();
        table->setCenter(Point{centre.x, centre.y - height});
    });
}

void publicDemandOrderViewController::keyboardWillHide() {
    aaa = 0;
    // Goes back to the frame orderTableView built instead of adding the height again, so the
    // result is right whatever the shift was.
    if (orderTableView_) orderTableView_->setFrame(Rect(Point{0, 0}, demandScreen()));
}

void publicDemandOrderViewController::toast(const std::string& text, double seconds) {
    // Failure replies may carry no text; then no empty bubble appears.
    if (text.empty()) return;
    Toast::show(*view(), text, seconds, ToastPosition::Center);
}

}  // namespace muyou
