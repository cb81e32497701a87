/*
 * Fills a table form from the session's profile and keeps edits in two parallel stores: the text a
 * row shows in `textArray`, and the value to be sent in `saveDic`. Text fields, cards and the city
 * list answer through delegate calls that update both stores, and rows without a text field are
 * then reloaded to show the new text. Saving and previewing first end editing, so text still being
 * typed is taken in before the working copy is read. The session changes only after a server
 * reply: the form's values after a save, the image URLs after their own upload, which does not
 * wait for the save button. Callbacks for network replies, notifications and buttons hold the
 * editor weakly and do nothing to it once it is gone.
 */
#include "profile/PersonalInfoViewController.h"
#include "ui/photos/ImageSourcePicker.h"

#include <cmath>

#include <fmt/format.h>

#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/KeyValue.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/PlistFile.h"
#include "platform/core/RunLoop.h"
#include "platform/views/controls/Label.h"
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
#include "profile/MyInfoCells.h"
#include "profile/PreViewViewController.h"
#include "profile/ProfileRules.h"
#include "profile/TemporaryImageFile.h"
#include "ui/forms/MVSaveButtonView.h"
#include "ui/overlays/CardPresenter.h"
#include "ui/overlays/ProgressHUDAdd.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

constexpr const char* kPersonalImageChanged = "ChangeMyRentViewControllerHeaderImage";
constexpr double kRowHeight = 48;
constexpr double kCheckToastSeconds = 0.5;
constexpr double kSexLockedSeconds = 1.0;
// Shared by the lift and the return, so the table moves at the same pace both ways.
constexpr double kEditorLiftSeconds = 0.25;

// Field tags: section x 100 + row.
constexpr int kEditorWeChatTag = 1, kEditorNicknameTag = 100, kEditorHeightTag = 200, kEditorSignatureTag = 301;

Size editorScreen() { return Screen::main().bounds().size; }

// A number as the editor shows it: whole numbers without a fraction ("175", "175.5").
std::string numberText(double value) {
    // The bound keeps the fraction-free form to sizes where a double still holds whole numbers
    // exactly; larger values, infinities and NaN fall through to the general format. 175.0 gives
    // "175" here, while 175.5 differs from its floor and is formatted below.
    if (std::isfinite(value) && value == std::floor(value) && std::fabs(value) < 1e15) {
        return fmt::format("{:.0f}", value);
    }
    return fmt::format("{}", value);
}

// Takes the touches of the table's background and footer, not those on a row or a text input,
// so the rows still take their taps.
class EditorTapFilter : public GestureRecognizerDelegate {
public:
    bool shouldReceiveTouch(GestureRecognizer&, const Touch& touch) override {
        // Climbs from the touched view to the root, because a touch usually lands on a label or
        // image inside a cell and not on the cell itself. One cell or text field among the
        // ancestors is enough to refuse the touch.
        for (const View* view = touch.view; view; view = view->superview()) {
            if (dynamic_cast<const TextField*>(view) || dynamic_cast<const TableViewCell*>(view)) return false;
        }
        return true;
    }
};

}  // namespace

PersonalInfoViewController::~PersonalInfoViewController() {
    // The observers were registered with the raw `this` as their key, so they must go before the
    // address becomes invalid.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The cards sit on the key window, outside this controller's view, so they would stay on
    // screen after the editor is gone. A presenter is null if its card was never shown.
    for (const auto& menu : {sexMenu_, datePickerMenu_, vocationMenu_}) {
        if (menu) menu->dismiss(false);
    }
}

// Needs the editor to be owned by a shared_ptr already: shared_from_this() throws in the
// constructor and in the destructor, so neither may call this.
std::shared_ptr<PersonalInfoViewController> PersonalInfoViewController::self() {
    return std::static_pointer_cast<PersonalInfoViewController>(shared_from_this());
}

void PersonalInfoViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我的信息");
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    const std::weak_ptr<PersonalInfoViewController> weak = self();
    auto preview = BarButtonItem::withTitle("预览");
    // The button is held by the editor's own navigation item; a strong pointer here would make a
    // cycle and the editor would never be destroyed.
    preview->setAction([weak](BarButtonItem&) {
        if (auto editor = weak.lock()) editor->clickRightBarButtonAction();
    });
    navigationItem().setRightBarButtonItem(preview);

    // The order matters: the table takes its section and row counts from the arrays that loadData
    // fills. While loadData runs there is no table yet, which is why the list callbacks check
    // `mainTableView_` before reloading.
    loadData();
    creatTableView();

    auto filter = std::make_shared<EditorTapFilter>();
    // The action captures the filter without using it, which keeps the filter alive as long as the
    // action, whatever kind of reference the delegate slot holds.
    endEditingTap_ = std::make_shared<TapGestureRecognizer>([weak, filter](GestureRecognizer&) {
        if (auto editor = weak.lock()) editor->view()->endEditing(true);
    });
    endEditingTap_->setDelegate(filter);
    mainTableView_->addGestureRecognizer(endEditingTap_);

    auto& center = NotificationCenter::defaultCenter();
    Keyboard::install();
    // The center keeps this closure until the destructor removes it, so a strong pointer would
    // stop that destructor from ever running.
    center.addObserver(this, KeyboardWillShowNotification, [weak](const Notification& n) {
        if (auto editor = weak.lock()) editor->keyboardWillShow(n);
    });
    center.addObserver(this, KeyboardWillHideNotification, [weak](const Notification& n) {
        if (auto editor = weak.lock()) editor->keyboardWillHide(n);
    });
}

// --- The working copy ---

void PersonalInfoViewController::loadData() {
    auto session = UserPersonalInfo::instance();
    // The two arrays must keep the same shape, here 2, 5, 3 and 2 rows, since cellForRow reads
    // both at one index. Section and row numbers are also written out in cellForRow, didSelectRow,
    // the field tags and the setRowText calls, so adding or moving a row means changing them all.
    labelArray = {{"手机", "微信"}, {"昵称", "首页呈现的个人形象图", "年龄", "星座", "性别"}, {"身高", "行业", "城市"}, {"签名", ""}};
    textArray = {{"", ""}, {"", "", "", "", ""}, {"", "", ""}, {"", ""}};
    saveDic = Json::object();

    // The phone number is only displayed; it gets no key in the working copy.
    if (session->phone) textArray[0][0] = numberText(*session->phone);
    // An absent value leaves both its row empty and its key out of `saveDic`, so later code can
    // tell "not set" from an empty text by asking whether the key exists.
    const auto copyText = [&](const std::optional<std::string>& value, const char* key, std::string& shown) {
        if (!value) return;
        shown = *value;
        saveDic[key] = *value;
    };
    copyText(session->wechartAccount, "wechartAccount", textArray[0][1]);
    copyText(session->nickname, "nickname", textArray[1][0]);
    // Height enters the copy as text, the same form textFieldDidEndEditing writes later, so 175.0
    // is held as "175" whether or not the user touches the field.
    if (session->height) copyText(numberText(*session->height), "height", textArray[2][0]);
    copyText(session->introduction, "introduction", textArray[3][1]);

    // An age of 0 counts as not set. The number goes in as an integer here, while the birthday
    // card stores text, so readers of `saveDic["age"]` must accept both.
    if (session->age != 0) {
        textArray[1][2] = std::to_string(session->age);
        saveDic["age"] = session->age;
    }
    if (session->horoscope) {
        // A code without a known name leaves the row empty and the key out, so the row and the
        // working copy agree.
        if (const auto name = profile::horoscopeName(*session->horoscope)) {
            textArray[1][3] = *name;
            saveDic["horoscope"] = *session->horoscope;
        }
    } else {
        // With no horoscope in the session, this name and its code 5 are put in together as the
        // starting value; a confirmed birthday replaces both.
        textArray[1][3] = "狮子座";
        saveDic["horoscope"] = 5;
    }
    // 2 is male and 1 is female, the same codes transformAction writes. For other values the row
    // shows a hint that the choice is final, and no "gender" key is set.
    if (session->gender == 2 || session->gender == 1) {
        textArray[1][4] = session->gender == 2 ? "男" : "女";
        saveDic["gender"] = session->gender;
    } else {
        textArray[1][4] = "性别选定后不可更改";
    }

    if (session->vocation) {
        // The id goes in before its name is looked up, so a name that cannot be found yet does not
        // drop the industry from the working copy. The city below follows the same order.
        saveDic["vocation"] = *session->vocation;
        if (auto name = ReferenceLists::listedName(ReferenceLists::kVocationFile, *session->vocation)) {
            textArray[2][1] = *name;
        } else {
            loadVocationData();
        }
    }
    if (session->area) {
        saveDic["area"] = *session->area;
        if (auto name = ReferenceLists::listedName(ReferenceLists::kCityFile, *session->area)) {
            textArray[2][2] = *name;
        } else {
            loadCityData();
        }
    }
    // The preview reads these three strings, not the table rows, so code that changes one of these
    // rows has to set the matching string as well.
    horoscopeStr = textArray[1][3];
    vocationStr = textArray[2][1];
    cityStr = textArray[2][2];
}

