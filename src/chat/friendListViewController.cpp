/*
 * Fetches the user's friends, sorts them into titled sections and feeds them to a table from which
 * a friend can be opened or deleted. An applied reply fills friendIds_, array_ and allData_; the
 * table callbacks then take a section's title from array_ and its friends from allData_, so the
 * two have to fit each other. Loads and deletions both raise listGeneration_, which decides
 * whether a reply still counts. The table must exist before the first load, whose reply reloads
 * it.
 */
#include "chat/friendListViewController.h"

#include <algorithm>

#include "chat/FriendBlockList.h"
#include "chat/FriendDetailViewController.h"
#include "chat/FriendNotifications.h"
#include "chat/friendApplicationViewController.h"
#include "net/CommonRequestService.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/kits/IMKit.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "profile/FollowListViewController.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/ListTableViewCell1.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::Color;
using platform::Json;
using platform::Rect;
using platform::View;

namespace {

Color friendListHex(const char* hex) { return colorWithHexString(hex).value_or(Color::black()); }

// A record that is no object, a missing key and a null value all give empty text, so an empty
// result doesn't tell which it was.
std::string friendListRecordText(const Json& record, const char* key) {
    const auto it = record.is_object() ? record.find(key) : record.end();
    if (!record.is_object() || it == record.end() || it->is_null()) return {};
    return CommonRequestService::fieldText(*it);
}


}  // namespace

friendListViewController::friendListViewController() = default;

friendListViewController::~friendListViewController() = default;

// Needs a std::shared_ptr that already owns the controller, so it can't be called from the
// constructor.
std::shared_ptr<friendListViewController> friendListViewController::self() {
    return std::static_pointer_cast<friendListViewController>(shared_from_this());
}

void friendListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("租友");
    view()->setBackgroundColor(friendListHex("#f5f5f5"));
    creatTableView();
    loadFriendList();
    const std::weak_ptr<friendListViewController> weakSelf = self();
    platform::NotificationCenter::defaultCenter().addObserver(
        notificationOwner(), kFriendsChangedNotification, [weakSelf](const platform::Notification&) {
            // A list out of view loads when it comes back (viewWillAppear).
            if (auto strong = weakSelf.lock(); strong && strong->isShown()) strong->loadFriendList();
        });
}

void friendListViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Opening the screen sends one request, from viewDidLoad: appeared_ is still false here and
    // the load is skipped. Coming back from a friend's detail finds it true and sends a second
    // one.
    if (appeared_) loadFriendList();
    appeared_ = true;
}

void friendListViewController::creatTableView() {
    const auto screen = platform::Screen::main().points;
    friendListTableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    friendListTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self()));
    friendListTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self()));
    friendListTableView_->setBackgroundColor(friendListHex("#f5f5f5"));
    friendListTableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    friendListTableView_->registerClass<ListTableViewCell1>(ListTableViewCell1::reuseIdentifier);
    friendListTableView_->setTableHeaderView(creatHeaderView());
    view()->addSubview(friendListTableView_);
}

platform::ViewRef friendListViewController::creatHeaderView() {
    const double width = platform::Screen::main().points.width;
    auto header = View::make(Rect(0, 0, width, kRowHeight));
    header->setBackgroundColor(Color::whiteColor());
    auto image = View::make<platform::ImageView>(Rect(10, 10, 40, 40));
    image->setImage(platform::Image::named("zuyouzijian"));
    image->setCornerRadius(3);
    image->setClipsToBounds(true);
    header->addSubview(image);
    auto label = View::make<platform::Label>(Rect(60, 15, 200, 30));
    label->setText("租友自荐");
    label->setTextColor(friendListHex("#111111"));
    label->setFont(platform::Font::system(16));
    header->addSubview(label);
    auto rule = View::make(Rect(0, 59.5, width, 0.5));
    rule->setBackgroundColor(friendListHex("#d2d2d2"));
    header->addSubview(rule);
    // Spans the whole row and is added last, over the image and label, so a tap anywhere on the
    // row lands on it. The clear background lets them show through.
    requestsButton_ = View::make<platform::Button>(Rect(0, 0, width, kRowHeight));
    requestsButton_->setBackgroundColor(Color::clear());
    requestsButton_->setAccessibilityLabel("租友自荐");
    requestsButton_->addTarget(std::weak_ptr<friendListViewController>(self()), &friendListViewController::openRequests,
                               platform::ControlEventTouchUpInside);
    header->addSubview(requestsButton_);
    return header;
}

