/*
 * Shows another person's page in one of two modes, chosen by isFriendApplicationView_: the person
 * with a rental offer, or the person alone. Loading builds the table first and then sends the
 * requests for the page; each good reply fills the models, photos, row texts and tags, and a
 * reload lets the table methods read them. The bottom buttons wait for both the page record and
 * the friend list, whichever comes last. Actions that need a completed profile may detour through
 * a prompt and the profile editor, with the action's code carried in the prompt's tag. Request
 * callbacks hold the page weakly, so a reply after it is gone does nothing.
 */
#include "home/UserViewController.h"

#include <fmt/format.h>

#include "chat/friendVerifyViewController.h"
#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserHeaderImageView.h"
#include "home/UserPageRules.h"
#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/NamedRequests.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "orders/HomeAppointmentViewController.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/SocialKits.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "profile/PersonalInfoViewController.h"
#include "settings/ReportViewController.h"
#include "ui/base/ColorUtil.h"
#include "ui/overlays/JRToast.h"
#include "wallet/SubscribeViewController.h"

namespace muyou {

using platform::Color;
using platform::Json;
using platform::Rect;
using platform::View;
namespace kits = platform::kits;

namespace {

constexpr const char* kDefaultHeadImage = "image/vedirezezerErozavuvo.vav";
// The order is a contract with rowValues_: pageReplied fills it in this order,
// friendApplicationReplied in that of kFriendTitles, and cellForRow pairs title and text by row
// number. Row 5 here is also singled out by number in heightForRow and cellForRow.
const std::vector<std::string> kNormalTitles = {"订价", "档期", "身高", "职业", "星座", "预约说明"};
const std::vector<std::string> kFriendTitles = {"身高", "职业", "星座"};

platform::Size pageScreen() { return platform::Screen::main().points; }

// The picture host's default head image.
bool isDefaultHeadImage(const std::optional<std::string>& url) {
    // An absent address does not count as the default, so openHeadImage goes on in that case.
    return url && url->ends_with(kDefaultHeadImage);
}

std::string personText(const RecordNumber& value) { return recordText(value); }

// A reply as the log may name it: the person's id and the keys it carried, never their values
// (the record holds contact fields the page keeps hidden).
std::string recordForLog(const Json& record) {
    if (!record.is_object()) return record.is_null() ? "none" : "not a record";
    std::string keys;
    for (const auto& [key, value] : record.items()) keys += (keys.empty() ? "" : ",") + key;
    const auto id = kv::textAt(record, "_id");
    return fmt::format("_id {} keys [{}]", id.value_or("none"), keys);
}

// The page data's records for the log: each member's keys (and id), the photo count.
std::string replyForLog(const Json& reply) {
    if (!reply.is_object()) return recordForLog(reply);
    std::string out;
    for (const auto& [key, value] : reply.items()) {
        if (!out.empty()) out += "; ";
        // Arrays are logged by size only, as in "photos: 3 entries"; everything else goes through
        // recordForLog, which keeps the values out.
        out += key + ": " + (value.is_array() ? fmt::format("{} entries", value.size()) : recordForLog(value));
    }
    return out;
}

}  // namespace

// --- The page

UserViewController::UserViewController() = default;

UserViewController::~UserViewController() = default;

std::shared_ptr<UserViewController> UserViewController::self() {
    // shared_from_this needs a shared_ptr that already owns the page, so this cannot be called
    // from the constructor.
    return std::static_pointer_cast<UserViewController>(shared_from_this());
}

const std::vector<std::string>& UserViewController::titles() const {
    return isFriendApplicationView_ ? kFriendTitles : kNormalTitles;
}

shareWechatMenuView* UserViewController::wechatmenu() const { return share_.sheet(); }
View* UserViewController::menuCover() const { return share_.cover(); }

void UserViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Sent before the table exists, which is fine: its reply leads to creatTwoButtonsWhenReady,
    // which returns until pageReplied has set pageArrived_, and the table is built by then.
    loadFriendList();
    setTitleLabelString(isFriendApplicationView_ ? "租友资料" : "预览信息");
    tencentOAuth_ = kits::QQAuth::create(UserPageShare::userPageQQAppId(), std::weak_ptr<kits::qq::SessionDelegate>(self()));
    // Must come before the page request, because the reply handlers use headView_ and
    // mainTabkeView_ without testing them.
    creatTableView();
    creatMenu();
    if (isFriendApplicationView_) loadFriendApplicationView();
    else loadData();
    // With isPop set, the left button closes the page by dismissing it, not by popping it off a
    // navigation stack.
    if (isPop) {
        auto close = View::make<platform::Button>(Rect(0, 0, 45, 20));
        close->setBackgroundImage(platform::Image::named("fanhui"));
        close->addTarget(std::weak_ptr<UserViewController>(self()), &UserViewController::doLeftBarButtonAction,
                         platform::ControlEventTouchUpInside);
        navigationItem().setLeftBarButtonItem(platform::BarButtonItem::withCustomView(close));
    }
}