void PersonalInfoViewController::loadVocationData() {
    const std::weak_ptr<PersonalInfoViewController> weak = self();
    ReferenceLists::loadVocationData([weak](const Json& groups) {
        auto editor = weak.lock();
        if (!editor) return;
        // The id is read again when the list arrives, not captured when the request starts. With
        // no id, or no match in the list, the row keeps its text.
        const auto id = UserPersonalInfo::instance()->vocation;
        if (auto name = id ? ReferenceLists::industryNameIn(groups, *id) : std::nullopt) {
            editor->textArray[2][1] = *name;
            editor->vocationStr = *name;
        }
        // The table may not exist yet, since loadData starts this request before the table is
        // created; the row then gets its text when the table first asks for it.
        if (editor->mainTableView_) editor->mainTableView_->reloadData();
    });
}

void PersonalInfoViewController::loadCityData() {
    const std::weak_ptr<PersonalInfoViewController> weak = self();
    ReferenceLists::loadCityData([weak](const Json& cities) {
        auto editor = weak.lock();
        if (!editor) return;
        // Works as in loadVocationData: the session's id is looked up in the arrived list, and the
        // row text and `cityStr` change together.
        const auto id = UserPersonalInfo::instance()->area;
        if (auto name = id ? ReferenceLists::cityNameIn(cities, *id) : std::nullopt) {
            editor->textArray[2][2] = *name;
            editor->cityStr = *name;
        }
        if (editor->mainTableView_) editor->mainTableView_->reloadData();
    });
}

// --- The form ---

void PersonalInfoViewController::creatTableView() {
    const Size screen = editorScreen();
    // The 64 taken off the height appears again in keyboardWillShow's offset sums, so the two
    // places must change together.
    mainTableView_ = View::make<TableView>(Rect(0, 0, screen.width, screen.height - 64), TableViewStyle::Plain);
    mainTableView_->setSeparatorStyle(TableViewSeparatorStyle::None);
    mainTableView_->setBackgroundColor(Color::rgb(245, 245, 245));
    // The cell classes have to be registered before the table first asks for a row, because
    // cellForRow only dequeues by identifier and never makes a cell itself.
    mainTableView_->registerClass<MyInfoTextFieldCell>(MyInfoTextFieldCell::reuseIdentifier);
    mainTableView_->registerClass<MyInfoViewCell>(MyInfoViewCell::reuseIdentifier);
    mainTableView_->registerClass<MyInfoTwoLabelViewCell>(MyInfoTwoLabelViewCell::reuseIdentifier);
    auto me = self();
    // The editor owns the table, so the table gets only weak references back.
    mainTableView_->setDataSource(std::weak_ptr<TableViewDataSource>(me));
    mainTableView_->setDelegate(std::weak_ptr<TableViewDelegate>(me));
    auto footer = View::make<MVSaveButtonView>(Rect(0, 0, screen.width, 370));
    footer->button->setTitle("保存");
    footer->button->addTarget(weak_from_this(), &PersonalInfoViewController::saveButtonAction, ControlEventTouchUpInside);
    mainTableView_->setTableFooterView(footer);
    view()->addSubview(mainTableView_);
}

int PersonalInfoViewController::numberOfSections(TableView&) { return int(labelArray.size()); }

int PersonalInfoViewController::numberOfRows(TableView&, int section) {
    // The negative check comes first because the cast to size_t would turn -1 into a huge index.
    if (section < 0 || std::size_t(section) >= labelArray.size()) return 0;
    return int(labelArray[std::size_t(section)].size());
}

