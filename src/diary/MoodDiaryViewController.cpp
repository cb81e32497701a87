/*
 * Shows posts in a collection view where a section is a post, its items are the photos, its header
 * the text and its footer the buttons. Pages are requested through loadData(), merged into
 * dataArray by takePostPage() and drawn from there, so the array must match what the collection is
 * told. Likes and deletions hold on to the post itself while a request runs, and look up its
 * section again when the reply arrives, because sections move. The callbacks hold the controller
 * weakly and do nothing once it is gone.
 */
#include "diary/MoodDiaryViewController.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "diary/DiaryPhotoBrowserRoute.h"
#include "diary/HomeMoodDiaryCell.h"
#include "diary/HomeMoodDiaryFooterView.h"
#include "diary/HomeMoodDiaryHeaderView.h"
#include "diary/MoodDiaryCellLayout.h"
#include "diary/MoodDiaryViewController1.h"
#include "diary/PostPageReply.h"
#include "net/CommonRequestService.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/overlays/AlertController.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::CollectionView;
using platform::IndexPath;
using platform::Json;
using platform::Rect;

namespace {

constexpr double kCollectionDiaryToastSeconds = 0.5;

}  // namespace

MoodDiaryViewController::MoodDiaryViewController() = default;

MoodDiaryViewController::~MoodDiaryViewController() {
    // Both are null if the view never loaded.
    if (refreshHeaderView) refreshHeaderView->removeFromScrollView();
    if (refreshFooterView) refreshFooterView->removeFromScrollView();
}

void MoodDiaryViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    setTitleLabelString("心情日记");
    // The "添加" button is offered only when no user id is set.
    if (userID_.empty()) {
        const std::weak_ptr<MoodDiaryViewController> weakSelf =
            std::static_pointer_cast<MoodDiaryViewController>(shared_from_this());
        navigationItem().setRightBarButtonItem(platform::BarButtonItem::withTitle(
            "添加", platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
                auto self = weakSelf.lock();
                // addDiaryPost() takes the stack by reference, so there has to be one.
                if (!self || !self->navigationController()) return;
                addDiaryPost(*self->navigationController(), [weakSelf] {
                    if (auto diary = weakSelf.lock()) diary->reloadCollectionView();
                });
            }));
    }
    // Paging starts afresh before the refresh views are attached and before loadData() takes its
    // first page from it.
    paging = PostPaging{};
    creatCollectionView();
    loadData();
}

void MoodDiaryViewController::creatCollectionView() {
    const auto self = std::static_pointer_cast<MoodDiaryViewController>(shared_from_this());
    mainCollectionView = makePostCollection(self, HomeMoodDiaryCell::itemSide(), HomeMoodDiaryFooterView::height,
                                            platform::EdgeInsets{16.67, 10, 10, 10});
    // The cell, header and footer classes are registered before the collection can ask for them,
    // as the dequeue calls below refer to them by identifier.
    mainCollectionView->registerClass<HomeMoodDiaryCell>(HomeMoodDiaryCell::reuseIdentifier);
    mainCollectionView->registerSupplementaryClass<HomeMoodDiaryHeaderView>(
        platform::collectionElementKindSectionHeader, HomeMoodDiaryHeaderView::reuseIdentifier);
    mainCollectionView->registerSupplementaryClass<HomeMoodDiaryFooterView>(
        platform::collectionElementKindSectionFooter, HomeMoodDiaryFooterView::reuseIdentifier);

    const std::weak_ptr<MoodDiaryViewController> weakSelf = self;
    // The loading callback is owned by views that this controller keeps, so a strong pointer in it
    // would keep the controller alive for good.
    const auto refresh = attachPostRefresh(*mainCollectionView, weakSelf, paging, [weakSelf] {
        if (auto diary = weakSelf.lock()) diary->loadData();
    });
    refreshHeaderView = refresh.header;
    refreshFooterView = refresh.footer;
    view()->addSubview(mainCollectionView);
}

// --- Loading ---

void MoodDiaryViewController::loadData() {
    Json parameters = Json::object();
    if (!userID_.empty()) parameters["personalid"] = userID_;
    // The page is fixed here and travels with the request, so the reply is matched to the page it
    // was asked for even if paging has moved on.
    const PostPage page = paging.page();
    parameters["from"] = fmt::format("{}", page.from);
    parameters["pageSize"] = fmt::format("{}", paging.pageSize);
    const std::weak_ptr<MoodDiaryViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        parameters, "photo/findPhotoList",
        [weakSelf, page](const std::optional<Json>& data, const StatusManager& status) {
            if (auto diary = weakSelf.lock()) diary->replied(page, data, status);
        });
}

// Both indicators stop whatever the outcome, as the reply does not tell which of them started the
// load. The collection is redrawn only if takePostPage() reports that it should be.
void MoodDiaryViewController::replied(const PostPage& page, const std::optional<Json>& data,
                                      const StatusManager& status) {
    refreshHeaderView->endRefreshing();
    refreshFooterView->endRefreshing();
    if (takePostPage(dataArray, paging, page, data, status)) mainCollectionView->reloadData();
}

