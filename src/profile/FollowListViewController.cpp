/*
 * Runs two list screens, followed users and fans, from one controller whose kind_ supplies the
 * title, the request, the function that turns a reply into rows, and the way old rows are treated.
 * Each appearance goes from viewWillAppear to loadRows, whose reply handler fills rows_ and
 * reloads the table. The table callbacks read rows_ by index, so a change to it has to be followed
 * by a reload. Selecting a row matches its record against friends_ to decide how the person's page
 * is opened.
 */
#include "profile/FollowListViewController.h"

#include "home/UserViewController.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/ListTableViewCell1.h"

namespace muyou {

using platform::Color;
using platform::Json;
using platform::Rect;
using platform::View;

namespace {

// Returns a pointer into the caller's object, not a copy, so it is good only while that object
// lives unchanged. None, a value that is not an object and a missing key all give null.
const Json* followMember(const std::optional<Json>& object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

Color followBackground() { return colorWithHexString("#f5f5f5").value_or(Color::rgb(245, 245, 245)); }

}  // namespace

// Each entry wraps its user in an array, of which the first element is taken. Entries of another
// shape are skipped, not treated as an error: {"atten": [{"user": [{"_id": "7"}]}, {"user": []}]}
// gives one row, the record with "_id" 7.
std::vector<Json> followedUsersOf(const std::optional<Json>& data) {
    std::vector<Json> users;
    const Json* entries = followMember(data, "atten");
    if (!entries || !entries->is_array()) return users;
    for (const auto& entry : *entries) {
        if (!entry.is_object()) continue;
        const auto user = entry.find("user");
        if (user == entry.end() || !user->is_array() || user->empty() || !user->front().is_object()) continue;
        users.push_back(user->front());
    }
    return users;
}

// Here the list holds the user records directly, so there is nothing to unwrap; elements that are
// not objects are dropped.
std::vector<Json> followersOf(const std::optional<Json>& data) {
    std::vector<Json> followers;
    const Json* list = followMember(data, "friendIds");
    if (!list || !list->is_array()) return followers;
    for (const auto& record : *list) {
        if (record.is_object()) followers.push_back(record);
    }
    return followers;
}

// Compares ids as text. The loop goes on after a match, so if two friends share the id, the chat
// id and name of the later one stand. With no match isFriend is left as the struct sets it.
PersonPageOpening personPageOpening(const Json& record, const std::vector<Json>& friends) {
    PersonPageOpening opening;
    opening.userId = kv::textAt(record, "_id").value_or("");
    for (const auto& friendRecord : friends) {
        if (!friendRecord.is_object() || kv::textAt(friendRecord, "_id").value_or("") != opening.userId) continue;
        opening.isFriend = true;
        opening.personChatID = kv::textAt(friendRecord, "personChatId");
        opening.chatterName = kv::textAt(friendRecord, "nickname");
    }
    return opening;
}

// --- The screen

FollowListViewController::~FollowListViewController() {
    if (tableView_) {
        tableView_->setDataSource({});
        tableView_->setDelegate({});
    }
}

void FollowListViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    view()->setBackgroundColor(followBackground());
    if (auto* navigation = navigationController()) navigation->navigationBar().setTintColor(Color::whiteColor());
    if (kind_.titleOnNavigationItemOnly) {
        navigationItem().setTitle(kind_.title);
    } else {
        setTitle(kind_.title);
    }
    rows_.clear();

    auto self = std::static_pointer_cast<FollowListViewController>(shared_from_this());
    const auto screen = platform::Screen::main().bounds().size;
    tableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height));
    tableView_->setBackgroundColor(followBackground());
    tableView_->setAutoresizingMask(platform::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView_->registerClass<ListTableViewCell1>(ListTableViewCell1::reuseIdentifier);
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(tableView_);
}

void FollowListViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (!kind_.keepsRowsUntilReply) {
        // The reload must follow the clear at once: cellForRow uses at(), which throws if the
        // table still asks for a row that is gone.
        rows_.clear();
        tableView_->reloadData();
    }
    loadRows();
}

void FollowListViewController::loadRows() {
    // Numbers each request so that only the newest reply counts. If the screen appears again while
    // request 1 is out, request 2 is sent and reply 1 is dropped, whichever arrives first. For the
    // kind that appends, this also keeps two replies from being added one after the other.
    const auto request = ++latestRequest_;
    const std::weak_ptr<FollowListViewController> weakSelf =
        std::static_pointer_cast<FollowListViewController>(shared_from_this());
    (NamedRequests().*kind_.request)(
        UserPersonalInfo::instance()->token, [weakSelf, request](const std::optional<Json>& data, const StatusManager& status) {
            // The strong reference keeps the screen alive to the end of the handler; a screen
            // already gone ignores the reply.
            auto strong = weakSelf.lock();
            if (!strong || request != strong->latestRequest_) return;
            // A refusal leaves rows_ alone, so the kind that keeps its rows goes on showing the
            // last list, while the other stays as viewWillAppear emptied it.
            if (status.networkStatus != 0) {
                platform::Toast::show(*strong->view(), refusalText(status), kToastSeconds, platform::ToastPosition::Center);
                return;
            }
            auto rows = strong->kind_.rowsOf(data);
            if (strong->kind_.keepsRowsUntilReply) {
                strong->rows_ = std::move(rows);
            } else {
                // Appending gives just this reply's rows, because viewWillAppear emptied the list
                // before asking.
                strong->rows_.insert(strong->rows_.end(), rows.begin(), rows.end());
            }
            strong->tableView_->reloadData();
        });
}

int FollowListViewController::numberOfRows(platform::TableView&, int) { return static_cast<int>(rows_.size()); }

std::shared_ptr<platform::TableViewCell> FollowListViewController::cellForRow(platform::TableView& tableView,
                                                                              platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<ListTableViewCell1>(
        tableView.dequeueReusableCell(ListTableViewCell1::reuseIdentifier, indexPath));
    cell->setDic(rows_.at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

double FollowListViewController::heightForRow(platform::TableView&, platform::IndexPath) { return kRowHeight; }

void FollowListViewController::didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    tableView.deselectRow(indexPath, true);
    // The record is looked up at the time of the tap, so it is the one now in rows_ at that index.
    const auto opening = personPageOpening(rows_.at(static_cast<std::size_t>(indexPath.row)), friends_);
    auto page = std::make_shared<UserViewController>();
    page->setUserId(opening.userId);
    // For anyone else the page keeps its own defaults for these three members.
    if (opening.isFriend) {
        page->isFriend = true;
        page->personChatID = opening.personChatID;
        page->chatterName = opening.chatterName;
    }
    // The back button seen on the pushed page is taken from the item of the screen beneath it, so
    // it is set on this screen and not on the page.
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
}

// Empties its rows at each appearance, then appends the unwrapped users from the reply.
myAttentionViewController::myAttentionViewController()
    : FollowListViewController({.titleOnNavigationItemOnly = true,
                                .title = "我的关注",
                                .keepsRowsUntilReply = false,
                                .request = &NamedRequests::myAttentionsListWithToken,
                                .rowsOf = &followedUsersOf}) {}

// Leaves the old rows on show until a successful reply replaces them whole, so returning to this
// screen does not blank the list.
myFansViewController::myFansViewController()
    : FollowListViewController({.titleOnNavigationItemOnly = false,
                                .title = "我的粉丝",
                                .keepsRowsUntilReply = true,
                                .request = &NamedRequests::myfansListWithToken,
                                .rowsOf = &followersOf}) {}

}  // namespace muyou
