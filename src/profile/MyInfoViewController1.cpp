/*
 * Shows the profile form as a table whose rows are drawn from the form object, and feeds typing,
 * cards, the city list and the date wheel back into that object. Each confirmed choice changes the
 * form first and then reloads its row, so a cell is never the source of a value. Saving checks the
 * form, sends it and, on success, writes it into the shared session and leaves the screen. The
 * personal image goes its own way: it uploads as soon as it is picked and does not wait for the
 * save. Network replies, keyboard notices and control actions hold the screen weakly, so they may
 * arrive after it is gone.
 */
#include "profile/MyInfoViewController1.h"

#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/NamedRequests.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/pickers/DatePicker.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/Font.h"
#include "profile/MyInfoCells.h"
#include "profile/PreViewViewController.h"
#include "profile/TemporaryImageFile.h"
#include "ui/base/ColorUtil.h"
#include "ui/forms/ViewFactory.h"
#include "ui/overlays/CardPresenter.h"
#include "ui/photos/ImageSourcePicker.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

// The cells place their bottom line at 47.5 and centre their contents on 24, so this height must
// change together with their frames.
constexpr double kFormRowHeight = 48;
constexpr double kPersonalImageToastSeconds = 0.5;
constexpr double kSexLockSeconds = 1.0;
constexpr double kSaveResultSeconds = 1.0;
// Marks the signature field, the one whose editing starts the watch on the keyboard.
constexpr int kSignatureTag = 100;

// These four texts also identify the fields: formTextOf compares them to find which value a field
// edits. They must stay distinct, and a field given another placeholder would no longer be stored.
constexpr const char* kWeChatPlaceholder = "请输入微信";
constexpr const char* kNicknamePlaceholder = "请输入昵称";
constexpr const char* kHeightPlaceholder = "请输入身高";
constexpr const char* kSignaturePlaceholder = "请填写签名";

Size olderFormScreen() { return Screen::main().bounds().size; }

// Where the form's table stands: under the 64-point bars, not the whole screen high.
Rect olderFormTableFrame() {
    // Also the resting place changeframeHide returns the table to, so both uses must agree.
    const Size screen = olderFormScreen();
    return Rect(0, 0, screen.width, screen.height - 64);
}

// The wheel's day as the birth-date card keeps it.
std::string birthDateText(WallTime date) { return DateFormatter("yyyy年MM月dd日", "en_US_POSIX").string(date); }

}  // namespace

// Takes the keyboard observers off and closes open cards without animation, since the object their
// callbacks serve is going away.
MyInfoViewController1::~MyInfoViewController1() {
    NotificationCenter::defaultCenter().removeObserver(this);
    if (menuView_) menuView_->dismiss(false);
    if (vocationMenuView_) vocationMenuView_->dismiss(false);
}

// Needs the screen to be owned by a shared_ptr already, so it cannot be used in the constructor or
// the destructor.
std::shared_ptr<MyInfoViewController1> MyInfoViewController1::self() {
    return std::static_pointer_cast<MyInfoViewController1>(shared_from_this());
}

void MyInfoViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    navigationItem().setTitle("我的信息");
    if (auto* navigation = navigationController()) {
        navigation->setNavigationBarHidden(false, false);
        navigation->navigationBar().setTranslucent(true);
    }
    const std::weak_ptr<MyInfoViewController1> weak = self();
    auto preview = BarButtonItem::withTitle("预览", BarButtonItemStyle::Done);
    // A strong capture would form a cycle: the screen owns its navigation item, which owns the
    // button, which owns this action.
    preview->setAction([weak](BarButtonItem&) {
        if (auto screen = weak.lock()) screen->reviewBarButton();
    });
    navigationItem().setRightBarButtonItem(preview);
    setEdgesForExtendedLayout(RectEdgeNone);
    // The values come before the table, because the table's data source reads labelArray and the
    // form.
    loadData();
    creatMainTableView();
}

// --- The values ---