void UserViewController::creatTableView() {
    const auto screen = pageScreen();
    const auto page = self();
    // The bottom buttons start at H − 104, so 108 ends the table 4 points above them. The friend
    // page has no such buttons and takes 44 points more: 603 against 559 on a 667-point screen.
    const double height = screen.height - (isFriendApplicationView_ ? 64 : 108);
    mainTabkeView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, height));
    mainTabkeView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(page));
    mainTabkeView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(page));
    mainTabkeView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTabkeView_->setBackgroundColor(colorWithHexString("#f5f5f5").value_or(Color::rgb(245, 245, 245)));
    headView_ = HomeUserHeadView::create(Rect(0, 0, screen.width, 130));
    mainTabkeView_->setTableHeaderView(headView_);
    auto footer = View::make(Rect(0, 0, screen.width, 100));
    footer->setBackgroundColor(Color::whiteColor());
    mainTabkeView_->setTableFooterView(footer);
    // cellForRow casts the dequeued cells statically, so each identifier must stay registered with
    // the class that cellForRow expects for it.
    mainTabkeView_->registerClass<HomeUserImageCell>(HomeUserImageCell::reuseIdentifier);
    mainTabkeView_->registerClass<HomeUserMessageCell>(HomeUserMessageCell::reuseIdentifier);
    mainTabkeView_->registerClass<HomeUserRentCell>(HomeUserRentCell::reuseIdentifier);
    mainTabkeView_->registerClass<HomeUserSignatureCell>(HomeUserSignatureCell::reuseIdentifier);
    // The page owns the head view, which keeps the block; a strong capture would tie the two in a
    // cycle.
    const std::weak_ptr<UserViewController> weakSelf = page;
    headView_->setTouchBlock([weakSelf](const std::optional<std::string>& url) {
        if (auto strong = weakSelf.lock()) strong->openHeadImage(url);
    });
    view()->addSubview(mainTabkeView_);
}

void UserViewController::openHeadImage(const std::optional<std::string>& url) {
    if (isDefaultHeadImage(url) || !headView_) return;
    // The frame stays in this view's coordinates, because the viewer adds the 64 points down to
    // the window's origin itself. Adding them here would start the growth too low.
    const Rect frame = headView_->imageView->convertRectTo(headView_->imageView->bounds(), view().get());
    UserHeaderImageView::showViewWithImage(headView_->imageView->image(), frame);
}

void UserViewController::creatMenu() {
    auto item = platform::BarButtonItem::withImage(platform::Image::named("gengduo"));
    const std::weak_ptr<UserViewController> weakSelf = self();
    item->setAction([weakSelf](platform::BarButtonItem&) {
        if (auto strong = weakSelf.lock()) strong->MenuShowAndMiss1();
    });
    navigationItem().setRightBarButtonItem(item);
    const double W = pageScreen().width;
    // The right edge lies at W − 134 + 124, 10 points in from the screen's edge. The order of the
    // entries matters: transportMenuNameIndex takes 0 as share and 1 as report.
    menuView_ = HomeMenueView::create(Rect(W - 134, 64, 124, 106), {"分享", "举报"}, {"分享", "举报"});
    menuView_->setDelegate(std::weak_ptr<HomeMenuDelegate>(self()));
}