std::shared_ptr<TableViewCell> PersonalInfoViewController::cellForRow(TableView& tableView, IndexPath indexPath) {
    const int s = indexPath.section, r = indexPath.row;
    // The at() calls throw std::out_of_range instead of reading past the end if an index or the
    // shape of the two arrays does not match.
    const std::string& title = labelArray.at(std::size_t(s)).at(std::size_t(r));
    const std::string& value = textArray.at(std::size_t(s)).at(std::size_t(r));
    // The last rows of the first three sections get the full-width line, the rows above them the
    // short one.
    const bool fullLine = (s == 0 && r == 1) || (s == 1 && r == 4) || (s == 2 && r == 2);
    const auto me = self();

    // The signature row has a cell class of its own and returns early, so it gets neither a title
    // nor a line frame here.
    if (s == 3 && r == 1) {
        auto cell = std::static_pointer_cast<MyInfoTextFieldCell>(
            tableView.dequeueReusableCell(MyInfoTextFieldCell::reuseIdentifier, indexPath));
        cell->textField->setPlaceholder("请填写签名");
        cell->textField->setText(value);
        cell->textField->setTag(kEditorSignatureTag);
        cell->textField->setDelegate(std::weak_ptr<TextFieldDelegate>(me));
        introductionTextField_ = cell->textField;
        return cell;
    }
    const bool isField = (s == 0 && r == 1) || (s == 1 && r == 0) || (s == 2 && r == 0);
    if (isField) {
        auto cell = std::static_pointer_cast<MyInfoViewCell>(
            tableView.dequeueReusableCell(MyInfoViewCell::reuseIdentifier, indexPath));
        cell->nameLabel->setText(title);
        auto& field = cell->textField;
        field->setText(value);
        field->setDelegate(std::weak_ptr<TextFieldDelegate>(me));
        // This formula must give the tag constants that textFieldDidEndEditing switches on: WeChat
        // 0 x 100 + 1 = 1, nickname 1 x 100 + 0 = 100, height 2 x 100 + 0 = 200.
        field->setTag(s * 100 + r);
        if (s == 0) {
            field->setPlaceholder("请输入微信号");
            // Each branch sets both placeholder and keyboard type, even to the default, because a
            // reused cell may come from one of the other field rows and still carry its settings.
            field->setKeyboardType(KeyboardType::ASCIICapable);
            wechartTextField_ = field;
        } else if (s == 1) {
            field->setPlaceholder("请输入昵称");
            field->setKeyboardType(KeyboardType::Default);
            nicknameTextField_ = field;
        } else {
            field->setPlaceholder("请输入身高");
            field->setKeyboardType(KeyboardType::Default);
            heightTextField_ = field;
        }
        cell->line->setFrame(fullLine ? myInfoFullLine() : myInfoShortLine());
        return cell;
    }

    auto cell = std::static_pointer_cast<MyInfoTwoLabelViewCell>(
        tableView.dequeueReusableCell(MyInfoTwoLabelViewCell::reuseIdentifier, indexPath));
    cell->nameLabel->setText(title);
    Rect titleFrame = myInfoTitleFrame();
    const bool imageRow = s == 1 && r == 1;
    if (imageRow) {
        // The long title takes the row; the value label leaves it, the picture shows at its end.
        titleFrame.size.width = sizeWithFont(title, Font::system(14), {0, 0}).width + 20;
        // Cells of this class are shared by the image row and the plain rows, so each branch
        // undoes what the other did: here the value label is taken out, below the picture is
        // hidden and the label put back if it is missing.
        if (cell->textFieldLabel->superview()) cell->textFieldLabel->removeFromSuperview();
        // `uploadedImage_` is null until an upload from this editor has succeeded; the session's
        // image URL is passed along with it.
        showPersonalImage(*cell, uploadedImage_, UserPersonalInfo::instance()->personalimages);
    } else {
        hidePersonalImage(*cell);
        if (!cell->textFieldLabel->superview()) cell->contentView().addSubview(cell->textFieldLabel);
    }
    cell->nameLabel->setFrame(titleFrame);
    cell->textFieldLabel->setText(value);
    cell->textFieldLabel->setTextColor(s == 0 && r == 0 ? Color::rgb(126, 206, 244) : Color::rgb(100, 100, 100));
    // These are exactly the rows didSelectRow acts on. The horoscope row has no arrow because it
    // follows from the birthday.
    const bool arrow = imageRow || (s == 1 && (r == 2 || r == 4)) || (s == 2 && (r == 1 || r == 2));
    cell->setAccessoryType(arrow ? TableViewCellAccessory::DisclosureIndicator : TableViewCellAccessory::None);
    cell->line->setFrame(fullLine ? myInfoFullLine() : myInfoShortLine());
    return cell;
}