void MyInfoViewController1::loadData() {
    // The position here is the row's identity: cellForRow, didSelectRow and the reloadRow calls
    // name rows by these section and row numbers, so moving a title means changing them as well.
    // The empty title stands for the signature field, which shows no title.
    labelArray = {{"手机", "微信"}, {"昵称", "个人形象图", "年龄", "星座", "性别"}, {"身高", "行业", "城市"}, {"签名", ""}};
    auto session = UserPersonalInfo::instance();
    std::optional<std::string> industry, city;
    if (session->vocation) {
        // The name is looked up in the listed file first. When the id is not found there, the row
        // starts empty and loadVocationData fills it when its list arrives.
        industry = ReferenceLists::listedName(ReferenceLists::kVocationFile, *session->vocation);
        if (!industry) loadVocationData();
    }
    if (session->area) {
        // Works as for the industry: an id without a listed name leaves the row empty until
        // loadCityData answers.
        city = ReferenceLists::listedName(ReferenceLists::kCityFile, *session->area);
        if (!city) loadCityData();
    }
    form = MyInfoForm1::fromSession(*session, industry.value_or(""), city.value_or(""));
}

void MyInfoViewController1::loadVocationData() {
    const std::weak_ptr<MyInfoViewController1> weak = self();
    ReferenceLists::loadVocationData([weak](const Json& groups) {
        auto screen = weak.lock();
        if (!screen) return;
        // The id is read from the session again when the list arrives, not when it was requested.
        // An id missing from the list leaves the row's text alone.
        const auto id = UserPersonalInfo::instance()->vocation;
        if (auto name = id ? ReferenceLists::industryNameIn(groups, *id) : std::nullopt) screen->form.industry = *name;
        // The table is tested because a list may arrive before creatMainTableView has run.
        if (screen->mainTableView_) screen->mainTableView_->reloadData();
    });
}

void MyInfoViewController1::loadCityData() {
    const std::weak_ptr<MyInfoViewController1> weak = self();
    ReferenceLists::loadCityData([weak](const Json& cities) {
        auto screen = weak.lock();
        if (!screen) return;
        // As with the industry, the session's current id decides, and an id that is not found
        // keeps the row's text.
        const auto id = UserPersonalInfo::instance()->area;
        if (auto name = id ? ReferenceLists::cityNameIn(cities, *id) : std::nullopt) screen->form.city = *name;
        if (screen->mainTableView_) screen->mainTableView_->reloadData();
    });
}

// --- The form ---

void MyInfoViewController1::creatMainTableView() {
    const Size screen = olderFormScreen();
    mainTableView_ = View::make<TableView>(olderFormTableFrame(), TableViewStyle::Plain);
    mainTableView_->setBackgroundColor(Color::whiteColor());
    mainTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView_->registerClass<MyInfoViewCell>(MyInfoViewCell::reuseIdentifier);
    mainTableView_->registerClass<MyInfoTwoLabelViewCell>(MyInfoTwoLabelViewCell::reuseIdentifier);
    mainTableView_->registerClass<MyInfoTextFieldCell>(MyInfoTextFieldCell::reuseIdentifier);
    auto me = self();
    // The screen owns the table, so the table gets weak references back; strong ones would keep
    // both alive.
    mainTableView_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
    mainTableView_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
    // The save button sits in the table's footer and therefore scrolls with the rows. It takes 20
    // to 64 of the footer's 200 points, leaving blank space under it.
    auto footer = View::make<View>(Rect(0, 0, screen.width, 200));
    auto save = ViewFactory::styleButtonWithTitle("保存", Rect(15, 20, screen.width - 30, 44));
    save->addTarget(weak_from_this(), &MyInfoViewController1::saveChanges, ControlEventTouchUpInside);
    footer->addSubview(save);
    mainTableView_->setTableFooterView(footer);
    view()->addSubview(mainTableView_);
}

int MyInfoViewController1::numberOfSections(TableView&) { return int(labelArray.size()); }

int MyInfoViewController1::numberOfRows(TableView&, int section) {
    // A section outside labelArray has no rows. The others give 2, 5, 3 and 2.
    if (section < 0 || std::size_t(section) >= labelArray.size()) return 0;
    return int(labelArray[std::size_t(section)].size());
}