void UserViewController::MenuShowAndMiss1() {
    if (menuView_->isShow()) menuView_->menuDismiss();
    else menuView_->menuShow();
}

void UserViewController::doLeftBarButtonAction() { dismissViewController(true); }

// --- Loading

void UserViewController::loadFriendList() {
    const std::weak_ptr<UserViewController> weakSelf = self();
    CommonRequestService::create()->getCommonNetworkData(
        Json::object(), "friendlist/friendList", [weakSelf](const std::optional<Json>& data, const StatusManager& status) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            if (status.networkStatus == 0) strong->friendIds_ = data;
            else platform::logf("请求失败:{}", status.errDesc.value_or(""));
            // Set after a failure too, so a friend list that cannot be fetched does not hold back
            // the bottom buttons; isFriend then keeps its earlier value.
            strong->friendsSettled_ = true;
            strong->creatTwoButtonsWhenReady();
        });
}

// userId_ goes out here as "rentoutid", while loadFriendApplicationView sends the same field as
// "personId"; which id it has to hold depends on the page's mode.
void UserViewController::loadData() {
    showWaitingIcon();
    const std::weak_ptr<UserViewController> weakSelf = self();
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"rentoutid", userId_}}, "letoneself/getRentoutUserInfo",
        [weakSelf](const std::optional<Json>& data, const StatusManager& status) {
            if (auto strong = weakSelf.lock()) strong->pageReplied(data, status);
        });
}

void UserViewController::pageReplied(const std::optional<Json>& data, const StatusManager& status) {
    // Comes before the status test so that a failed request ends the wait as well.
    dismissWaitingIcon();
    if (status.networkStatus != 0) {
        if (status.errDesc && !status.errDesc->empty()) {
            JRToast::showWithText(refusalText(status), 0.5);
        }
        // Leaves pageArrived_ false, so the bottom buttons stay unbuilt after a failure, even once
        // the friend list is there.
        return;
    }
    const Json reply = data.value_or(Json::object());
    platform::logf("dic:{}", replyForLog(reply));
    // Gives a null value for a member the reply lacks, so the steps below run in full and fall
    // back to empty models and an empty photo list. The contains test has to come first, since a
    // const reply cannot gain the key by being indexed.
    const auto member = [&reply](const char* key) {
        return reply.is_object() && reply.contains(key) ? reply[key] : Json();
    };
    // Starts from a fresh list so that the photos of an earlier reply do not pile up; entries that
    // are not strings are skipped.
    imagesArray_ = std::vector<std::string>();
    if (const Json photos = member("photos"); photos.is_array()) {
        for (const auto& photo : photos) {
            if (photo.is_string()) imagesArray_->push_back(photo.get<std::string>());
        }
    }
    const Json user = member("userinfo");
    infoDic_ = user;
    infoModel_ = HomeUserInfoModel::fromReply(user);
    // An empty model in place of none lets the row texts below read its fields without a test;
    // each row then shows its text for a missing value.
    if (!infoModel_) infoModel_ = std::make_shared<HomeUserInfoModel>();
    headView_->setInfoModel(infoModel_);
    rentInfoModel_ = HomeUserRentInfoModel::fromReply(member("rentinfo"));
    if (!rentInfoModel_) rentInfoModel_ = std::make_shared<HomeUserRentInfoModel>();

    const auto vocations = readReferenceList(ReferenceLists::kVocationFile);
    const auto horoscopes = readReferenceList(ReferenceLists::kHoroscopeFile);
    // Position n belongs to title n of kNormalTitles: a price of 5000 fen puts "50元/小时" at 0,
    // beside "订价". A row inserted in one list must go into the other at the same place.
    rowValues_ = std::vector<std::string>{
        priceRowText(rentInfoModel_->price),
        windowRowText(rentInfoModel_->starttime, rentInfoModel_->endtime),
        heightRowText(infoModel_->height),
        referenceRowText(infoModel_->vocation, vocations),
        referenceRowText(infoModel_->horoscope, horoscopes),
        askRowText(rentInfoModel_->ask),
    };
    tagNames_ = offerTagNames(rentInfoModel_->rentalrange, rentInfoModel_->skill,
                              readReferenceList(ReferenceLists::kRentalrangeFile));
    // Has to be set before creatTwoButtonsWhenReady below, which tests it.
    pageArrived_ = true;
    // The reload comes after all fields are filled, because row heights and cells are worked out
    // from them.
    mainTabkeView_->reloadData();
    creatTwoButtonsWhenReady();
}

