/*
 * Shows a paged feed of posts as a collection in which each post is a section, its photos are the
 * items, and its text and counts sit in the header and footer. Loading sends the current page's
 * range, and the reply is merged into userArray before the collection is reloaded. Taps lead to
 * the photo browser, to a like request or to the page for a new post. Request and button callbacks
 * hold the controller weakly, so one that arrives after its release does nothing.
 */
#include "diary/ChatFriendActionController.h"

#include <algorithm>

#include "chat/chatListViewController.h"
#include "diary/ChatFriendActionCell.h"
#include "diary/ChatFriendActionFooterView.h"
#include "diary/ChatFriendActionHeaderView.h"
#include "diary/DiaryPhotoBrowserRoute.h"
#include "diary/HomeMoodDiaryModel.h"
#include "diary/PostPageReply.h"
#include "diary/ChatFriendActionController1.h"
#include "net/CommonRequestService.h"
#include "net/NamedRequests.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::CollectionView;
using platform::IndexPath;
using platform::Json;
using platform::Rect;

namespace {

constexpr double kCollectionFeedToastSeconds = 0.5;

}  // namespace

ChatFriendActionController::ChatFriendActionController() = default;

ChatFriendActionController::~ChatFriendActionController() {
    // Both are null when the view was never loaded, since creatCollectionView is what sets them.
    if (refreshHeader) refreshHeader->removeFromScrollView();
    if (refreshFooter) refreshFooter->removeFromScrollView();
}

void ChatFriendActionController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("租友动态");
    // Reset before the collection is made, because the refresh controls are given paging and
    // loadData reads its first page from it.
    paging = PostPaging{};
    creatCollectionView();
    loadData();
    creatPublishButton();
}

void ChatFriendActionController::creatPublishButton() {
    const std::weak_ptr<ChatFriendActionController> weakSelf =
        std::static_pointer_cast<ChatFriendActionController>(shared_from_this());
    navigationItem().setRightBarButtonItem(
        platform::BarButtonItem::withTitle("添加", platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
            if (auto self = weakSelf.lock()) self->publishBtnAction();
        }));
}

void ChatFriendActionController::creatCollectionView() {
    const auto self = std::static_pointer_cast<ChatFriendActionController>(shared_from_this());
    mainCollectionView = makePostCollection(self, ChatFriendActionCell::itemSide(), ChatFriendActionFooterView::height,
                                            platform::EdgeInsets{10, 70, 10, 30});
    mainCollectionView->registerClass<ChatFriendActionCell>(ChatFriendActionCell::reuseIdentifier);
    mainCollectionView->registerSupplementaryClass<ChatFriendActionHeaderView>(
        platform::collectionElementKindSectionHeader, ChatFriendActionHeaderView::reuseIdentifier);
    mainCollectionView->registerSupplementaryClass<ChatFriendActionFooterView>(
        platform::collectionElementKindSectionFooter, ChatFriendActionFooterView::reuseIdentifier);

    const std::weak_ptr<ChatFriendActionController> weakSelf = self;
    const auto refresh = attachPostRefresh(*mainCollectionView, weakSelf, paging, [weakSelf] {
        if (auto feed = weakSelf.lock()) feed->loadData();
    });
    // Kept so that replied can end their spinning and the destructor can detach them.
    refreshHeader = refresh.header;
    refreshFooter = refresh.footer;
    view()->addSubview(mainCollectionView);
}

// --- Loading ---

void ChatFriendActionController::loadData() {
    showWaitingIcon();
    // The page is fixed when the request is sent and travels with the callback, so the reply is
    // matched to the page it asked for even if paging has moved on meanwhile.
    const PostPage page = paging.page();
    const Json parameters = {{"from", std::to_string(page.from)}, {"pageSize", std::to_string(paging.pageSize)}};
    const std::weak_ptr<ChatFriendActionController> weakSelf =
        std::static_pointer_cast<ChatFriendActionController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        parameters, "friendlist/findfriendList",
        [weakSelf, page](const std::optional<Json>& data, const StatusManager& status) {
            if (auto feed = weakSelf.lock()) feed->replied(page, data, status);
        });
}