// Picks one of three cell classes by position: the signature field, a titled text field, or a
// title with a value label. Cells are reused, so whatever differs between rows of one class is set
// on each pass, including the empty or default case.
std::shared_ptr<TableViewCell> MyInfoViewController1::cellForRow(TableView& tableView, IndexPath indexPath) {
    const int s = indexPath.section, r = indexPath.row;
    const std::string& title = labelArray.at(std::size_t(s)).at(std::size_t(r));
    // The sex and city rows, each the last of its section, get the full-width line.
    const bool fullLine = (s == 1 && r == 4) || (s == 2 && r == 2);
    const bool highlights = (s == 1 && r == 0) || (s == 2 && r == 2);
    const auto me = self();

    if (s == 3 && r == 1) {
        auto cell = std::static_pointer_cast<MyInfoTextFieldCell>(
            tableView.dequeueReusableCell(MyInfoTextFieldCell::reuseIdentifier, indexPath));
        cell->textField->setPlaceholder(kSignaturePlaceholder);
        cell->textField->setText(form.signature);
        cell->textField->setTag(kSignatureTag);
        cell->textField->setDelegate(std::weak_ptr<TextFieldDelegate>(me));
        // A reused cell may still carry this target from an earlier row; removing it first keeps
        // one edit from being reported twice.
        cell->textField->removeTarget(this, ControlEventEditingChanged);
        cell->textField->addTarget(weak_from_this(), &MyInfoViewController1::fieldChanged, ControlEventEditingChanged);
        textField_ = cell->textField;
        return cell;
    }
    // WeChat, nickname and height are the rows typed into directly.
    const bool isField = (s == 0 && r == 1) || (s == 1 && r == 0) || (s == 2 && r == 0);
    if (isField) {
        auto cell = std::static_pointer_cast<MyInfoViewCell>(
            tableView.dequeueReusableCell(MyInfoViewCell::reuseIdentifier, indexPath));
        cell->nameLabel->setText(title);
        cell->setSelectionStyle(highlights ? TableViewCellSelectionStyle::Default : TableViewCellSelectionStyle::None);
        auto& field = cell->textField;
        field->setDelegate(std::weak_ptr<TextFieldDelegate>(me));
        field->setTag(0);
        field->removeTarget(this, ControlEventEditingChanged);
        field->addTarget(weak_from_this(), &MyInfoViewController1::fieldChanged, ControlEventEditingChanged);
        // Clears the "cm" that a cell last used for the height row would still show.
        cell->heightLabel->setText("");
        if (s == 0) {
            field->setPlaceholder(kWeChatPlaceholder);
            // The keyboard type is set in each of the three branches, so a reused field does not
            // keep the ASCII keyboard or the number pad of another row.
            field->setKeyboardType(KeyboardType::ASCIICapable);
            field->setText(form.wechat);
            thirdCell_ = cell;
        } else if (s == 1) {
            field->setPlaceholder(kNicknamePlaceholder);
            field->setKeyboardType(KeyboardType::Default);
            field->setText(form.nickname);
            nameCell_ = cell;
        } else {
            field->setPlaceholder(kHeightPlaceholder);
            field->setKeyboardType(KeyboardType::Default);  // the number pad comes when editing begins
            field->setText(form.height);
            cell->heightLabel->setText("cm");
            heightCell_ = cell;
        }
        cell->line->setFrame(fullLine ? myInfoFullLine() : myInfoShortLine());
        return cell;
    }

    auto cell = std::static_pointer_cast<MyInfoTwoLabelViewCell>(
        tableView.dequeueReusableCell(MyInfoTwoLabelViewCell::reuseIdentifier, indexPath));
    cell->nameLabel->setText(title);
    cell->setSelectionStyle(highlights ? TableViewCellSelectionStyle::Default : TableViewCellSelectionStyle::None);
    // Starts from the standard frame each time, because the image row widens its title and the
    // same cell may serve another row next.
    Rect titleFrame = myInfoTitleFrame();
    const bool imageRow = s == 1 && r == 1;
    if (imageRow) {
        // The title takes its own width, the value label leaves the row, the picture shows at its end.
        titleFrame.size.width = sizeWithFont(title, Font::system(14), {0, 0}).width + 20;
        // The label is taken out of the row here and put back in the other branch, so a cell can
        // move between the image row and a value row in either direction.
        if (cell->textFieldLabel->superview()) cell->textFieldLabel->removeFromSuperview();
        showPersonalImage(*cell, uploadedImage_, UserPersonalInfo::instance()->personalimages);
    } else {
        hidePersonalImage(*cell);
        if (!cell->textFieldLabel->superview()) cell->contentView().addSubview(cell->textFieldLabel);
    }
    cell->nameLabel->setFrame(titleFrame);
    // Stays empty for the image row, which has no text value.
    std::string value;
    if (s == 0 && r == 0) value = form.phone;
    else if (s == 1 && r == 2) value = form.age;
    else if (s == 1 && r == 3) value = form.horoscope;
    else if (s == 1 && r == 4) value = form.sex;
    else if (s == 2 && r == 1) value = form.industry;
    else if (s == 2 && r == 2) value = form.city;
    cell->textFieldLabel->setText(value);
    // The phone number alone has its own colour; the other rows set the grey again because the
    // cell may have shown the phone before.
    cell->textFieldLabel->setTextColor(s == 0 && r == 0 ? Color::rgb(126, 206, 244) : Color::rgb(100, 100, 100));
    cell->areaId->setText(s == 2 && r == 2 ? form.cityId : std::string());
    // The arrow marks exactly the rows didSelectRow acts on: image, age, sex, industry and city.
    // The horoscope has none, since it follows from the birth date.
    const bool arrow = imageRow || (s == 1 && (r == 2 || r == 4)) || (s == 2 && (r == 1 || r == 2));
    cell->setAccessoryType(arrow ? TableViewCellAccessory::DisclosureIndicator : TableViewCellAccessory::None);
    cell->line->setFrame(fullLine ? myInfoFullLine() : myInfoShortLine());
    return cell;
}