void UserViewController::loadFriendApplicationView() {
    showWaitingIcon();
    const std::weak_ptr<UserViewController> weakSelf = self();
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"personId", userId_}}, "user/queryUserInfoByUser",
        [weakSelf](const std::optional<Json>& data, const StatusManager& status) {
            if (auto strong = weakSelf.lock()) strong->friendApplicationReplied(data, status);
        });
}

// Unlike pageReplied, a failure here is only logged, with no toast. The person and the rent fields
// are both read from the one "user" member, and no bottom buttons follow.
void UserViewController::friendApplicationReplied(const std::optional<Json>& data, const StatusManager& status) {
    dismissWaitingIcon();
    if (status.networkStatus != 0) {
        platform::logf("请求错误:{}", status.errDesc.value_or(""));
        return;
    }
    const Json reply = data.value_or(Json::object());
    platform::logf("cellDic:{}", replyForLog(reply));
    const Json user = reply.is_object() && reply.contains("user") ? reply["user"] : Json();
    infoDic_ = user;
    friendinfoModel_ = HomeUserInfoModel::fromReply(user);
    if (!friendinfoModel_) friendinfoModel_ = std::make_shared<HomeUserInfoModel>();
    // Unlike friendinfoModel_ above, this gets no empty replacement, so it may stay null.
    friendRentInfoModel_ = HomeUserRentInfoModel::fromReply(user);
    headView_->setInfoModel(friendinfoModel_);
    imagesArray_ = std::vector<std::string>();
    if (reply.is_object() && reply.contains("photos") && reply["photos"].is_array()) {
        for (const auto& photo : reply["photos"]) {
            if (photo.is_string()) imagesArray_->push_back(photo.get<std::string>());
        }
    }
    // Same order as kFriendTitles: height, vocation, horoscope.
    rowValues_ = std::vector<std::string>{
        heightRowText(friendinfoModel_->height),
        referenceRowText(friendinfoModel_->vocation, readReferenceList(ReferenceLists::kVocationFile)),
        referenceRowText(friendinfoModel_->horoscope, readReferenceList(ReferenceLists::kHoroscopeFile)),
    };
    mainTabkeView_->reloadData();
}

// --- Bottom buttons

bool UserViewController::isOwnPage() const {
    const auto owner = rentInfoModel_ ? recordInteger(rentInfoModel_->userId) : std::nullopt;
    return owner && *owner == UserPersonalInfo::instance()->_id;
}

// Both replies end here. The first finds the other's flag still false and returns; the second
// builds the buttons. buttonsBuilt_ keeps a later call from adding a second set on top.
void UserViewController::creatTwoButtonsWhenReady() {
    if (!pageArrived_ || !friendsSettled_ || buttonsBuilt_ || isFriendApplicationView_) return;
    const auto owner = rentInfoModel_ ? recordInteger(rentInfoModel_->userId) : std::nullopt;
    // friendshipOf gives none for an absent or empty list, and isFriend then keeps the value it
    // had.
    if (const auto known = friendshipOf(friendIds_, owner)) isFriend = *known;
    creatTwoButtons();
}