// The collection is redrawn while the list is empty, so it does not ask for sections that are
// gone; at() would throw for them. headerPull() comes before loadData(), which reads the page to
// ask for from paging.
void MoodDiaryViewController::reloadCollectionView() {
    dataArray.clear();
    paging.emptied();
    mainCollectionView->reloadData();
    paging.headerPull();
    loadData();
}

// --- The collection ---

int MoodDiaryViewController::numberOfSections(CollectionView&) { return static_cast<int>(dataArray.size()); }

// Uses the count of photos shown, not of photos listed, so a post has at most nine items.
int MoodDiaryViewController::numberOfItems(CollectionView&, int section) {
    return diaryShownPhotoCount(dataArray.at(std::size_t(section))->images);
}

std::shared_ptr<platform::CollectionViewCell> MoodDiaryViewController::cellForItem(CollectionView& collectionView,
                                                                                  IndexPath indexPath) {
    auto cell = std::static_pointer_cast<HomeMoodDiaryCell>(
        collectionView.dequeueReusableCell(HomeMoodDiaryCell::reuseIdentifier, indexPath));
    // The address list is split again for each cell. It must be at least as long as the count
    // given by numberOfItems(), since at() throws for an item beyond its end.
    const auto urls = diaryImageUrls(dataArray.at(std::size_t(indexPath.section))->images);
    cell->setImage(urls.at(std::size_t(indexPath.item())));
    return cell;
}

std::shared_ptr<platform::CollectionReusableView> MoodDiaryViewController::viewForSupplementaryElement(
    CollectionView& collectionView, const std::string& kind, IndexPath indexPath) {
    const auto& post = dataArray.at(std::size_t(indexPath.section));
    if (kind == platform::collectionElementKindSectionHeader) {
        auto header = std::static_pointer_cast<HomeMoodDiaryHeaderView>(
            collectionView.dequeueReusableSupplementaryView(kind, HomeMoodDiaryHeaderView::reuseIdentifier, indexPath));
        header->setDiaryModel(post);
        headerView = header;
        return header;
    }
    auto footer = std::static_pointer_cast<HomeMoodDiaryFooterView>(
        collectionView.dequeueReusableSupplementaryView(kind, HomeMoodDiaryFooterView::reuseIdentifier, indexPath));
    footer->setDiaryModel(post);
    // An empty id is passed on as no value, so the footer can tell the two kinds of diary apart.
    footer->setUserId(userID_.empty() ? std::nullopt : std::optional<std::string>(userID_));
    const std::weak_ptr<MoodDiaryViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController>(shared_from_this());
    // The tag is how a tap finds its post. It holds only while the section keeps its number, which
    // is why a deletion reloads the sections that remain.
    footer->delButton().setTag(indexPath.section);
    // Footers are reused, so the handler of the earlier use is removed first; otherwise handlers
    // would pile up and one tap would ask about deleting several times. The last argument of
    // addTarget() is the key that removeTarget() goes by.
    footer->delButton().removeTarget(this);
    footer->delButton().addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control& sender) {
        if (auto diary = weakSelf.lock()) diary->deleteMoodDiary(static_cast<platform::Button&>(sender));
    }, this);
    footer->supportBtn().setTag(indexPath.section);
    footer->supportBtn().removeTarget(this);
    footer->supportBtn().addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control& sender) {
        if (auto diary = weakSelf.lock()) diary->supportBtnAction(static_cast<MyButton&>(sender));
    }, this);
    footerView = footer;
    return footer;
}

// A post without text gets no header when no user id is set; with one, the header keeps the height
// it works out for itself.
double MoodDiaryViewController::headerHeight(const HomeMoodDiaryModel& post) const {
    if (userID_.empty() && post.dyname.empty()) return 0;
    return HomeMoodDiaryHeaderView::heightForView(post);
}

std::optional<platform::Size> MoodDiaryViewController::referenceSizeForHeader(CollectionView& collectionView,
                                                                              int section) {
    return platform::Size{collectionView.bounds().width(), headerHeight(*dataArray.at(std::size_t(section)))};
}

void MoodDiaryViewController::didSelectItem(CollectionView&, IndexPath indexPath) {
    const auto& post = *dataArray.at(std::size_t(indexPath.section));
    // The tapped item's number goes along, so the browser can open at that photo.
    const DiaryPhotos photos = diaryPhotosOfPost(post.dyname, post.images, post._id, indexPath.item());
    if (auto* stack = navigationController()) openDiaryPhotoBrowser(*stack, photos);
}

// Compares pointers, not contents: a post that was removed, or loaded again as a new object, is
// not found.
std::optional<int> MoodDiaryViewController::sectionOf(const std::shared_ptr<HomeMoodDiaryModel>& post) const {
    const auto at = std::find(dataArray.begin(), dataArray.end(), post);
    if (at == dataArray.end()) return std::nullopt;
    return static_cast<int>(at - dataArray.begin());
}

