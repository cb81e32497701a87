/*
 * Shows a paged table of posts and keeps it in step with the server. A pull first moves the paging
 * state, loadData then asks for the page that state names, and pageArrived either fills dataSource
 * or steps the paging back. The row callbacks read dataSource, and row numbers travel through the
 * like button's tag and the index path back into the tap handlers, which check them against the
 * present size. Callbacks that may outlive the screen hold it weakly and do nothing once it is
 * gone.
 */
#include "diary/ChatFriendActionController1.h"

#include <algorithm>

#include "diary/DiaryPhotoBrowserRoute.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::Color;
using platform::Json;
using platform::Rect;
using platform::View;

ChatFriendActionController1::ChatFriendActionController1() = default;

// The refresh views are made in creatTableView, so a screen destroyed before its view loaded has
// none to detach.
ChatFriendActionController1::~ChatFriendActionController1() {
    if (refreshHeader) refreshHeader->removeFromScrollView();
    if (refreshFooter) refreshFooter->removeFromScrollView();
}

void ChatFriendActionController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("租友动态");
    paging = PostPaging{};
    const std::weak_ptr<ChatFriendActionController1> weakSelf =
        std::static_pointer_cast<ChatFriendActionController1>(shared_from_this());
    navigationItem().setRightBarButtonItem(
        platform::BarButtonItem::withTitle("添加", platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            if (auto self = weakSelf.lock()) self->publishBtnAction();
        }));
    // The table and both refresh views must exist before the request goes out, because pageArrived
    // uses them without a null check.
    creatTableView();
    loadData();
}

void ChatFriendActionController1::creatTableView() {
    const auto self = std::static_pointer_cast<ChatFriendActionController1>(shared_from_this());
    const auto screen = platform::Screen::main().points;
    mainTableView = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    mainTableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView->setBackgroundColor(Color::rgb(245, 245, 245));
    mainTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    mainTableView->registerClass<ChatFriendActionCell1>(ChatFriendActionCell1::reuseIdentifier);

    const std::weak_ptr<ChatFriendActionController1> weakSelf = self;
    refreshHeader = platform::RefreshHeader::attach(*mainTableView);
    // The controller owns the refresh view, so a strong capture here would keep the two alive
    // through each other.
    refreshHeader->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        auto feed = weakSelf.lock();
        if (!feed) return;
        // The paging has to move first, since loadData reads its page from it at once.
        feed->paging.headerPull();
        feed->loadData();
    });
    refreshFooter = platform::RefreshFooter::attach(*mainTableView);
    refreshFooter->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        auto feed = weakSelf.lock();
        if (!feed) return;
        feed->paging.footerPull();
        feed->loadData();
    });
    view()->addSubview(mainTableView);
}

void ChatFriendActionController1::loadData() {
    // This copy travels with the request, so the reply is handled as the page that was asked for
    // even if another pull has moved paging meanwhile.
    const PostPage page = paging.page();
    // Both numbers go out as text, and without a token the key is still sent, with an empty value.
    const Json parameters = {{"token", UserPersonalInfo::instance()->token.value_or("")},
                             {"from", std::to_string(page.from)},
                             {"pageSize", std::to_string(paging.pageSize)}};
    const std::weak_ptr<ChatFriendActionController1> weakSelf =
        std::static_pointer_cast<ChatFriendActionController1>(shared_from_this());
    HTTPManager::create()->postDataFromNetworkWithUrl(
        APIBaseURL() + "friendlist/findfriendList", parameters,
        [weakSelf, page](const std::optional<Json>& reply, const std::optional<HTTPManagerError>&) {
            if (auto feed = weakSelf.lock()) feed->pageArrived(reply, page);
        });
}

void ChatFriendActionController1::pageArrived(const std::optional<Json>& reply, const PostPage& page) {
    // Both are ended because the reply does not tell which pull asked for it, or whether one did:
    // viewDidLoad and reloadFromFirstPage load without a pull.
    refreshHeader->endRefreshing();
    refreshFooter->endRefreshing();
    const bool isRecord = reply && reply->is_object();
    // A missing errorCode, or one that yields no integer, counts as 0 and so as success, provided
    // the reply is an object.
    const auto errorCode = isRecord ? kv::integerValue(reply->value("errorCode", Json(0))).value_or(0) : 0;
    if (!isRecord || errorCode != 0) {
        // Refused, or no reply (the manager has said so): the rows stay and the next pull asks
        // for the page this one did not bring.
        if (isRecord) {
            JRToast::showWithText(CommonRequestService::fieldText(reply->value("errormsg", Json(""))), 1.0);
        }
        paging.failed();
        return;
    }
    // The old rows go only now that the reply has passed the check, so a failed header pull leaves
    // the list as it was. A first page without an array in "data" still empties the table.
    if (page.isUp) dataSource.clear();
    const Json& data = reply->contains("data") ? (*reply)["data"] : Json();
    if (data.is_array()) {
        for (const Json& element : data) {
            // An element that cannot be filled is skipped, so ten elements with one bad give nine
            // rows. This keeps null out of dataSource, whose records heightForRow and the tap
            // handlers dereference unchecked.
            if (auto record = ChatFriendActionUserModel::fromReply(element)) dataSource.push_back(std::move(record));
        }
    }
    paging.arrived(page);
    mainTableView->reloadData();
}

void ChatFriendActionController1::reloadFromFirstPage() {
    paging.headerPull();
    loadData();
}