double MyInfoViewController1::heightForRow(TableView&, IndexPath) { return kFormRowHeight; }

double MyInfoViewController1::heightForHeader(TableView&, int) { return 0; }

// A 10-point gap follows each of the first three sections and none follows the last; viewForFooter
// uses the same limit.
double MyInfoViewController1::heightForFooter(TableView&, int section) { return section < 3 ? 10 : 0; }

ViewRef MyInfoViewController1::viewForFooter(TableView&, int section) {
    if (section >= 3) return nullptr;
    return View::make(Rect(0, 0, olderFormScreen().width, 10));
}

void MyInfoViewController1::reloadRow(int section, int row) {
    // The row is drawn again through cellForRow, which reads the form, so the form must be changed
    // before this call.
    if (mainTableView_) mainTableView_->reloadRows({IndexPath{section, row}}, TableViewRowAnimation::None);
}

// Returns a pointer into the form, or null for a field that is not one of the four. Matching on
// the placeholder works without knowing the row, which a reused cell does not tell.
std::string* MyInfoViewController1::formTextOf(const TextField& field) {
    const std::string& placeholder = field.placeholder();
    if (placeholder == kWeChatPlaceholder) return &form.wechat;
    if (placeholder == kNicknamePlaceholder) return &form.nickname;
    if (placeholder == kHeightPlaceholder) return &form.height;
    if (placeholder == kSignaturePlaceholder) return &form.signature;
    return nullptr;
}

void MyInfoViewController1::fieldChanged(TextField& field) {
    // Storing on each change keeps the typed text even if the row scrolls away and its cell is
    // reused before editing ends.
    if (std::string* text = formTextOf(field)) *text = field.text();
}