void UserViewController::creatTwoButtons() {
    // Set before the early return below, so one's own page also counts as settled.
    buttonsBuilt_ = true;
    const auto screen = pageScreen();
    const bool own = isOwnPage();
    if (own) {
        // With no buttons to leave room for, the table takes back the 44 points that
        // creatTableView had held free.
        mainTabkeView_->setFrame(Rect(0, 0, screen.width, screen.height - 64));
        return;
    }
    const std::weak_ptr<UserViewController> weakSelf = self();
    for (const auto& spec : muyou::bottomButtons(own, isFriend, isBtnStatus, screen)) {
        auto button = View::make<platform::Button>(spec.frame);
        button->setTitle(spec.title);
        button->setTitleColor(Color::whiteColor());
        button->setBackgroundColor(Color::rgb(126, 206, 244));
        // The title picks the handler, so these texts must match the ones bottomButtons() gives
        // out. A title changed only there would fall to the last branch and open a chat.
        if (spec.title == "加租友") {
            button->addTarget(weakSelf, &UserViewController::addBtnAction, platform::ControlEventTouchUpInside);
        } else if (spec.title == "我要预约") {
            button->addTarget(weakSelf, &UserViewController::appointmentBtnAction, platform::ControlEventTouchUpInside);
        } else {
            button->addTarget(weakSelf, &UserViewController::sendAMessageAction, platform::ControlEventTouchUpInside);
        }
        view()->addSubview(button);
        bottomButtons_.push_back(std::move(button));
    }
}

// --- Table

int UserViewController::numberOfSections(platform::TableView&) { return isFriendApplicationView_ ? 3 : 4; }

int UserViewController::numberOfRows(platform::TableView&, int section) {
    if (section == 1) return static_cast<int>(titles().size());
    return 1;
}

// The same 10 points as the band made in viewForHeader.
double UserViewController::heightForHeader(platform::TableView&, int) { return 10; }

platform::ViewRef UserViewController::viewForHeader(platform::TableView&, int) {
    auto band = View::make(Rect(0, 0, pageScreen().width, 10));
    band->setBackgroundColor(Color::rgb(245, 245, 245));
    return band;
}

double UserViewController::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    // Null until the first reply, since the table asks for heights before any record is there; the
    // introduction is then none.
    const auto* person = isFriendApplicationView_ ? friendinfoModel_.get() : infoModel_.get();
    const std::optional<std::string> introduction = person ? person->introduction : std::nullopt;
    switch (indexPath.section) {
    case 0:
        return HomeUserImageCell::heightForImageCell(imagesArray_.value_or(std::vector<std::string>()));
    case 1:
        // The note is free text, so this row is measured from it while its neighbours stay at 50.
        // The text has to be the one cellForRow puts into the cell.
        if (!isFriendApplicationView_ && indexPath.row == 5) {
            return HomeUserSignatureCell::heightForCell(rentInfoModel_ ? rentInfoModel_->ask : std::nullopt);
        }
        return 50;
    case 2:
        if (isFriendApplicationView_) return HomeUserSignatureCell::heightForCell(introduction);
        return HomeUserRentCell::heightForCell(tagNames_);
    default:
        return HomeUserSignatureCell::heightForCell(introduction);
    }
}