// --- Loading

std::vector<FriendRecord> friendListViewController::friendIds() const {
    std::vector<FriendRecord> records;
    records.reserve(friendIds_.size());
    for (const auto& record : friendIds_) records.push_back(*record);
    return records;
}

void friendListViewController::loadFriendList() {
    showWaitingIcon();
    friendIds_.clear();
    const std::weak_ptr<friendListViewController> weakSelf = self();
    // Gives this load its own number for the reply to compare with the latest. With loads 4 and 5
    // both under way, the answer to 4 finds listGeneration_ at 5 and is dropped; the answer to 5
    // is applied unless a deletion has raised the count to 6.
    const auto generation = ++listGeneration_;
    CommonRequestService::create()->getCommonNetworkData(
        Json::object(), "friendlist/friendList",
        [weakSelf, generation](const std::optional<Json>& data, const StatusManager& status) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            // Comes before the checks below, so that a failed or outdated reply also ends the
            // waiting that its own load began.
            strong->dismissWaitingIcon();
            if (status.networkStatus != 0 || generation != strong->listGeneration_) return;
            // A reply whose data is no list counts as no friends. The list is the reply's alone,
            // also when an earlier load answers after this one was sent.
            strong->friendIds_ = data ? shareFriendRecords(*data) : std::vector<SharedFriendRecord>{};
            strong->loadHeaderImagesAndNickName(strong->friendIds_);
            // Titles and friends come from one call and go in before reloadData, because
            // cellForRow looks up each title of array_ in allData_.
            auto sections = friendSections(strong->friendIds_);
            strong->array_ = std::move(sections.titles);
            // With no sections the former ones stay, unseen: there is no title to show them.
            if (!strong->array_.empty()) strong->allData_ = std::move(sections.friendsByTitle);
            strong->friendListTableView_->reloadData();
        });
}

// Asks for the peer records of these friends; the friend list itself isn't touched. Without an IM
// id for the signed-in user it sends nothing. imIds gets one entry per friend in the same order,
// an empty one where a record has no personChatId.
void friendListViewController::loadHeaderImagesAndNickName(const std::vector<SharedFriendRecord>& friends) {
    const auto user = UserPersonalInfo::instance();
    if (!user->personChatId || user->personChatId->empty()) return;
    std::vector<std::string> imIds;
    imIds.reserve(friends.size());
    for (const auto& record : friends) imIds.push_back(friendListRecordText(*record, "personChatId"));
    // Holds the peer list and not the controller, so a reply that comes after this screen has gone
    // can still fill the list if a friend detail keeps it. The error toasts take no view and don't
    // depend on the screen either.
    const std::weak_ptr<ChatPeerList> peers = conversationModels_;
    lookUpPeers(imIds, peerLookups_, [peers](PeerLookupOutcome outcome) {
        switch (outcome.kind) {
        case PeerLookupOutcome::Kind::Accepted:
            if (const auto list = peers.lock()) list->replace(std::move(outcome.peers));
            return;
        case PeerLookupOutcome::Kind::Refused: JRToast::showWithText(outcome.errormsg, 1.0); return;
        case PeerLookupOutcome::Kind::NoObject: return;
        case PeerLookupOutcome::Kind::Failed: JRToast::showWithText("网络连接错误，请稍后再试", 1.0); return;
        }
    });
}

// --- Table

int friendListViewController::numberOfSections(platform::TableView&) { return static_cast<int>(array_.size()); }

