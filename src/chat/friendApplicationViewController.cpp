/*
 * Shows the received friend requests in a table, loads them page by page and sends the user's
 * answer to one of them. The appearance of the screen and the two pull gestures set from_ and
 * type_ and then call getData, whose reply replaces or extends applications_ and reloads the
 * table. A button tap goes through the row number in its tag to answer(), which posts the choice;
 * on success answered() updates the matching record and, for an agreement, the friend state
 * elsewhere. The replies hold the controller weakly, so a closed screen is not kept alive by a
 * pending request.
 */
#include "chat/friendApplicationViewController.h"

#include <algorithm>

#include "chat/FriendApplicationCell.h"
#include "chat/FriendBlockList.h"
#include "chat/FriendNotifications.h"
#include "home/UserViewController.h"
#include "net/CommonRequestService.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/base/DismissBarButton.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

constexpr double kAnswerFailureSeconds = 0.5;
constexpr double kAgreedMarkSeconds = 1.0;

}  // namespace

friendApplicationViewController::friendApplicationViewController() = default;

// Both are null when the view was never loaded, hence the checks.
friendApplicationViewController::~friendApplicationViewController() {
    if (refreshHeader_) refreshHeader_->removeFromScrollView();
    if (refreshFooter_) refreshFooter_->removeFromScrollView();
}

// Builds the table and its refresh views but sends no request; the first page is asked for in
// viewWillAppear.
void friendApplicationViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(hexColor("F5F5F5"));
    if (auto* navigation = navigationController()) navigation->navigationBar().setTintColor(Color::whiteColor());
    setTitleLabelString("租友自荐");
    type_ = 0;
    from_ = 0;
    pageSize_ = kFriendApplicationPageSize;

    const auto screen = platform::Screen::main().points;
    tableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height));
    tableView_->setBackgroundColor(hexColor("F5F5F5"));
    tableView_->setAutoresizingMask(platform::FlexibleHeight);
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView_->registerClass<FriendApplicationCell>(FriendApplicationCell::reuseIdentifier);
    // The controller must already be owned by a shared_ptr when its view loads, as
    // shared_from_this depends on it. The table gets weak references because the controller owns
    // the table, and strong ones would form a cycle.
    auto self = std::dynamic_pointer_cast<friendApplicationViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(tableView_);

    const std::weak_ptr<friendApplicationViewController> weakSelf = self;
    refreshHeader_ = platform::RefreshHeader::attach(*tableView_);
    refreshHeader_->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        if (auto strong = weakSelf.lock()) strong->headerRefresh();
    });
    refreshFooter_ = platform::RefreshFooter::attach(*tableView_);
    refreshFooter_->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        if (auto strong = weakSelf.lock()) strong->footerRefresh();
    });

    // Read once here, so a change to isPop after the view has loaded has no effect on the button.
    if (isPop) navigationItem().setLeftBarButtonItem(dismissBarButton(*this));
}

void friendApplicationViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Each appearance starts again from the first page: after pulls up the paging state would
    // otherwise append a page that is already shown.
    from_ = 0;
    type_ = 0;
    getData();
}

// The current rows stay in place while the request runs; they are cleared when a good reply
// arrives.
void friendApplicationViewController::headerRefresh() {
    from_ = 0;
    type_ = 0;
    getData();
}

// The offset moves before the request is sent: with a page size of 20, the first pull up goes from
// 0 to 20 and the second to 40. getData undoes the step on failure.
void friendApplicationViewController::footerRefresh() {
    from_ += pageSize_;
    type_ = 1;
    getData();
}

void friendApplicationViewController::getData() {
    showWaitingIcon();
    const std::weak_ptr<friendApplicationViewController> weakSelf =
        std::dynamic_pointer_cast<friendApplicationViewController>(shared_from_this());
    // The offset and the mode are copied at sending time because another pull or a new appearance
    // can change from_ and type_ before the reply comes. The reply is then handled as it was asked
    // for.
    const auto sentFrom = from_;
    const bool appends = type_ != 0;
    CommonRequestService::create()->getCommonNetworkData(
        findFriendListParams(from_, pageSize_), kFindFriendListPath,
        [weakSelf, sentFrom, appends](const std::optional<Json>& data, const StatusManager& status) {
            auto self = weakSelf.lock();
            if (!self) return;
            // Done before the status is looked at, so that the waiting icon goes away on failure
            // as well as on success.
            self->dismissWaitingIcon();
            // The step back applies only while from_ still has the value this request was sent
            // with. A failed pull up for 40 returns from_ to 20, but if a pull down has reset it
            // to 0 meanwhile, it stays 0.
            if (status.networkStatus != 0) {
                // A failed pull up asks for the same page at the next pull, not the one after it.
                if (appends && self->from_ == sentFrom) self->from_ = std::max<std::int64_t>(0, sentFrom - self->pageSize_);
                self->endRefreshing();
                return;
            }
            // Clearing waits for success, so a failed refresh leaves the old rows visible.
            if (!appends) self->applications_.clear();
            for (auto& record : FriendApplicationModel::listOf(data)) self->applications_.push_back(std::move(record));
            if (self->tableView_) self->tableView_->reloadData();
            self->endRefreshing();
        });
}

// Ends both views whichever one was pulled, since getData doesn't record what started it; a load
// on appearance starts from neither.
void friendApplicationViewController::endRefreshing() {
    if (refreshHeader_) refreshHeader_->endRefreshing();
    if (refreshFooter_) refreshFooter_->endRefreshing();
}