double PersonalInfoViewController::heightForRow(TableView&, IndexPath) { return kRowHeight; }

double PersonalInfoViewController::heightForHeader(TableView&, int) { return 10; }

ViewRef PersonalInfoViewController::viewForHeader(TableView&, int) {
    // The band's height of 10 must match heightForHeader.
    auto band = View::make(Rect(0, 0, editorScreen().width, 10));
    band->setBackgroundColor(Color::rgb(245, 245, 245));
    return band;
}

void PersonalInfoViewController::setRowText(int section, int row, std::string text) {
    // Changes only the stored text; the row on screen follows with reloadRow, so callers set the
    // text first and reload after.
    textArray.at(std::size_t(section)).at(std::size_t(row)) = std::move(text);
}

void PersonalInfoViewController::reloadRow(int section, int row) {
    if (mainTableView_) mainTableView_->reloadRows({IndexPath{section, row}}, TableViewRowAnimation::None);
}

void PersonalInfoViewController::didSelectRow(TableView&, IndexPath indexPath) {
    // Ending the edit first lets the active field hand its text to textFieldDidEndEditing before a
    // card or another screen covers the form.
    view()->endEditing(true);
    const int s = indexPath.section, r = indexPath.row;
    if (s == 1 && r == 1) {
        showImageSourceSheet();
    } else if (s == 1 && r == 2) {
        showAgeView();
    } else if (s == 1 && r == 4) {
        // The lock looks at the session, not at the working copy, so a sex picked here but not yet
        // saved can still be changed.
        if (UserPersonalInfo::instance()->gender != 0) {
            toast("已保存过性别,不可修改", kSexLockedSeconds);
            return;
        }
        showSexView();
    } else if (s == 2 && r == 1) {
        showVocationView();
    } else if (s == 2 && r == 2) {
        auto picker = std::make_shared<SelectCityViewController>();
        picker->setDelegate(std::weak_ptr<CitySelectDelegate>(self()));
        picker->isAll = false;
        if (auto* navigation = navigationController()) navigation->pushViewController(picker, true);
    }
}

void PersonalInfoViewController::textFieldDidEndEditing(TextField& field) {
    const char* key = nullptr;
    int section = 0, row = 0;
    switch (field.tag()) {
    case kEditorWeChatTag: key = "wechartAccount", section = 0, row = 1; break;
    case kEditorNicknameTag: key = "nickname", section = 1, row = 0; break;
    case kEditorHeightTag: key = "height", section = 2, row = 0; break;
    case kEditorSignatureTag: key = "introduction", section = 3, row = 1; break;
    default: return;
    }
    // The text also goes into `textArray` so that a cell scrolled away and set up again shows what
    // was typed. No reload is needed, as the field already displays it. A cleared field stores an
    // empty string; its key stays.
    setRowText(section, row, field.text());
    saveDic[key] = field.text();
}

// --- The cards ---

void PersonalInfoViewController::showSexView() {
    const Size screen = editorScreen();
    if (!sexView_) {
        // Centred on the screen: at a width of 360 the card starts at 60 and is 240 wide, leaving
        // 60 on the right; 44 is half its height of 88.
        sexView_ = View::make<YCJPickerView>(Rect(screen.width / 6, screen.height / 2 - 44, screen.width * 2 / 3, 88),
                                             std::vector<std::string>{"男", "女"});
        sexView_->setDelegate(std::weak_ptr<YCJPickerViewDelegate>(self()));
    }
    // This presenter lets a tap on the dimming layer close the card; the birthday card's does not,
    // so that one closes through its cancel and confirm answers.
    if (!sexMenu_) sexMenu_ = CardPresenter::create(true);
    sexMenu_->present(sexView_);
}