// --- Likes ---

void MoodDiaryViewController::supportBtnAction(MyButton& sender) {
    const int section = sender.tag();
    // A tag may be out of date if the list has shrunk since the footer was drawn, so it is checked
    // before use.
    if (section < 0 || std::size_t(section) >= dataArray.size()) return;
    // A copy of the shared pointer, which keeps the post valid for the reply even if the list is
    // emptied meanwhile.
    const auto post = dataArray[std::size_t(section)];
    if (!post->_id || likes_.running(*post->_id)) return;  // a second tap before the reply is ignored
    const std::weak_ptr<MoodDiaryViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController>(shared_from_this());
    // Shown only after the checks above, so that each icon put up has a request whose reply takes
    // it down in likeDone().
    showWaitingIcon();
    likes_.send(*post->_id, post->isPraise, [weakSelf, post](PostLike like, const StatusManager& status) {
        if (auto diary = weakSelf.lock()) diary->likeDone(post, like, status);
    });
}

void MoodDiaryViewController::likeDone(const std::shared_ptr<HomeMoodDiaryModel>& post, PostLike like,
                                       const StatusManager& status) {
    dismissWaitingIcon();
    // On failure the post stays as it was; nothing is changed ahead of the reply that would have
    // to be undone.
    if (status.networkStatus != 0) {
        JRToast::showWithText(postLikeFailureText(like, status), kCollectionDiaryToastSeconds);
        return;
    }
    // The post is changed before any footer is looked for, so a footer that is out of view shows
    // the new state when it is next drawn.
    applyPostLike(like, post->isPraise, post->readCount);
    // The footer of the post now, if it is still listed and in view.
    const auto section = sectionOf(post);
    if (!section) return;
    auto* footer = dynamic_cast<HomeMoodDiaryFooterView*>(
        mainCollectionView->supplementaryView(platform::collectionElementKindSectionFooter, IndexPath{*section, 0}));
    // The footer may be missing, or still show another post, so its model is compared before its
    // button is stepped. The block is tested too, as calling an empty one would throw.
    if (footer && footer->diaryModel() == post && footer->supportBtn().myButtonBlock) {
        footer->supportBtn().myButtonBlock(postLikeStep(like));
    }
}

// --- Deleting ---

void MoodDiaryViewController::deleteMoodDiary(platform::Button& sender) {
    const int section = sender.tag();
    if (section < 0 || std::size_t(section) >= dataArray.size()) return;
    clickDelButton = std::static_pointer_cast<platform::Button>(sender.shared_from_this());
    // The post itself, wherever it is once the alert is answered.
    const auto post = dataArray[std::size_t(section)];
    const std::weak_ptr<MoodDiaryViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController>(shared_from_this());
    auto alert = std::make_shared<platform::AlertController>("是否确定删除", "", platform::AlertControllerStyle::Alert);
    alert->addAction({"取消", platform::AlertActionStyle::Cancel, {}});
    // The post is held strongly and the controller weakly: the answer applies to the post that was
    // tapped, whatever its section is by then.
    alert->addAction({"确定", platform::AlertActionStyle::Default, [weakSelf, post](const platform::AlertAction&) {
                          if (auto diary = weakSelf.lock()) diary->deletePost(post);
                      }});
    presentViewController(alert, true);
}

void MoodDiaryViewController::deletePost(const std::shared_ptr<HomeMoodDiaryModel>& post) {
    const std::weak_ptr<MoodDiaryViewController> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"id", post->_id.value_or("")}}, "photo/photodel",
        [weakSelf, post](const std::optional<Json>&, const StatusManager& status) {
            auto diary = weakSelf.lock();
            if (!diary) return;
            // A refused deletion leaves both the list and the collection untouched.
            if (status.networkStatus != 0) {
                JRToast::showWithText(refusalText(status), kCollectionDiaryToastSeconds);
                return;
            }
            // Looked up now and not at the tap: a post tapped in section 3 is in section 2 if the
            // one in section 1 was deleted meanwhile. If it is no longer listed, only the notice
            // is shown.
            const auto section = diary->sectionOf(post);
            if (section) {
                // The array shrinks first, because the collection counts its sections from it and
                // must find one fewer once the section is deleted.
                diary->dataArray.erase(diary->dataArray.begin() + *section);
                diary->mainCollectionView->deleteSections({*section});
                // The sections after it moved up: their footers' tags and views are drawn again.
                std::set<int> remaining;
                // Deleting section 0 of three leaves {0, 1}, and both are reloaded so that their
                // tags match again. Sections before the deleted one are included as well; with
                // none left, the reload is skipped.
                for (int s = 0; s < int(diary->dataArray.size()); ++s) remaining.insert(s);
                if (!remaining.empty()) diary->mainCollectionView->reloadSections(remaining);
            }
            JRToast::showWithText("删除成功", kCollectionDiaryToastSeconds);
        });
}

}  // namespace muyou
