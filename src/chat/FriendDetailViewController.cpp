/*
 * Shows one friend's record in a three-section table and answers the table, the menu, the share
 * sheet, the profile prompt and the chat. viewDidLoad builds the views before it starts the
 * request, because the reply writes into the header view and reloads the table. The reply fills
 * imageArray_, dataSource_ and signature_, which the table callbacks read, so new values show
 * after a reload. userId_ has to be set before the view loads, since the request sends it; person
 * is read when a chat is opened.
 */
#include "chat/FriendDetailViewController.h"

#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserHeaderImageView.h"
#include "home/UserPageRules.h"
#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/ReferenceLists.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "profile/PersonalInfoViewController.h"
#include "settings/ReportViewController.h"
#include "ui/base/ColorUtil.h"
#include "ui/forms/MVSaveButtonView.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::Color;
using platform::Json;
using platform::Rect;
using platform::View;

namespace {

// The order matches the values replied appends: index 0 is the height, 1 the vocation, 2 the
// horoscope. cellForRow pairs the two lists by index, so they have to change together.
const std::vector<std::string> kFriendDetailTitles = {"身高", "职业", "星座"};

std::optional<std::string> friendDetailText(const Json& record, const char* key) {
    return kv::textAt(record, key);
}

}  // namespace

std::string friendReferenceText(const RecordNumber& code, const std::optional<Json>& list) {
    if (!code || code->is_null() || !list || !list->is_object()) return kNotFilled;
    // The keys of a JSON object are texts, so the code is looked up by its text: code 3 finds the
    // entry under "3".
    const auto name = list->find(recordText(code));
    // A value that is not a string counts as missing, since reading it as a string below would
    // fail.
    if (name == list->end() || !name->is_string()) return kNotFilled;
    return name->get<std::string>();
}

FriendDetailViewController::FriendDetailViewController() = default;
FriendDetailViewController::~FriendDetailViewController() = default;

// shared_from_this needs a shared_ptr that already owns the object, so this cannot be used in the
// constructor; the delegates and callbacks are wired from viewDidLoad on.
std::shared_ptr<FriendDetailViewController> FriendDetailViewController::self() {
    return std::static_pointer_cast<FriendDetailViewController>(shared_from_this());
}

const std::vector<std::string>& FriendDetailViewController::labelArray() const { return kFriendDetailTitles; }

void FriendDetailViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("租友详情");
    auto item = platform::BarButtonItem::withImage(platform::Image::named("gengduo"));
    // The screen's own navigation item holds this action, so a strong capture would form a cycle
    // and keep the screen alive after it is popped.
    const std::weak_ptr<FriendDetailViewController> weakSelf = self();
    item->setAction([weakSelf](platform::BarButtonItem&) {
        if (auto strong = weakSelf.lock()) strong->menuButtonAction();
    });
    navigationItem().setRightBarButtonItem(item);
    creatTableView();
    loadData();
}

void FriendDetailViewController::creatTableView() {
    const auto page = self();
    const double width = platform::Screen::main().points.width;
    mainTableView_ = View::make<platform::TableView>(view()->bounds());
    mainTableView_->setAutoresizingMask(platform::FlexibleWidth | platform::FlexibleHeight);
    mainTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(page));
    mainTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(page));
    mainTableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView_->setBackgroundColor(colorWithHexString("#f5f5f5"));
    // cellForRow casts dequeued cells without a check, so each identifier has to stay registered
    // with the class that cellForRow expects.
    mainTableView_->registerClass<HomeUserImageCell>(HomeUserImageCell::reuseIdentifier);
    mainTableView_->registerClass<HomeUserMessageCell>(HomeUserMessageCell::reuseIdentifier);
    mainTableView_->registerClass<HomeUserSignatureCell>(HomeUserSignatureCell::reuseIdentifier);
    headerView_ = HomeUserHeadView::create(Rect(0, 0, width, 130));
    const std::weak_ptr<FriendDetailViewController> weakSelf = page;
    headerView_->setTouchBlock([weakSelf](const std::optional<std::string>& url) {
        if (auto strong = weakSelf.lock()) strong->openHeadImage(url);
    });
    mainTableView_->setTableHeaderView(headerView_);
    footerView_ = View::make<MVSaveButtonView>(Rect(0, 0, width, 300));
    footerView_->button->setTitle("发消息");
    footerView_->button->addTarget(weakSelf, &FriendDetailViewController::sendMessageAction,
                                   platform::ControlEventTouchUpInside);
    mainTableView_->setTableFooterView(footerView_);
    view()->addSubview(mainTableView_);
}

// --- Loading

void FriendDetailViewController::loadData() {
    showWaitingIcon();
    // The reply can arrive after the screen has closed; the weak pointer then fails to lock and
    // the reply is dropped.
    const std::weak_ptr<FriendDetailViewController> weakSelf = self();
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"personId", userId_}}, "user/queryUserInfoByUser",
        [weakSelf](const std::optional<Json>& data, const StatusManager& status) {
            if (auto strong = weakSelf.lock()) strong->replied(data, status);
        });
}