void MyInfoViewController1::textFieldDidBeginEditing(TextField& field) {
    if (field.placeholder() == kHeightPlaceholder) field.setKeyboardType(KeyboardType::NumberPad);
    // The observers are registered once, when the signature is first edited, and stay until the
    // destructor. Without the flag each new edit would add another pair.
    if (field.tag() != kSignatureTag || observesKeyboard_) return;
    observesKeyboard_ = true;
    const std::weak_ptr<MyInfoViewController1> weak = self();
    auto& center = NotificationCenter::defaultCenter();
    Keyboard::install();
    center.addObserver(this, KeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto screen = weak.lock()) screen->changeframe(n);
    });
    center.addObserver(this, KeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto screen = weak.lock()) screen->changeframeHide(n);
    });
}

// Stores the text once more when editing ends, in case the last change came without a change
// event.
void MyInfoViewController1::textFieldDidEndEditing(TextField& field) { fieldChanged(field); }

void MyInfoViewController1::didSelectRow(TableView& tableView, IndexPath indexPath) {
    // Ends editing before anything opens, so the typed text reaches the form and the keyboard is
    // out of the way of a card or a new screen.
    view()->endEditing(true);
    const int s = indexPath.section, r = indexPath.row;
    if (s == 1 && r == 1) {
        // The titles are kept in members because clickedButtonAtIndex recognises the choice by
        // comparing with them.
        photograph_ = "拍照";
        album_ = "从手机相册选择";
        sourceAlert_ = std::make_shared<AlertView>("请选择图片来源", "", std::weak_ptr<AlertViewDelegate>(self()), "取消",
                                                   std::vector<std::string>{photograph_, album_});
        sourceAlert_->show();
    } else if (s == 1 && r == 2) {
        showBirthDateCard();
    } else if (s == 1 && r == 4) {
        // The session decides, not the form: a choice made here can still be changed until a save
        // writes it into the session.
        if (UserPersonalInfo::instance()->gender != 0) {
            toast("已保存过性别,不可修改", kSexLockSeconds);
            tableView.deselectRow(indexPath, true);
            return;
        }
        showSexCard();
    } else if (s == 2 && r == 1) {
        showVocationView();
    } else if (s == 2 && r == 2) {
        auto picker = std::make_shared<SelectCityViewController>();
        picker->setDelegate(std::weak_ptr<CitySelectDelegate>(self()));
        picker->isAll = false;
        if (auto* navigation = navigationController()) navigation->pushViewController(picker, true);
    }
}

// --- The birth-date card ---

void MyInfoViewController1::makeMenuView() {
    // The birth-date and sex cards share this presenter, which is made on first use.
    if (!menuView_) {
        menuView_ = CardPresenter::create(true);
        menuView_->layerTapFades = true;
        const std::weak_ptr<MyInfoViewController1> weak = self();
        // Closing by a tap on the layer drops both cards, so the next opening builds a new one.
        // The weak capture matters because the screen owns the presenter that owns this callback.
        menuView_->onLayerClose = [weak] {
            auto screen = weak.lock();
            if (!screen) return;
            screen->ycChooseView_.reset();
            screen->beijingView_.reset();
        };
    }
}