void PersonalInfoViewController::showAgeView() {
    const Size screen = editorScreen();
    if (!datePickerView_) {
        datePickerView_ = View::make<PersonalDatePickerView>(Rect(50, screen.height / 2 - 134, screen.width - 100, 268));
        datePickerView_->setDelegate(std::weak_ptr<PersonalDatePickerViewDelegate>(self()));
    }
    if (!datePickerMenu_) datePickerMenu_ = CardPresenter::create(false);
    datePickerMenu_->present(datePickerView_);
}

void PersonalInfoViewController::showVocationView() {
    const Size screen = editorScreen();
    if (!vocationView_) {
        vocationView_ = View::make<PersonalVocationSelectView>(Rect(50, screen.height / 2 - 134, screen.width - 100, 268));
        vocationView_->setDelegate(std::weak_ptr<PersonalVocationSelectViewDelegate>(self()));
    }
    // An empty card has no buttons: its layer closes it on a tap, so the user is never stuck.
    if (!vocationMenu_) vocationMenu_ = CardPresenter::create(false);
    // Set again at each showing because the presenter and the view are kept, while whether the
    // view has a list may differ from one showing to the next.
    vocationMenu_->closesOnLayerTap = !vocationView_->hasList();
    vocationMenu_->present(vocationView_);
}

void PersonalInfoViewController::transformAction(const std::string& text) {
    if (sexMenu_) sexMenu_->dismiss(false);
    setRowText(1, 4, text);
    reloadRow(1, 4);
    // Any text other than "男" becomes 1, so the card's two titles and this comparison must stay in
    // step.
    saveDic["gender"] = text == "男" ? 2 : 1;
}

void PersonalInfoViewController::transformDatePickerCancelAction() {
    if (datePickerMenu_) datePickerMenu_->dismiss(false);
}

void PersonalInfoViewController::transformDatePickerConfirmAction(const std::string& date) {
    if (datePickerMenu_) datePickerMenu_->dismiss(false);
    const auto birth = profile::birthDate(date);
    // The card has already closed at this point; a date that cannot be read leaves the rows and
    // the working copy as they were.
    if (!birth) return;
    // The age is counted up to the run loop's clock. The birth date itself is not kept: only the
    // age and the horoscope derived from it enter the working copy.
    const int age = profile::ageInYears(*birth, RunLoop::main().clock().now());
    horoscopeStr = profile::getXinZuo(*birth);
    setRowText(1, 2, std::to_string(age));
    setRowText(1, 3, horoscopeStr);
    reloadRow(1, 2);
    reloadRow(1, 3);
    saveDic["age"] = std::to_string(age);
    saveDic["horoscope"] = profile::horoscopeCode(horoscopeStr);
}

void PersonalInfoViewController::transformPersonalVocationSelectViewCancelAction() {
    if (vocationMenu_) vocationMenu_->dismiss(true);
}

void PersonalInfoViewController::transformPersonalVocationSelectViewConfirmAction(const PersonalVocationModel& model) {
    if (vocationMenu_) vocationMenu_->dismiss(true);
    vocationStr = model.industrylist;
    setRowText(2, 1, model.industrylist);
    reloadRow(2, 1);
    if (model.Id) {
        saveDic["vocation"] = *model.Id;
    } else {
        // Without an id the old key must go, or the former industry's id would be sent while the
        // row shows the new name.
        saveDic.erase("vocation");
    }
}

void PersonalInfoViewController::CitySelect(const CityInfo& city) {
    cityStr = city.areaName;
    setRowText(2, 2, city.areaName);
    reloadRow(2, 2);
    if (city._id) {
        saveDic["area"] = *city._id;
    } else {
        // Removes the former city's id for the same reason as with the industry.
        saveDic.erase("area");
    }
}

// --- Saving and the preview ---

void PersonalInfoViewController::toast(const std::string& text, double seconds) {
    if (Window* window = Application::shared().keyWindow()) Toast::show(*window, text, seconds);
}