std::shared_ptr<platform::TableViewCell> UserViewController::cellForRow(platform::TableView& tableView,
                                                                        platform::IndexPath indexPath) {
    std::shared_ptr<platform::TableViewCell> made;
    const auto* person = isFriendApplicationView_ ? friendinfoModel_.get() : infoModel_.get();
    const std::optional<std::string> introduction = person ? person->introduction : std::nullopt;
    // Signature cells are recycled between the signature row and the "预约说明" row, so each use sets
    // title, font, text and bottom line anew and relies on nothing left in the cell.
    const auto signature = [&](double titleSize, std::optional<std::string> text) {
        auto cell = std::static_pointer_cast<HomeUserSignatureCell>(
            tableView.dequeueReusableCell(HomeUserSignatureCell::reuseIdentifier, indexPath));
        cell->label->setText("签名");
        cell->label->setFont(platform::Font::system(titleSize));
        cell->setString(std::move(text));
        cell->bottomLine->removeFromSuperview();
        return cell;
    };
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<HomeUserImageCell>(
            tableView.dequeueReusableCell(HomeUserImageCell::reuseIdentifier, indexPath));
        cell->setImagesArray(imagesArray_.value_or(std::vector<std::string>()));
        made = cell;
    } else if (indexPath.section == 1 && !isFriendApplicationView_ && indexPath.row == 5) {
        auto cell = std::static_pointer_cast<HomeUserSignatureCell>(
            tableView.dequeueReusableCell(HomeUserSignatureCell::reuseIdentifier, indexPath));
        cell->label->setText("预约说明");
        cell->label->setFont(platform::Font::system(16));
        cell->setString(rentInfoModel_ ? rentInfoModel_->ask : std::nullopt);
        // A recycled cell may have lost its line in the signature row, so it is put back here; the
        // superview test avoids adding a line that is still in place.
        if (!cell->bottomLine->superview()) cell->contentView().addSubview(cell->bottomLine);
        made = cell;
    } else if (indexPath.section == 1) {
        auto cell = std::static_pointer_cast<HomeUserMessageCell>(
            tableView.dequeueReusableCell(HomeUserMessageCell::reuseIdentifier, indexPath));
        const auto row = static_cast<std::size_t>(indexPath.row);
        cell->typeLabel->setText(titles().at(row));
        // Before the first reply there are no values, and the row shows its title with an empty
        // text.
        cell->infoLable->setText(rowValues_ && row < rowValues_->size() ? (*rowValues_)[row] : std::string());
        made = cell;
    } else if (indexPath.section == 2 && isFriendApplicationView_) {
        made = signature(14, introduction);
    } else if (indexPath.section == 2) {
        auto cell = std::static_pointer_cast<HomeUserRentCell>(
            tableView.dequeueReusableCell(HomeUserRentCell::reuseIdentifier, indexPath));
        cell->typeLabel->setText("可以租:");
        cell->setSetLabelArray(tagNames_);
        made = cell;
    } else {
        made = signature(16, isBlankString(introduction) ? std::nullopt : introduction);
    }
    made->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return made;
}

void UserViewController::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section == 0) openDiary();
}

// --- Actions

std::string UserViewController::shownPersonId() const {
    if (isFriendApplicationView_) return friendinfoModel_ ? personText(friendinfoModel_->_id) : std::string();
    return rentInfoModel_ ? personText(rentInfoModel_->userId) : std::string();
}

// True lets the caller go on at once. Otherwise it raises the prompt and returns false, and the
// caller must stop: the action is resumed later by clickedButtonAtIndex and continueAction.
bool UserViewController::profileChecked(int action) {
    if (UserPersonalInfo::instance()->nickname) return true;
    profilePrompt_ = std::make_shared<platform::AlertView>("请完善个人资料", "", std::weak_ptr<platform::AlertViewDelegate>(self()),
                                                          "取消", std::vector<std::string>{"确定"});
    profilePrompt_->setTag(action);
    profilePrompt_->show();
    return false;
}

void UserViewController::clickedButtonAtIndex(platform::AlertView& alert, int index) {
    // Index 1 is "确定"; cancelling drops the pending action.
    if (index != 1) return;
    // Copied out of the alert now, because the editor's success block runs long after the alert
    // has closed.
    const int action = alert.tag();
    auto editor = std::make_shared<PersonalInfoViewController>();
    const std::weak_ptr<UserViewController> weakSelf = self();
    editor->setSettingSuccessBlock([weakSelf, action] {
        auto strong = weakSelf.lock();
        // Saving the profile without a nickname does not resume the action; the rule of
        // profileChecked holds here too.
        if (!strong || !UserPersonalInfo::instance()->nickname) return;
        strong->continueAction(action);
    });
    if (auto* navigation = navigationController()) navigation->pushViewController(editor, true);
}

// Calls the open methods directly, not the button handlers, since the profile check has been met
// by now. An unknown code does nothing.
void UserViewController::continueAction(int action) {
    switch (action) {
    case kActionBooking: openBooking(); break;
    case kActionFriendRequest: openFriendRequest(); break;
    case kActionReport: openReport(); break;
    default: break;
    }
}

void UserViewController::addBtnAction() {
    if (isOwnPage()) {
        platform::Toast::show(*view(), "不能加自己为好友", 1.0, platform::ToastPosition::Bottom);
        return;
    }
    if (profileChecked(kActionFriendRequest)) openFriendRequest();
}