void MyInfoViewController1::showBirthDateCard() {
    makeMenuView();
    const double width = olderFormScreen().width - 80;
    // The wheel takes the upper 240 of the card's 270 points; the buttons fill the strip below.
    beijingView_ = View::make(Rect(40, 200, width, 270));
    beijingView_->setBackgroundColor(Color::whiteColor());
    beijingView_->setCornerRadius(3);
    beijingView_->setClipsToBounds(true);

    const WallTime now = RunLoop::main().clock().now();
    datePicker_ = View::make<DatePicker>(Rect(0, 0, width, 240));
    datePicker_->setDatePickerMode(DatePickerMode::Date);
    datePicker_->setBackgroundColor(Color::whiteColor());
    // The wheel cannot settle on a day after now, so a birth date in the future cannot be picked.
    datePicker_->setMaximumDate(now);
    datePicker_->setDate(now);
    const std::weak_ptr<MyInfoViewController1> weak = self();
    // Each turn of the wheel replaces the text that keep() will read; the form itself is untouched
    // until then.
    datePicker_->addTarget(ControlEventValueChanged, [weak](Control& sender) {
        if (auto screen = weak.lock()) screen->timeString_ = birthDateText(static_cast<DatePicker&>(sender).date());
    });
    beijingView_->addSubview(datePicker_);
    // The wheel sends no change while untouched, so the text starts as today. Saving it as it is
    // gives age "0" when its year is the current UTC year, and checkSave refuses that.
    timeString_ = birthDateText(now);

    // The buttons start at 235 and end at 265. They cover the wheel's last 5 points, being added
    // after it.
    const double buttonsY = 240 - 5;
    const auto button = [&](const char* title, double x) {
        auto b = View::make<Button>(Rect(x, buttonsY, width / 2, 30));
        b->setTitle(title);
        b->setTitleColor(colorWithHexString("111111"));
        b->setBackgroundColor(Color::whiteColor());
        beijingView_->addSubview(b);
        return b;
    };
    cancel_ = button("取消", 0);
    keep_ = button("保存", width / 2);
    cancel_->addTarget(weak_from_this(), &MyInfoViewController1::closeBirthDateCard, ControlEventTouchUpInside);
    keep_->addTarget(weak_from_this(), &MyInfoViewController1::keep, ControlEventTouchUpInside);
    // Two half-width lines at y = 225 join into one across the card, just above the buttons.
    for (const double x : {0.0, width / 2}) {
        auto line = View::make(Rect(x, buttonsY - 10, width / 2, 0.5));
        line->setBackgroundColor(Color::rgb(210, 210, 210));
        beijingView_->addSubview(line);
    }
    menuView_->present(beijingView_, true);
}

// Drops the card as well, since showBirthDateCard builds a new one with the wheel back at today.
void MyInfoViewController1::closeBirthDateCard() {
    if (menuView_) menuView_->dismiss(false);
    beijingView_.reset();
}

void MyInfoViewController1::keep() {
    // Changes both the age and the horoscope, hence the two reloads after it.
    form.confirmBirthDate(timeString_, RunLoop::main().clock().now());
    reloadRow(1, 2);
    reloadRow(1, 3);
    closeBirthDateCard();
}

// --- The sex and industry cards ---

void MyInfoViewController1::showSexCard() {
    makeMenuView();
    const Size screen = olderFormScreen();
    if (!ycChooseView_) {
        // Centred on the screen: a width of 360 gives x = 60 and 240 across, and half the height
        // of 88 is the 44 taken off the middle. The card is kept for the next opening unless a tap
        // on the layer drops it.
        ycChooseView_ = View::make<YCJPickerView>(Rect(screen.width / 6, screen.height / 2 - 44, screen.width * 2 / 3, 88),
                                                  std::vector<std::string>{"男", "女"});
        ycChooseView_->setDelegate(std::weak_ptr<YCJPickerViewDelegate>(self()));
    }
    menuView_->present(ycChooseView_);
}

void MyInfoViewController1::transformAction(const std::string& text) {
    if (menuView_) menuView_->dismiss(false);
    // sexCode recognises exactly the two texts this picker was given, so they must be changed
    // together.
    form.sex = text;
    reloadRow(1, 4);
}

void MyInfoViewController1::showVocationView() {
    const Size screen = olderFormScreen();
    if (!vocationView_) {
        // 134 is half of 268, which centres the card vertically. The view is made once and kept,
        // so a later opening shows the same one.
        vocationView_ = View::make<PersonalVocationSelectView>(Rect(50, screen.height / 2 - 134, screen.width - 100, 268));
        vocationView_->setDelegate(std::weak_ptr<PersonalVocationSelectViewDelegate>(self()));
    }
    // A card without a list has no buttons: then its layer lets the user out with a tap.
    if (!vocationMenuView_) vocationMenuView_ = CardPresenter::create(false);
    vocationMenuView_->closesOnLayerTap = !vocationView_->hasList();
    vocationMenuView_->present(vocationView_);
}