void PersonalInfoViewController::saveButtonAction() {
    // Must come before the check: it brings the text of the field still being edited into
    // `saveDic`, which saveProblem and the request then read.
    view()->endEditing(true);
    if (const auto problem = profile::saveProblem(saveDic)) {
        toast(*problem, kCheckToastSeconds);
        return;
    }
    const std::string token = CommonRequestService::sessionToken();
    saveDic["token"] = token;
    auto hud = Add::showMessag("加载中", nullptr);
    const std::weak_ptr<PersonalInfoViewController> weak = self();
    const Json fields = profile::profileRequestFields(saveDic, token);
    // The reply closure owns the progress view, so it can be hidden even if the editor has gone in
    // the meantime.
    CommonRequestService::create()->getCommonNetworkData(
        fields, "user/updateUserInfoNoPhoto", [weak, hud](const std::optional<Json>&, const StatusManager& status) {
            if (hud) hud->hide(true);
            // Any nonzero status is a failure: the session stays unchanged and the editor stays
            // open with its edits, ready for another try. An error text is shown only when there
            // is one.
            if (status.networkStatus != 0) {
                if (status.errDesc && !status.errDesc->empty()) Add::showError(*status.errDesc, nullptr);
                return;
            }
            Add::showSuccess("保存成功", nullptr);
            auto editor = weak.lock();
            if (!editor) return;
            // The session is updated before the pop and before the block, so code run by either
            // already finds the new values.
            profile::writeBackProfile(*UserPersonalInfo::instance(), editor->saveDic);
            // Moving the block out leaves the member empty, so it can run only once, and it stays
            // valid through the pop. The local `editor` pointer keeps the controller alive until
            // the closure ends.
            auto block = std::exchange(editor->settingSuccessBlock_, nullptr);
            if (auto* navigation = editor->navigationController()) navigation->popViewController(true);
            if (block) block();
        });
}

void PersonalInfoViewController::clickRightBarButtonAction() {
    view()->endEditing(true);
    auto preview = std::make_shared<PreViewViewController>();
    // Gives nullopt for a missing key, so the preview receives "not set" and not an empty text.
    // The values come from the working copy, so unsaved edits show in the preview.
    const auto text = [&](const char* key) -> std::optional<std::string> {
        return saveDic.contains(key) ? kv::scalarText(saveDic[key]) : std::nullopt;
    };
    preview->signature = text("introduction");
    preview->age = text("age");
    // The industry and city are passed as names from the strings, because `saveDic` holds only
    // their ids.
    preview->industry = vocationStr;
    preview->area = cityStr;
    if (saveDic.contains("gender")) preview->sex = int(kv::integerValue(saveDic["gender"]).value_or(0));
    preview->constellation = horoscopeStr;
    preview->name = text("nickname");
    preview->height = text("height");
    preview->wechartAccount = text("wechartAccount");
    // The back title belongs to the item of the screen being left, so it is set here, before the
    // push, and not on the preview.
    navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(preview, true);
}

// --- The keyboard ---

void PersonalInfoViewController::keyboardWillShow(const Notification& notification) {
    const double k = keyboardFrame(notification.userInfo, KeyboardFrameEndUserInfoKey).height();
    // Stored before the checks below can return, because keyboardWillHide scrolls back to this
    // point whether or not the table was lifted.
    lastPoint_ = mainTableView_->contentOffset();
    auto* responder = dynamic_cast<View*>(Responder::firstResponder());
    if (!responder || !responder->isDescendantOf(mainTableView_.get())) return;
    // The point 10 below the field's lower edge, in the coordinates of the editor's view; this is
    // what has to stay above the keyboard.
    const double y = responder->convertPointTo(Point{0, responder->bounds().height() + 10}, view().get()).y;
    const double free = mainTableView_->frame().height() - y;
    const double screenHeight = editorScreen().height;
    const Point offset = mainTableView_->contentOffset();
    std::optional<double> lifted;
    if (responder->tag() == kEditorSignatureTag) {
        // The signature field is kept a further 110 clear of the keyboard. With the numbers of the
        // other case below, 203 is less than 258 + 110, and the offset becomes 55 + 110 = 165.
        if (free < k + 110) lifted = offset.y + y + k - (screenHeight - 64) + 110;
    } else if (k > free) {
        // Scrolls just far enough to put the point on the keyboard's upper edge. On a screen 667
        // high the table is 603; with y = 400, k = 258 and offset 0, free is 203, and the new
        // offset is 400 + 258 - 603 = 55, which moves the point to 345 = 603 - 258.
        lifted = offset.y + y + k - (screenHeight - 64);
    }
    if (!lifted) return;
    auto table = mainTableView_;
    // The closure holds the table itself and not the editor, so the animation does not depend on
    // the editor's life.
    View::animate(kEditorLiftSeconds, [table, to = *lifted] { table->setContentOffset(Point{0, to}); });
}