void UserViewController::openFriendRequest() {
    auto form = std::make_shared<friendVerifyViewController>();
    // The two ids come from different records: the person's id from the offer, the chat id from
    // the person's own record. Either is an empty text when its record is missing.
    form->setUserId(rentInfoModel_ ? personText(rentInfoModel_->userId) : std::string());
    form->setPersonChatId(infoModel_ ? recordText(infoModel_->personChatId) : std::string());
    // A navigation bar takes the back button's title from the screen below, so it is set on this
    // page and not on the form.
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(form, true);
}

void UserViewController::appointmentBtnAction() {
    if (profileChecked(kActionBooking)) openBooking();
}

// The form gets two different ids: userId names the person and _id the offer record. The price
// goes over in whole yuan as text, so 5000 fen arrives as "50" and a missing offer as "0".
void UserViewController::openBooking() {
    auto form = std::make_shared<HomeAppointmentViewController>();
    const auto* offer = rentInfoModel_.get();
    form->setUserId(offer ? personText(offer->userId) : std::string());
    form->set_id(offer ? personText(offer->_id) : std::string());
    form->setSelectLabelArray(tagNames_);
    form->setRentalrange(offer ? recordText(offer->rentalrange) : std::string());
    form->setPrice(bookingPriceText(offer ? offer->price : std::nullopt));
    if (auto* navigation = navigationController()) navigation->pushViewController(form, true);
}

// The order of the tests matters: profileChecked can raise the profile prompt, so it comes last
// and the prompt does not appear while there is nobody to report.
void UserViewController::transportMenuNameIndex(int index) {
    if (index == 0) showMenu();
    // Whom to report is known only with the record: until then (or after a failed load) nothing.
    else if (index == 1 && !shownPersonId().empty() && profileChecked(kActionReport)) openReport();
}

void UserViewController::openReport() {
    // Tested again because continueAction comes straight here from the profile editor, past the
    // test in transportMenuNameIndex.
    if (shownPersonId().empty()) return;
    std::int64_t shown = 0;
    const auto parsed = kv::integerValue(Json(userId_));
    if (parsed) shown = *parsed;
    if (parsed && shown == UserPersonalInfo::instance()->_id) {
        JRToast::showWithText("不能举报自己", 1.0);
        return;
    }
    auto report = std::make_shared<ReportViewController>();
    report->setUserId(shownPersonId());
    if (auto* navigation = navigationController()) navigation->pushViewController(report, true);
}

void UserViewController::openDiary() {
    // No record yet: whose diary would it be (an empty id opens the user's own).
    if (shownPersonId().empty()) return;
    auto diary = std::make_shared<MoodDiaryViewController1>();
    diary->setUserID(shownPersonId());
    if (auto* navigation = navigationController()) navigation->pushViewController(diary, true);
}

// Differs from sendMessageAction only in the name given to the chat: chatterName here, the
// nickname of the loaded record there. Both may pass an empty name.
void UserViewController::sendAMessageAction() { openChat(chatterName.value_or(std::string())); }

void UserViewController::sendMessageAction() {
    openChat(infoModel_ ? recordText(infoModel_->nickname) : std::string());
}

void UserViewController::openChat(std::string name) {
    // Without an IM id there is no conversation to open.
    if (!personChatID || personChatID->empty()) {
        platform::logf("person {} has no IM id: no chat", userId_);
        return;
    }
    auto chat = chatViewController::initWithChatter(*personChatID, 0);
    // As delegate the page answers the chat's questions about its peers through avatarWithChatter
    // and nickNameWithChatter.
    chat->setDelelgate(std::weak_ptr<chatViewControllerDelegate>(self()));
    chat->setName(std::move(name));
    // Takes effect at the push, so it has to be set before it.
    chat->setHidesBottomBarWhenPushed(true);
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(chat, true);
}

void UserViewController::inviteBtnAction() {
    auto form = std::make_shared<SubscribeViewController>();
    form->userId = userId_;
    if (auto* navigation = navigationController()) navigation->pushViewController(form, true);
}