void ChatFriendActionController::replied(const PostPage& page, const std::optional<Json>& data,
                                         const StatusManager& status) {
    // Waiting signs end before the reply is looked at, so a failed load clears them as well. Both
    // controls are ended because the reply does not tell which of them, if either, began the load.
    dismissWaitingIcon();
    refreshHeader->endRefreshing();
    refreshFooter->endRefreshing();
    if (takePostPage(userArray, paging, page, data, status)) mainCollectionView->reloadData();
}

void ChatFriendActionController::reloadFromFirstPage() {
    // Must come before loadData, which takes its range from paging at once.
    paging.headerPull();
    loadData();
}

void ChatFriendActionController::getActionCount() {
    const std::weak_ptr<ChatFriendActionController> weakSelf =
        std::static_pointer_cast<ChatFriendActionController>(shared_from_this());
    NamedRequests().getActionCountByToken(CommonRequestService::sessionToken(),
                                          [weakSelf](const std::optional<Json>& data, const StatusManager& status) {
        // Nothing here uses the controller itself; the check drops a reply that comes after the
        // page has gone, so it neither shows a toast nor changes the stored count.
        if (!weakSelf.lock()) return;
        if (status.networkStatus != 0) {
            JRToast::showWithText(refusalText(status), kCollectionFeedToastSeconds);
            return;
        }
        // A reply without a count leaves the one kept.
        if (const auto count = actionCountOf(data)) platform::UserDefaults::standard().setString(*count, kActionCountKey);
    });
}

// --- The collection ---

int ChatFriendActionController::numberOfSections(CollectionView&) { return static_cast<int>(userArray.size()); }

// Counts with the same split that cellForItem indexes into, so each item has a URL. The two must
// change together, or at() throws there.
int ChatFriendActionController::numberOfItems(CollectionView&, int section) {
    return static_cast<int>(diaryImageUrls(userArray.at(std::size_t(section))->images).size());
}

std::shared_ptr<platform::CollectionViewCell> ChatFriendActionController::cellForItem(CollectionView& collectionView,
                                                                                     IndexPath indexPath) {
    auto cell = std::static_pointer_cast<ChatFriendActionCell>(
        collectionView.dequeueReusableCell(ChatFriendActionCell::reuseIdentifier, indexPath));
    const auto urls = diaryImageUrls(userArray.at(std::size_t(indexPath.section))->images);
    cell->setImage(urls.at(std::size_t(indexPath.item())));
    return cell;
}

std::shared_ptr<platform::CollectionReusableView> ChatFriendActionController::viewForSupplementaryElement(
    CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
    const auto& record = userArray.at(std::size_t(indexPath.section));
    if (kind == platform::collectionElementKindSectionHeader) {
        auto header = std::static_pointer_cast<ChatFriendActionHeaderView>(
            collectionView.dequeueReusableSupplementaryView(kind, ChatFriendActionHeaderView::reuseIdentifier, indexPath));
        header->setUserModel(record);
        return header;
    }
    // Any kind other than the header is answered with a footer.
    auto footer = std::static_pointer_cast<ChatFriendActionFooterView>(
        collectionView.dequeueReusableSupplementaryView(kind, ChatFriendActionFooterView::reuseIdentifier, indexPath));
    footer->setUserModel(record);
    const std::weak_ptr<ChatFriendActionController> weakSelf =
        std::static_pointer_cast<ChatFriendActionController>(shared_from_this());
    // supportBtnAction reads the section back from the tag. It is set at every dequeue because a
    // reused footer may have served another section.
    footer->supportBtn->setTag(indexPath.section);
    // Takes off the target this controller added when the footer was used before. Without it, a
    // footer reused twice would send three like requests for one tap.
    footer->supportBtn->removeTarget(this);
    footer->supportBtn->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control& sender) {
        if (auto feed = weakSelf.lock()) feed->supportBtnAction(static_cast<MyButton&>(sender));
    }, this);
    return footer;
}