void friendApplicationViewController::doAgreeButtonAction(int row) { answer(row, FriendAnswer::Agree); }

void friendApplicationViewController::doRefuseButtonAction(int row) { answer(row, FriendAnswer::Refuse); }

// The row is checked because it comes from a button's tag, and the list may have shrunk since that
// cell was filled. The ids are copied out of the record before sending: a page reply can rebuild
// applications_ while the answer is under way, and a reference or row number kept for later could
// then point at something else.
void friendApplicationViewController::answer(int row, FriendAnswer answer) {
    if (row < 0 || row >= int(applications_.size())) return;
    const auto& record = applications_[row];
    const auto requestId = record._id.value_or("");
    const auto requesterChatId = record.personChatId.value_or("");
    const auto params = friendAnswerParams(UserPersonalInfo::instance()->personChatId.value_or(""), record, answer);
    platform::StatusHUD::showWait("正在请求...");
    const std::weak_ptr<friendApplicationViewController> weakSelf =
        std::dynamic_pointer_cast<friendApplicationViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        params, kAddFriendListUpdatePath,
        [weakSelf, requestId, requesterChatId, answer](const std::optional<Json>&, const StatusManager& status) {
            // Comes before the check on the controller, because the HUD is not owned by this
            // screen: if the screen has gone, the wait must still be taken down.
            platform::StatusHUD::dismiss();
            auto self = weakSelf.lock();
            if (!self) return;
            // On failure the record's status is left as it was and the table is not reloaded, so
            // the same request can be answered again.
            if (status.networkStatus != 0) {
                platform::Toast::show(*self->view(), refusalText(status), kAnswerFailureSeconds);
                return;
            }
            self->answered(requestId, requesterChatId, answer);
        });
}

// The request is found again by its id: a page that came in meanwhile may have moved its row, or
// taken it away. The IM block is lifted for the request's sender, whatever became of its row.
void friendApplicationViewController::answered(const std::string& requestId, const std::string& requesterChatId,
                                               FriendAnswer answer) {
    const auto found = std::find_if(applications_.begin(), applications_.end(),
                                    [&](const FriendApplicationModel& r) { return r._id.value_or("") == requestId; });
    if (answer == FriendAnswer::Agree) {
        platform::StatusHUD::showSuccess("成功添加对方为好友", kAgreedMarkSeconds);
        liftImBlock(requesterChatId);
        platform::NotificationCenter::defaultCenter().post(kFriendsChangedNotification);
    }
    // A request whose row has gone needs no redraw, but the steps for an agreement above have
    // already run by then.
    if (found == applications_.end()) return;
    // The number of the enum value is stored directly as the record's status, so the values of
    // FriendAnswer must keep agreeing with the status numbers of FriendApplicationModel.
    found->status = static_cast<std::int64_t>(answer);
    const int row = int(found - applications_.begin());
    if (tableView_) tableView_->reloadRows({platform::IndexPath{0, row}}, platform::TableViewRowAnimation::None);
}

int friendApplicationViewController::numberOfRows(platform::TableView&, int) { return int(applications_.size()); }

// The cast relies on the cell class registered under this identifier in viewDidLoad. A row outside
// the list gets the dequeued cell without a new model or button wiring.
std::shared_ptr<platform::TableViewCell> friendApplicationViewController::cellForRow(platform::TableView& tableView,
                                                                                     platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<FriendApplicationCell>(
        tableView.dequeueReusableCell(FriendApplicationCell::reuseIdentifier, indexPath));
    const int row = indexPath.row;
    if (row < 0 || row >= int(applications_.size())) return cell;
    cell->setModel(applications_[row]);
    const std::weak_ptr<friendApplicationViewController> weakSelf =
        std::dynamic_pointer_cast<friendApplicationViewController>(shared_from_this());
    // Cells are reused, so the old targets are removed first; otherwise they would pile up and one
    // tap would send several answers. The row is read from the tag at the time of the tap: a cell
    // that served row 3 and now serves row 7 carries tag 7 and answers row 7.
    const auto wire = [&](platform::Button& button, void (friendApplicationViewController::*action)(int)) {
        button.setTag(row);
        button.removeTarget(nullptr);
        button.addTarget(platform::ControlEventTouchUpInside, [weakSelf, action](platform::Control& sender) {
            if (auto self = weakSelf.lock()) ((*self).*action)(sender.tag());
        });
    };
    wire(cell->agreeBtn(), &friendApplicationViewController::doAgreeButtonAction);
    wire(cell->refuseBtn(), &friendApplicationViewController::doRefuseButtonAction);
    return cell;
}

double friendApplicationViewController::heightForRow(platform::TableView&, platform::IndexPath) {
    return FriendApplicationCell::height;
}

// The row is deselected first, so the highlight is cleared even when the index turns out to be
// outside the list.
void friendApplicationViewController::didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    tableView.deselectRow(indexPath, true);
    const int row = indexPath.row;
    if (row < 0 || row >= int(applications_.size())) return;
    auto page = std::make_shared<UserViewController>();
    // The id and the friend-request mode are set before the page is pushed. A record without a
    // user id passes an empty text.
    page->setUserId(applications_[row].userId.value_or(""));
    page->setIsFriendApplicationView(true);
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    // Without a navigation controller the new page is simply released and the tap opens nothing.
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setTintColor(Color::whiteColor());
        navigation->pushViewController(page, true);
    }
}

}  // namespace muyou