void MyInfoViewController1::transformPersonalVocationSelectViewCancelAction() {
    if (vocationMenuView_) vocationMenuView_->dismiss(true);
}

void MyInfoViewController1::transformPersonalVocationSelectViewConfirmAction(const PersonalVocationModel& model) {
    if (vocationMenuView_) vocationMenuView_->dismiss(true);
    // The name is what the row shows and the id is what the request sends; both are set here so
    // they describe the same industry.
    form.industry = model.industrylist;
    form.vocation = model.Id;
    reloadRow(2, 1);
}

void MyInfoViewController1::CitySelect(const CityInfo& city) {
    form.city = city.areaName;
    // A city without an id empties cityId. The row then shows the new name, while the request
    // carries no "area" and writeBack leaves the session's area as it was.
    form.cityId = city._id ? std::to_string(*city._id) : std::string();
    reloadRow(2, 2);
}

// --- Saving and the preview ---

void MyInfoViewController1::toast(const std::string& text, double seconds) {
    // Without a key window no toast appears and the text is lost; callers do not learn of it.
    if (Window* window = Application::shared().keyWindow()) Toast::show(*window, text, seconds);
}

// Ends editing so the last typed text is in the form before the checks read it. From here the form
// is checked, sent and, after a good reply, written back, in that order.
void MyInfoViewController1::saveChanges() {
    view()->endEditing(true);
    const auto refusal = form.checkSave();
    // Comes before the refusal branch, because checkSave may have cleared the age and still refuse
    // for the sex, the height or the city.
    reloadRow(1, 2);  // past the city check the age row is cleared
    if (refusal) {
        toast(refusal->text, refusal->seconds);
        return;
    }
    showWaitingIconWithText("保存信息");
    const Json fields = form.requestFields(CommonRequestService::sessionToken());
    StatusHUD::showWait("加载中");
    const std::weak_ptr<MyInfoViewController1> weak = self();
    CommonRequestService::create()->getCommonNetworkData(
        fields, "user/updateUserInfoNoPhoto", [weak](const std::optional<Json>&, const StatusManager& status) {
            // The waiting icon belongs to the screen and goes with it, but the result message is
            // shown even when the user has already left. What follows a success needs the form, so
            // it stops without the screen.
            auto screen = weak.lock();
            if (screen) screen->dismissWaitingIcon();
            if (status.networkStatus != 0) {
                StatusHUD::showError("保存失败", kSaveResultSeconds);
                return;
            }
            StatusHUD::showSuccess("保存成功", kSaveResultSeconds);
            if (!screen) return;
            // Turns the horoscope text into its code, so the reload of that row must follow it.
            screen->form.writeBack(*UserPersonalInfo::instance());
            screen->reloadRow(1, 3);
            UserDefaults::standard().setString(screen->form.sex, "myGender");
            // Taking the block out of the member makes it run at most once. It is called after the
            // pop, and the local strong reference keeps the screen alive until the callback ends.
            auto block = std::exchange(screen->settingSuccessBlock, nullptr);
            if (auto* navigation = screen->navigationController()) navigation->popViewController(true);
            if (block) block();
        });
}

// Previews the form, not the session, so unsaved edits are included. Texts go over as the rows
// hold them: an age hint is passed as text, and an age cleared by checkSave is passed empty.
void MyInfoViewController1::reviewBarButton() {
    view()->endEditing(true);
    auto preview = std::make_shared<PreViewViewController>();
    preview->signature = form.signature;
    preview->age = form.age;
    preview->industry = form.industry;
    preview->area = form.city;
    // The preview takes a sex code; the row's text ("男", "女" or the hint) holds none, so the
    // preview shows no sex icon.
    if (const auto code = kv::integerValue(Json(form.sex)); code && *code != 0) preview->sex = int(*code);
    preview->constellation = form.horoscope;
    preview->name = form.nickname;
    preview->height = form.height;
    preview->wechartAccount = form.wechat;
    navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(preview, true);
}

// --- The keyboard ---