void FriendDetailViewController::replied(const std::optional<Json>& data, const StatusManager& status) {
    // Runs before the status is looked at, so the waiting icon goes away on failure as well as on
    // success.
    dismissWaitingIcon();
    // Returning here leaves dataSource_ empty: section 1 has no rows, while the photo and
    // signature sections keep their one row each.
    if (status.networkStatus != 0) {
        platform::Toast::show(*view(), status.errDesc.value_or(""), 0.5, platform::ToastPosition::Center);
        return;
    }
    const Json reply = data.value_or(Json::object());
    // Checks before indexing, because a const object cannot add an absent key; a reply that is no
    // object, or lacks the key, gives null, which the code below treats as no value.
    const auto member = [&reply](const char* key) { return reply.is_object() && reply.contains(key) ? reply[key] : Json(); };
    imageArray_.clear();
    if (const Json photos = member("photos"); photos.is_array()) {
        for (const auto& photo : photos) {
            // Entries that are not strings are skipped, so ["a.jpg", null, "b.jpg"] gives two
            // images.
            if (photo.is_string()) imageArray_.push_back(photo.get<std::string>());
        }
    }
    auto model = HomeUserInfoModel::fromReply(member("user"));
    // An empty model replaces a missing one, so the lines below need no null check and the three
    // rows are still made.
    if (!model) model = std::make_shared<HomeUserInfoModel>();
    // The values are appended without clearing, so this has to run once per screen, as the single
    // load in viewDidLoad ensures. A second run would make six rows, and at() in cellForRow would
    // throw at the fourth title.
    dataSource_.push_back(heightRowText(model->height));
    dataSource_.push_back(friendReferenceText(model->vocation, readReferenceList(ReferenceLists::kVocationFile)));
    dataSource_.push_back(friendReferenceText(model->horoscope, readReferenceList(ReferenceLists::kHoroscopeFile)));
    if (model->introduction) signature_ = *model->introduction;
    headerView_->setInfoModel(model);
    // Has to follow the assignments above, because the row count, the row heights and the cells
    // are all worked out from them.
    mainTableView_->reloadData();
}

// --- Table

int FriendDetailViewController::numberOfSections(platform::TableView&) { return 3; }

int FriendDetailViewController::numberOfRows(platform::TableView&, int section) {
    // Section 1 has no rows until the reply is in and three afterwards; the other sections have
    // one row from the start.
    return section == 1 ? static_cast<int>(dataSource_.size()) : 1;
}

double FriendDetailViewController::heightForHeader(platform::TableView&, int) { return 10; }

// The view's height of 10 has to agree with heightForHeader.
platform::ViewRef FriendDetailViewController::viewForHeader(platform::TableView&, int) {
    auto gap = View::make(Rect(0, 0, platform::Screen::main().points.width, 10));
    gap->setBackgroundColor(colorWithHexString("#f5f5f5"));
    return gap;
}

// The photo and signature heights are measured from the same imageArray_ and signature_ that
// cellForRow puts into the cells, so the row fits its content only while both use the same values.
double FriendDetailViewController::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    switch (indexPath.section) {
    case 0: return HomeUserImageCell::heightForImageCell(imageArray_);
    case 1: return 50;
    default: return HomeUserSignatureCell::heightForCell(signature_);
    }
}

std::shared_ptr<platform::TableViewCell> FriendDetailViewController::cellForRow(platform::TableView& tableView,
                                                                                platform::IndexPath indexPath) {
    std::shared_ptr<platform::TableViewCell> made;
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<HomeUserImageCell>(
            tableView.dequeueReusableCell(HomeUserImageCell::reuseIdentifier, indexPath));
        cell->setImagesArray(imageArray_);
        made = cell;
    } else if (indexPath.section == 1) {
        auto cell = std::static_pointer_cast<HomeUserMessageCell>(
            tableView.dequeueReusableCell(HomeUserMessageCell::reuseIdentifier, indexPath));
        // The row indexes both the titles and the values; it stays in range because numberOfRows
        // returns the size of dataSource_.
        const auto row = static_cast<std::size_t>(indexPath.row);
        cell->typeLabel->setText(kFriendDetailTitles.at(row));
        cell->infoLable->setText(dataSource_.at(row));
        made = cell;
    } else {
        auto cell = std::static_pointer_cast<HomeUserSignatureCell>(
            tableView.dequeueReusableCell(HomeUserSignatureCell::reuseIdentifier, indexPath));
        cell->label->setText("签名");
        cell->label->setFont(platform::Font::system(16));
        cell->setString(signature_);
        cell->bottomLine->removeFromSuperview();
        made = cell;
    }
    // This removes the highlight only; a tap on the photo row still reaches didSelectRow.
    made->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return made;
}

void FriendDetailViewController::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section == 0) openDiary();
}

// --- Actions