int friendListViewController::numberOfRows(platform::TableView&, int section) {
    const auto found = allData_.find(array_.at(static_cast<std::size_t>(section)));
    return found == allData_.end() ? 0 : static_cast<int>(found->second.size());
}

std::shared_ptr<platform::TableViewCell> friendListViewController::cellForRow(platform::TableView& tableView,
                                                                              platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<ListTableViewCell1>(
        tableView.dequeueReusableCell(ListTableViewCell1::reuseIdentifier, indexPath));
    // Section and row must match the current array_ and allData_: at() throws std::out_of_range on
    // an index left over from before a reload instead of reading past the end.
    const auto& members = allData_.at(array_.at(static_cast<std::size_t>(indexPath.section)));
    cell->setDic(*members.at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

double friendListViewController::heightForRow(platform::TableView&, platform::IndexPath) { return kRowHeight; }

double friendListViewController::heightForHeader(platform::TableView&, int) { return kSectionHeaderHeight; }

platform::ViewRef friendListViewController::viewForHeader(platform::TableView&, int section) {
    auto header = View::make(Rect(0, 0, platform::Screen::main().points.width, kSectionHeaderHeight));
    header->setBackgroundColor(friendListHex("#f5f5f5"));
    auto title = View::make<platform::Label>();
    title->setText(array_.at(static_cast<std::size_t>(section)));
    title->setFont(platform::Font::system(10));
    title->setTextColor(friendListHex("#646464"));
    // Has to run before setFrame, which takes the fitted size from the label and centres it on y
    // 7. A label 12 high gets y 1 and ends at 13, inside the header's 15.
    title->sizeToFit();
    title->setFrame(Rect(20, 7 - title->frame().height() / 2, title->frame().width(), title->frame().height()));
    header->addSubview(title);
    return header;
}

std::vector<std::string> friendListViewController::sectionIndexTitles(platform::TableView&) { return sectionName(); }

// A title's place on the index bar is not its section number, so the title is looked up in array_
// by text. With array_ {"A", "L"}, a tap on "L" comes with index 12 and gives section 1, while "B"
// has no section and gives -1.
int friendListViewController::sectionForSectionIndexTitle(platform::TableView& tableView, const std::string& title,
                                                          int index) {
    if (index == 0) tableView.setContentOffset(tableView.minimumContentOffset());
    platform::Toast::show(*view(), title, kIndexToastSeconds, platform::ToastPosition::Center);
    const auto found = std::find(array_.begin(), array_.end(), title);
    return found == array_.end() ? -1 : static_cast<int>(found - array_.begin());
}

bool friendListViewController::canEditRow(platform::TableView&, platform::IndexPath) { return true; }

// Only starts the deletion: the row stays until the service confirms and friendDeleted takes it
// out. deleteFriend gets a copy of the record, since the index path may point at another friend by
// the time the reply comes.
void friendListViewController::commitEditingStyle(platform::TableView&, platform::TableViewCellEditingStyle style,
                                                  platform::IndexPath indexPath) {
    if (style != platform::TableViewCellEditingStyle::Delete) return;
    const auto& members = allData_.at(array_.at(static_cast<std::size_t>(indexPath.section)));
    deleteFriend(*members.at(static_cast<std::size_t>(indexPath.row)));
}

void friendListViewController::deleteFriend(FriendRecord record) {
    // Read out here because the record is moved into the callback below. A record without "_id"
    // sends a null friendId.
    const Json friendId = record.is_object() && record.contains("_id") ? record["_id"] : Json();
    const std::weak_ptr<friendListViewController> weakSelf = self();
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"friendId", friendId}}, "friendlist/delFriendSInOut",
        [weakSelf, record = std::move(record)](const std::optional<Json>&, const StatusManager& status) {
            auto strong = weakSelf.lock();
            if (!strong) return;
            if (status.networkStatus != 0) {
                platform::Toast::show(*strong->view(), status.errDesc.value_or(""), 0.5, platform::ToastPosition::Center);
                return;
            }
            strong->friendDeleted(record);
        });
}