int ChatFriendActionController1::numberOfRows(platform::TableView& tableView, int section) {
    (void)tableView, (void)section;
    return static_cast<int>(dataSource.size());
}

// The height is computed from the same record that cellForRow gives the cell, so the two agree. A
// row outside dataSource makes at throw instead of reading past the end.
double ChatFriendActionController1::heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    (void)tableView;
    return ChatFriendActionCell1::heightForCell(*dataSource.at(std::size_t(indexPath.row)));
}

std::shared_ptr<platform::TableViewCell> ChatFriendActionController1::cellForRow(platform::TableView& tableView,
                                                                                 platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<ChatFriendActionCell1>(
        tableView.dequeueReusableCell(ChatFriendActionCell1::reuseIdentifier, indexPath));
    cell->setModel(dataSource.at(std::size_t(indexPath.row)));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const std::weak_ptr<ChatFriendActionController1> weakSelf =
        std::static_pointer_cast<ChatFriendActionController1>(shared_from_this());
    cell->supportBtn->setTag(indexPath.row);
    // A dequeued cell may have served another row. Removing what was registered under this
    // controller's pointer keeps targets from piling up, where one tap would run supportBtnAction
    // several times.
    cell->supportBtn->removeTarget(this);
    cell->supportBtn->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control& sender) {
        if (auto feed = weakSelf.lock()) feed->supportBtnAction(static_cast<MyButton&>(sender));
    }, this);
    // The delegate is weak because the controller owns the table that holds the cell.
    cell->delegate = std::weak_ptr<ChatFriendActionCell1Delegate>(
        std::static_pointer_cast<ChatFriendActionController1>(shared_from_this()));
    cell->indexPath = indexPath;
    return cell;
}

void ChatFriendActionController1::supportBtnAction(MyButton& sender) {
    const int row = sender.tag();
    // The tag dates from when the cell was filled, and the list may have become shorter since.
    if (row < 0 || std::size_t(row) >= dataSource.size()) return;
    // Holding the record itself, not its row, keeps it alive through a reload during the request
    // and lets likeDone change the post that was tapped, whatever now stands in that row.
    const auto record = dataSource[std::size_t(row)];
    const std::weak_ptr<ChatFriendActionController1> weakSelf =
        std::static_pointer_cast<ChatFriendActionController1>(shared_from_this());
    likes_.send(record->photoid.value_or(""), record->isPraise,
                [weakSelf, record](PostLike like, const StatusManager& status) {
                    if (auto feed = weakSelf.lock()) feed->likeDone(record, like, status);
                });
}

void ChatFriendActionController1::likeDone(const std::shared_ptr<ChatFriendActionUserModel>& record, PostLike like,
                                           const StatusManager& status) {
    if (status.networkStatus != 0) {
        JRToast::showWithText(postLikeFailureText(like, status), 0.5);
        return;
    }
    // The record is updated whether or not its row is visible, since a later cellForRow fills the
    // cell from it. The block below only brings a cell already on screen up to date.
    applyPostLike(like, record->isPraise, record->readCount);
    // The row of the record now, if it is still listed and on screen: a reused cell may show
    // another post by the time the reply comes.
    const auto at = std::find(dataSource.begin(), dataSource.end(), record);
    // The search compares pointers, so once a reload has replaced the records the old one is not
    // found, even if the same post is listed again.
    if (at == dataSource.end()) return;
    auto* cell = dynamic_cast<ChatFriendActionCell1*>(
        mainTableView->cellForRow(platform::IndexPath{0, int(at - dataSource.begin())}));
    if (cell && cell->model() == record && cell->supportBtn->myButtonBlock) {
        cell->supportBtn->myButtonBlock(postLikeStep(like));
    }
}

void ChatFriendActionController1::clickBtnAction(platform::Button& sender, const std::vector<std::string>& images,
                                                 platform::IndexPath indexPath) {
    if (indexPath.row < 0 || std::size_t(indexPath.row) >= dataSource.size()) return;
    const auto& record = *dataSource[std::size_t(indexPath.row)];
    DiaryPhotos photos;
    photos.index = sender.tag();
    // A last empty string, as left by a trailing comma in the joined URLs, is not counted: {"a",
    // "b", ""} gives 3 - 1 = 2, and {"a", "b"} gives 2 as well. The empty check must precede
    // back(), which needs an element.
    photos.allIndex = int(images.size()) - (!images.empty() && images.back().empty() ? 1 : 0);
    photos.desString = record.dyname;
    photos.imageArray = images;
    photos.photoId = record._id;
    if (auto* navigation = navigationController()) openDiaryPhotoBrowser(*navigation, photos);
}

void addMomentsPost(platform::NavigationController& stack, std::function<void()> published) {
    auto compose = std::make_shared<MoodDiaryPubilshViewController>();
    // Set before the push, so the compose screen has its callback from the moment it is shown.
    compose->successblock = std::move(published);
    stack.pushViewController(compose, true);
}

void ChatFriendActionController1::publishBtnAction() {
    const std::weak_ptr<ChatFriendActionController1> weakSelf =
        std::static_pointer_cast<ChatFriendActionController1>(shared_from_this());
    if (auto* navigation = navigationController()) {
        addMomentsPost(*navigation, [weakSelf] {
            if (auto feed = weakSelf.lock()) feed->reloadFromFirstPage();
        });
    }
}

}  // namespace muyou