void UserViewController::cgiRequest(const kits::qq::APIResponse& response) {
    // Both codes must be 0 for the success alert; any other result passes in silence.
    if (response.retCode != 0 || response.detailRetCode != 0) return;
    // The empty delegate keeps the closing tap away from clickedButtonAtIndex, which is meant for
    // the profile prompt.
    auto alert = std::make_shared<platform::AlertView>("操作结果", "操作成功", std::weak_ptr<platform::AlertViewDelegate>(), "我知道啦");
    alert->show();
}

void UserViewController::addAttention() {
    const auto parsed = kv::integerValue(Json(userId_));
    if (parsed && *parsed == UserPersonalInfo::instance()->_id) {
        JRToast::showWithText("不能关注自己", 1.0);
        return;
    }
    if (hasAttention) {
        JRToast::showWithText("不能重复关注", 0.3);
        return;
    }
    const std::weak_ptr<UserViewController> weakSelf = self();
    const std::string person = infoModel_ ? personText(infoModel_->_id) : std::string();
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"cuserId", person}}, "addattention.do", [weakSelf](const std::optional<Json>&, const StatusManager& status) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // A failure stores false, so the person can be tried again; after a success the test
            // above refuses a repeat.
            strong->hasAttention = status.networkStatus == 0;
            JRToast::showWithText(status.networkStatus == 0 ? std::string("关注成功") : status.errDesc.value_or(""), 0.3);
        });
}

// --- The chat screen's questions

std::optional<std::string> UserViewController::avatarWithChatter(const std::string& chatter) {
    platform::logf("chatter ======= {}", chatter);
    // Sends no request: the answer comes from the list that loadHeaderImagesAndNickName refills.
    return peerAvatar(*conversationModels_->snapshot(), chatter);
}

std::optional<std::string> UserViewController::nickNameWithChatter(const std::string& chatter) {
    return peerNickName(*conversationModels_->snapshot(), chatter);
}

void UserViewController::loadHeaderImagesAndNickName(const std::vector<std::string>& chatIds) {
    const auto user = UserPersonalInfo::instance();
    // Without a chat password nothing is looked up, and the peers already known stay.
    if (!user->chatpwd) return;
    std::string joined;
    // Each id is followed by a comma, the last one too: "a" and "b" become "a,b,".
    for (const auto& id : chatIds) joined += id + ",";
    // The token stays out of the log.
    platform::logf("looking up {} chat peers", chatIds.size());
    const std::weak_ptr<UserViewController> weakSelf = self();
    NamedRequests().getChatInfo(
        Json{{"token", user->token.value_or("")}, {"pensonChatIds", joined}},
        [weakSelf](const std::optional<Json>& data, const StatusManager& status) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            if (status.networkStatus != 0) {
                if (status.errDesc && !status.errDesc->empty()) {
                    JRToast::showWithText(refusalText(status), 0.5);
                }
                return;
            }
            // The new list is built apart and handed over whole at the end. A failed lookup
            // returns before that and keeps the old list, while a good reply without a "users"
            // array replaces it with an empty one.
            ConversationModels peers;
            const Json users = data && data->is_object() && data->contains("users") ? (*data)["users"] : Json();
            if (users.is_array()) {
                for (const auto& entry : users) {
                    if (entry.is_object()) peers.push_back(conversationModel::initWithDictionary(entry));
                }
            }
            strong->conversationModels_->replace(std::move(peers));
        });
}

// --- Sharing

void UserViewController::showMenu() { share_.open(std::weak_ptr<shareWechatMenuViewDelegate>(self())); }

void UserViewController::dismissMenuCover() { share_.close(); }

void UserViewController::shareWechatMenuViewDidClickButtonType(shareWechatMenuView&, int buttonType) {
    share_.clicked(buttonType, *view());
}

// Goes straight to the copy service, without the sheet that showMenu opens.
void UserViewController::copyUrl() { sendServiceShare(kShareCopyURL, *view()); }

}  // namespace muyou