void PersonalInfoViewController::keyboardWillHide(const Notification&) {
    auto table = mainTableView_;
    View::animate(kEditorLiftSeconds, [table, to = lastPoint_] { table->setContentOffset(to); });
}

// --- The personal image ---

void PersonalInfoViewController::showImageSourceSheet() {
    const std::weak_ptr<PersonalInfoViewController> weak = self();
    // Built once and presented again on later taps. The editor owns the sheet and the sheet owns
    // its actions, so these capture the editor weakly to avoid a cycle.
    if (!alertController_) {
        alertController_ = std::make_shared<AlertController>("", "请选择图片来源", AlertControllerStyle::ActionSheet);
        alertController_->addAction({"从手机相册选择", AlertActionStyle::Default, [weak](const AlertAction&) {
                                         if (auto editor = weak.lock()) editor->getMediaFromSource(ImagePickerSourceType::PhotoLibrary);
                                     }});
        alertController_->addAction({"拍照", AlertActionStyle::Default, [weak](const AlertAction&) {
                                         if (auto editor = weak.lock()) editor->getMediaFromSource(ImagePickerSourceType::Camera);
                                     }});
        alertController_->addAction({"取消", AlertActionStyle::Cancel, {}});
    }
    presentViewController(alertController_, true);
}

void PersonalInfoViewController::getMediaFromSource(ImagePickerSourceType source) {
    presentImagePicker(*this, source, self(), "错误信息");
}

void PersonalInfoViewController::didFinishPickingMedia(ImagePickerController& picker, const PickedMedia& media) {
    // The version the user cropped or edited wins; the original is used only when there is none.
    const ImageRef image = media.editedImage ? media.editedImage : media.originalImage;
    if (image) {
        uploadImage(image);
    }
    // The picker closes at once, even when it gave no image; the upload goes on and answers
    // through its own callback.
    picker.dismissViewController(true);
}

void PersonalInfoViewController::didCancel(ImagePickerController& picker) { picker.dismissViewController(true); }

void PersonalInfoViewController::uploadImage(const ImageRef& image) {
    const std::weak_ptr<PersonalInfoViewController> weak = self();
    // The picked image's temporary copy, as every picked image gets; the upload sends the image
    // itself, and the copy goes when the upload has ended.
    auto copy = TemporaryImageFile::write(image);
    HTTPManager::create()->postImagesDataFromNetworkWithUrl(
        APIBaseURL() + "user/updatePersonalimage", Json{{"token", CommonRequestService::sessionToken()}}, {image},
        [weak, copy, image](const std::optional<Json>& reply, const std::optional<HTTPManagerError>&) {
            // Done before any early return, so the temporary copy is removed on failure and after
            // the editor has gone too. It is null if no copy was made.
            if (copy) copy->remove();
            auto editor = weak.lock();
            if (!editor || !reply) return;  // the poster showed its own failure
            const std::string message = kv::textAt(*reply, "errormsg").value_or("");
            // A reply without "errorCode" counts as success, because the missing value falls back
            // to 0.
            if (kv::integerAt(*reply, "errorCode").value_or(0) != 0) {
                editor->toast(message, kCheckToastSeconds);
                return;
            }
            const auto url = kv::textAt(*reply, "data");
            // A success without a URL changes nothing: the session, the row and the observers are
            // left alone.
            if (!url) return;
            auto session = UserPersonalInfo::instance();
            // Both URLs are set before the row reloads and the notification goes out, so whoever
            // reads the session in response finds the new address.
            session->personalimages = *url;
            session->headPhotoUrl = *url;
            // The row shows the picture that was sent, at once: it is the one the URL now names.
            editor->uploadedImage_ = image;
            editor->reloadRow(1, 1);
            editor->toast(message, kCheckToastSeconds);
            NotificationCenter::defaultCenter().post(kPersonalImageChanged);
        });
}

}  // namespace muyou