void FriendDetailViewController::openHeadImage(const std::optional<std::string>& url) {
    if (url == UserPageShare::defaultHeadImageURL()) return;
    // Converts the image's bounds to the coordinates of the screen's view, because the header
    // scrolls with the table and its own frame would not tell where the image now appears.
    const Rect frame = headerView_->imageView->convertRectTo(headerView_->imageView->bounds(), view().get());
    UserHeaderImageView::showViewWithImage(headerView_->imageView->image(), frame);
}

void FriendDetailViewController::openDiary() {
    auto diary = std::make_shared<MoodDiaryViewController1>();
    diary->setUserID(userId_);
    // Without a navigation controller there is nothing to push onto, and the tap has no effect.
    if (auto* navigation = navigationController()) navigation->pushViewController(diary, true);
}

void FriendDetailViewController::menuButtonAction() {
    const double width = platform::Screen::main().points.width;
    // The menu ends 10 points from the right edge: at a width of 375 it starts at 241 and, 124
    // wide, reaches 365. The order of the entries fixes the indexes transportMenuNameIndex
    // handles.
    auto menu = HomeMenueView::create(Rect(width - 134, 64, 124, 106), {"分享", "举报"}, {"分享", "举报"});
    menu->setDelegate(std::weak_ptr<HomeMenuDelegate>(self()));
    // Kept weakly, so menuView() gives null once nothing else holds the menu.
    menuView_ = menu;
    menu->menuShow();
}

// Index 0 is "分享" and 1 is "举报", as listed in menuButtonAction; other indexes do nothing.
void FriendDetailViewController::transportMenuNameIndex(int index) {
    if (index == 0) share_.open(std::weak_ptr<shareWechatMenuViewDelegate>(self()));
    else if (index == 1) report();
}

void FriendDetailViewController::shareWechatMenuViewDidClickButtonType(shareWechatMenuView&, int buttonType) {
    // The screen only passes the button on and lends its view; share_ opened the sheet and handles
    // the choice.
    share_.clicked(buttonType, *view());
}

void FriendDetailViewController::report() {
    if (UserPersonalInfo::instance()->nickname) {
        openReport();
        return;
    }
    // Held in a member so that the prompt outlives this method; the answer comes back through
    // clickedButtonAtIndex.
    profilePrompt_ = std::make_shared<platform::AlertView>("请完善个人资料", "", std::weak_ptr<platform::AlertViewDelegate>(self()),
                                                          "取消", std::vector<std::string>{"确定"});
    profilePrompt_->show();
}

void FriendDetailViewController::clickedButtonAtIndex(platform::AlertView&, int index) {
    // "取消" has index 0 and "确定", the first of the other buttons, has index 1, so cancelling ends
    // here.
    if (index != 1) return;
    auto editor = std::make_shared<PersonalInfoViewController>();
    const std::weak_ptr<FriendDetailViewController> weakSelf = self();
    editor->setSettingSuccessBlock([weakSelf] {
        auto strong = weakSelf.lock();
        // The nickname is checked again because a successful save need not have set one; without
        // it no report opens.
        if (strong && UserPersonalInfo::instance()->nickname) strong->openReport();
    });
    if (auto* navigation = navigationController()) navigation->pushViewController(editor, true);
}

void FriendDetailViewController::openReport() {
    // userId_ is a text and the session's _id a number, so they are compared as integers: "42"
    // matches 42. A text with no integer value cannot match and goes on to the report screen.
    const auto shown = kv::integerValue(Json(userId_));
    if (shown && *shown == UserPersonalInfo::instance()->_id) {
        JRToast::showWithText("不能举报自己", 1.0);
        return;
    }
    auto screen = std::make_shared<ReportViewController>();
    screen->setUserId(userId_);
    if (auto* navigation = navigationController()) navigation->pushViewController(screen, true);
}

void FriendDetailViewController::sendMessageAction() {
    const auto chatter = friendDetailText(person, "personChatId").value_or("");
    // A record without an IM id has no conversation to open.
    if (chatter.empty()) {
        platform::logf("friend {} has no IM id: no chat", userId_);
        return;
    }
    auto chat = chatViewController::initWithChatter(chatter, 0);
    // The chat asks this screen for head images and names through avatarWithChatter and
    // nickNameWithChatter.
    chat->setDelelgate(std::weak_ptr<chatViewControllerDelegate>(self()));
    chat->setName(friendDetailText(person, "nickname").value_or(""));
    // Set before the push, since the bar is hidden as part of the push itself.
    chat->setHidesBottomBarWhenPushed(true);
    // The back button shown over a pushed screen comes from the item of the screen beneath it, so
    // the title is set here and not on the chat.
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(chat, true);
}

// --- The chat's questions

std::optional<std::string> FriendDetailViewController::avatarWithChatter(const std::string& chatter) {
    // Each question takes a snapshot of its own, so a later one can see newer peer records than an
    // earlier one.
    return peerAvatar(*convationModels->snapshot(), chatter);
}

std::optional<std::string> FriendDetailViewController::nickNameWithChatter(const std::string& chatter) {
    return peerNickName(*convationModels->snapshot(), chatter);
}

}  // namespace muyou