std::optional<platform::Size> ChatFriendActionController::referenceSizeForHeader(CollectionView& collectionView,
                                                                                 int section) {
    // The header's height follows from its post, so it is asked for by section, while the footer's
    // fixed height was given when the collection was made.
    return platform::Size{collectionView.bounds().width(),
                          ChatFriendActionHeaderView::heightForView(*userArray.at(std::size_t(section)))};
}

void ChatFriendActionController::didSelectItem(CollectionView&, IndexPath indexPath) {
    const auto& record = *userArray.at(std::size_t(indexPath.section));
    // The whole post's photos go to the browser, with the tapped item's index.
    const DiaryPhotos photos = diaryPhotosOfPost(record.dyname, record.images, record._id, indexPath.item());
    if (auto* stack = navigationController()) openDiaryPhotoBrowser(*stack, photos);
}

// --- Likes and posts ---

void ChatFriendActionController::supportBtnAction(MyButton& sender) {
    const int section = sender.tag();
    // Guards against a tag that no longer fits the list: with three posts, tags 0 to 2 pass and 3
    // is ignored.
    if (section < 0 || std::size_t(section) >= userArray.size()) return;
    // The callback keeps the record and not its section number, as a reload before the reply may
    // move the post or remove it.
    const auto record = userArray[std::size_t(section)];
    const std::weak_ptr<ChatFriendActionController> weakSelf =
        std::static_pointer_cast<ChatFriendActionController>(shared_from_this());
    likes_.send(record->photoid.value_or(""), record->isPraise,
                [weakSelf, record](PostLike like, const StatusManager& status) {
                    if (auto feed = weakSelf.lock()) feed->likeDone(record, like, status);
                });
}

void ChatFriendActionController::likeDone(const std::shared_ptr<ChatFriendActionUserModel>& record, PostLike like,
                                          const StatusManager& status) {
    if (status.networkStatus != 0) {
        JRToast::showWithText(postLikeFailureText(like, status), kCollectionFeedToastSeconds);
        return;
    }
    // The record is changed even when its post is no longer listed or in view, so a footer filled
    // from it later starts from the new state.
    applyPostLike(like, record->isPraise, record->readCount);
    // The footer of the record now, if it is still listed and in view.
    const auto at = std::find(userArray.begin(), userArray.end(), record);
    // The search compares pointers, so the same post loaded again as a new object does not match.
    if (at == userArray.end()) return;
    // The position in the list is the section: the third record gives IndexPath{2, 0}. A null
    // result stays null through the cast and is tested below.
    auto* footer = dynamic_cast<ChatFriendActionFooterView*>(mainCollectionView->supplementaryView(
        platform::collectionElementKindSectionFooter, IndexPath{int(at - userArray.begin()), 0}));
    // The footer may still show another record, whose count must not move, so its model is
    // compared first. The step then changes the footer in place, without reloading the collection.
    if (footer && footer->userModel() == record && footer->supportBtn->myButtonBlock) {
        footer->supportBtn->myButtonBlock(postLikeStep(like));
    }
}

void ChatFriendActionController::publishBtnAction() {
    const std::weak_ptr<ChatFriendActionController> weakSelf =
        std::static_pointer_cast<ChatFriendActionController>(shared_from_this());
    if (auto* navigation = navigationController()) {
        // The new post changes which posts fall on which page, so the feed starts again from the
        // first page and does not insert the post itself.
        addMomentsPost(*navigation, [weakSelf] {
            if (auto feed = weakSelf.lock()) feed->reloadFromFirstPage();
        });
    }
}

}  // namespace muyou