void MyInfoViewController1::changeframe(const Notification& notification) {
    // The show notice can come again while the keyboard is already up; without this flag each one
    // would lift the table by another keyboard height.
    if (lifted_) return;
    lifted_ = true;
    const double k = keyboardFrame(notification.userInfo, KeyboardFrameEndUserInfoKey).height();
    // Falls back to the keyboard's standard duration when the notice carries no details or no
    // duration.
    const double duration = notification.userInfo.is_object()
                                ? notification.userInfo.value(KeyboardAnimationDurationUserInfoKey, Keyboard::animationDuration)
                                : Keyboard::animationDuration;
    auto table = mainTableView_;
    const Point centre = table->center();
    // Moves the centre up by the keyboard's height: a centre at y = 300 with a 250-point keyboard
    // goes to 50. The animation holds the table itself, so it does not depend on the screen.
    View::animate(duration, [table, to = Point{centre.x, centre.y - k}] { table->setCenter(to); });
}

void MyInfoViewController1::changeframeHide(const Notification&) {
    lifted_ = false;
    // Back where the table was made.
    mainTableView_->setFrame(olderFormTableFrame());
}

// --- The personal image ---

void MyInfoViewController1::clickedButtonAtIndex(AlertView& alert, int index) {
    // Comparing titles avoids depending on how the alert numbers its buttons. The cancel title
    // matches neither and does nothing.
    const std::string title = alert.buttonTitleAtIndex(index);
    if (title == photograph_) {
        getMediaFromSource(ImagePickerSourceType::Camera);
    } else if (title == album_) {
        getMediaFromSource(ImagePickerSourceType::PhotoLibrary);
    }
}

void MyInfoViewController1::getMediaFromSource(ImagePickerSourceType source) {
    // The screen is passed as the receiver of the result, which comes back through
    // didFinishPickingMedia or didCancel.
    presentImagePicker(*this, source, self(), "错误信息!");
}

void MyInfoViewController1::didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media) {
    // A picture the user edited in the picker takes precedence over the original.
    const ImageRef image = media.editedImage ? media.editedImage : media.originalImage;
    if (image) {
        // The upload works from a file, so the picture is written out first; if no copy results,
        // nothing is sent. The picker closes in either case.
        if (auto copy = TemporaryImageFile::write(image)) uploadImage(std::move(copy), image);
    }
    picker.dismissViewController(true);
}

void MyInfoViewController1::didCancel(ImagePickerController& picker) { picker.dismissViewController(true); }

void MyInfoViewController1::uploadImage(std::shared_ptr<TemporaryImageFile> copy, ImageRef image) {
    imageString_ = copy->path();
    showWaitingIconWithText("个人形象图上传中");
    const std::weak_ptr<MyInfoViewController1> weak = self();
    // The callback holds the copy so that the file object outlives the request, and the picture so
    // that it can be shown later. The screen is held weakly, and the file is removed before the
    // screen is looked up, so it goes even when the user has left.
    NamedRequests().UpdateUserPersonalImage(copy->path(), [weak, copy, image](const std::optional<Json>& reply,
                                                                              const StatusManager& status) {
        copy->remove();  // sent or not, the copy has served
        auto screen = weak.lock();
        if (!screen) return;
        screen->dismissWaitingIcon();
        if (status.networkStatus == 0 && reply) {
            // A reply without a text under "data" changes neither the session nor the row, so the
            // earlier picture stays.
            if (auto url = kv::textAt(*reply, "data")) {
                UserPersonalInfo::instance()->personalimages = *url;
                // The row shows the picture that was sent, at once: it is the one the URL now names.
                screen->uploadedImage_ = image;
                // The redraw reaches showPersonalImage, which prefers uploadedImage_ to the URL,
                // so the new picture needs no download.
                screen->reloadRow(1, 1);
            }
        }
        // The service's text is shown after a success as well as after a failure, provided it is
        // not empty.
        if (status.errDesc && !status.errDesc->empty()) screen->toast(*status.errDesc, kPersonalImageToastSeconds);
    });
}

}  // namespace muyou