void friendListViewController::friendDeleted(const FriendRecord& record) {
    ++listGeneration_;  // a load under way answers with the friend still in it
    // The rows may have moved since the swipe (another deletion answered first): find it again.
    const auto title = friendInitial(record);
    // The title comes from friendInitial, so the friend is found only if that agrees with the
    // title friendSections filed it under.
    const auto section = std::find(array_.begin(), array_.end(), title);
    auto members = allData_.find(title);
    // Both look-ups count: after a reply without friends array_ is empty while allData_ still
    // holds the former sections, and those have no row on screen to delete.
    if (section != array_.end() && members != allData_.end()) {
        // Compares whole records and not pointers, because the callback carries a copy. Of two
        // equal records the first goes.
        const auto row = std::find_if(members->second.begin(), members->second.end(),
                                      [&record](const SharedFriendRecord& shown) { return *shown == record; });
        if (row != members->second.end()) {
            // Worked out before erase, which invalidates row. The second of three friends in
            // section 1 gives path {1, 1}; numberOfRows then already answers 2 when deleteRows
            // tells the table.
            const platform::IndexPath path{static_cast<int>(section - array_.begin()),
                                           static_cast<int>(row - members->second.begin())};
            members->second.erase(row);
            friendListTableView_->deleteRows({path}, platform::TableViewRowAnimation::Fade);
        }
    }
    // Runs whether or not a row was found, as the service has already ended the friendship. A
    // record without an IM id leaves nothing to block.
    const auto imId = friendListRecordText(record, "personChatId");
    if (!imId.empty()) blockInIM(imId);
}

void friendListViewController::blockInIM(const std::string& imId) {
    // Blocks the deleted friend both ways, waiting for the IM session while it logs in again; a
    // block that still fails is told on this screen (the friendship is gone on the service all
    // the same).
    const std::weak_ptr<friendListViewController> weakSelf = self();
    platform::kits::IMClient::shared().blockUser(
        imId, true, [weakSelf, imId](const std::optional<platform::kits::IMError>& error) {
            if (!error) return;
            // Logged before the lock, so the failure is on record even when the screen has closed
            // and can't show the toast.
            platform::logf("blocking {} failed: {}", imId, error->description);
            if (auto strong = weakSelf.lock())
                platform::Toast::show(*strong->view(), kImBlockFailedText, 1.0, platform::ToastPosition::Center);
        });
}

void friendListViewController::didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    tableView.deselectRow(indexPath, true);
    const auto& record = *allData_.at(array_.at(static_cast<std::size_t>(indexPath.section)))
                              .at(static_cast<std::size_t>(indexPath.row));
    auto detail = std::make_shared<FriendDetailViewController>();
    detail->setUserId(friendListRecordText(record, "_id"));
    detail->person = record;
    // The same list object, not a copy, so a look-up that answers after the detail opens reaches
    // it too.
    detail->convationModels = conversationModels_;
    detail->setHidesBottomBarWhenPushed(true);
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(detail, true);
}

void friendListViewController::attention() {
    auto followed = std::make_shared<myAttentionViewController>();
    followed->setFriends(friendIds());
    pushFollowList(followed);
}

void friendListViewController::fansList() {
    auto followers = std::make_shared<myFansViewController>();
    followers->setMyfriends(friendIds());
    pushFollowList(followers);
}

// Shared last step of attention and fansList. Without a navigation controller nothing is pushed,
// and the new list is released when the caller returns.
void friendListViewController::pushFollowList(const std::shared_ptr<platform::ViewController>& list) {
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    list->setHidesBottomBarWhenPushed(true);
    if (auto* navigation = navigationController()) navigation->pushViewController(list, true);
}

void friendListViewController::openRequests() {
    auto requests = std::make_shared<friendApplicationViewController>();
    requests->isPop = false;
    requests->setHidesBottomBarWhenPushed(true);
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(requests, true);
}

}  // namespace muyou
