/*
 * Shows a user's diary posts in a paged table and carries out the taps its rows report. A pull
 * first moves the shared paging state, then loadData sends the page that state names, and replied
 * or loadFailed settles it and ends the refresh. A tap arrives with an index path, which is turned
 * into the post itself at once, because rows may move before the server answers. Callbacks hold
 * the screen weakly, so a reply that comes after the screen is gone does nothing.
 */
#include "diary/MoodDiaryViewController1.h"

#include <fmt/format.h>

#include "diary/DiaryPhotoBrowserRoute.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/overlays/AlertController.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "profile/PersonalInfoViewController.h"
#include "platform/views/overlays/Toast.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

constexpr double kDiaryToastSeconds = 1.0;

}  // namespace

MoodDiaryViewController1::MoodDiaryViewController1() = default;

// Both pointers stay null until creatTableView has run, so a screen destroyed before it loaded has
// nothing to detach.
MoodDiaryViewController1::~MoodDiaryViewController1() {
    if (refreshHeader_) refreshHeader_->removeFromScrollView();
    if (refreshFooter_) refreshFooter_->removeFromScrollView();
}

void MoodDiaryViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    if (auto* stack = navigationController()) stack->setNavigationBarHidden(false, false);
    setTitleLabelString("心情日记");
    if (userID_.empty()) {
        // A strong pointer captured here would let the screen's own bar button keep the screen
        // alive.
        const std::weak_ptr<MoodDiaryViewController1> weakSelf =
            std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
        navigationItem().setRightBarButtonItem(platform::BarButtonItem::withTitle(
            "添加", platform::BarButtonItemStyle::Plain, [weakSelf](platform::BarButtonItem&) {
                if (auto self = weakSelf.lock()) self->addBarButtonItemAction();
            }));
    }
    // The order matters: loadData reads the paging state straight away, and the handling of its
    // reply uses the table and both refresh views without a null check, so all three must exist
    // before the request goes out.
    paging_ = PostPaging{};
    creatTableView();
    loadData();
}

void MoodDiaryViewController1::creatTableView() {
    const auto self = std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
    const platform::Size screen = platform::Screen::main().points;
    mainTableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    mainTableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView_->setBackgroundColor(Color::rgb(245, 245, 245));
    mainTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    mainTableView_->registerClass<MoodDiaryCell1>(MoodDiaryCell1::reuseIdentifier);
    const std::weak_ptr<MoodDiaryViewController1> weakSelf = self;
    refreshHeader_ = platform::RefreshHeader::attach(*mainTableView_);
    // headerPull comes before loadData because loadData takes its page from paging_ at the moment
    // it is called; the other way round it would ask for the page named before the pull. The
    // footer handler keeps the same order.
    refreshHeader_->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        if (auto strong = weakSelf.lock()) {
            strong->paging_.headerPull();
            strong->loadData();
        }
    });
    refreshFooter_ = platform::RefreshFooter::attach(*mainTableView_);
    refreshFooter_->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        if (auto strong = weakSelf.lock()) {
            strong->paging_.footerPull();
            strong->loadData();
        }
    });
    view()->addSubview(mainTableView_);
}

// --- Loading ---

void MoodDiaryViewController1::loadData() {
    platform::Json parameters = {{"token", CommonRequestService::sessionToken()}};
    if (!userID_.empty()) parameters["personalid"] = userID_;
    // The page is copied into the reply handler, so the reply is applied as it was asked for,
    // replacing or appending, even if another pull has changed paging_ by then.
    const PostPage page = paging_.page();
    // Both numbers travel as decimal text: an offset of 10 goes out as "10".
    parameters["from"] = fmt::format("{}", page.from);
    parameters["pageSize"] = fmt::format("{}", paging_.pageSize);
    const std::weak_ptr<MoodDiaryViewController1> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
    HTTPManager::create()->postDataFromNetworkWithUrl(
        APIBaseURL() + "photo/findPhotoList", parameters,
        [weakSelf, page](const std::optional<platform::Json>& reply, const std::optional<HTTPManagerError>&) {
            if (auto self = weakSelf.lock()) self->replied(page, reply);
        });
}

void MoodDiaryViewController1::replied(const PostPage& page, const std::optional<platform::Json>& reply) {
    if (!reply) {
        loadFailed();  // the poster has shown its own failure notice
        return;
    }
    // A reply without a readable errorCode counts as 0 and is handled as a success.
    if (kv::integerAt(*reply, "errorCode").value_or(0) != 0) {
        platform::Toast::show(*view(), kv::textAt(*reply, "errormsg").value_or(""), kDiaryToastSeconds);
        loadFailed();
        return;
    }
    // The old posts are dropped only here, after both failure exits, so a failed refresh leaves
    // the list on screen. A successful reply without a "data" array still gets this far: it
    // empties the list on a refresh and adds nothing on a footer pull.
    if (page.isUp) dataSource_.clear();
    if (const auto data = reply->find("data"); data != reply->end() && data->is_array()) {
        for (const auto& element : *data) {
            // Elements that give no model are skipped, so the list never holds a null pointer;
            // heightForRow and the tap handlers dereference its entries unchecked.
            if (auto post = HomeMoodDiaryModel::fromReply(element)) dataSource_.push_back(std::move(post));
        }
    }
    paging_.arrived(page);
    refreshHeader_->endRefreshing();
    refreshFooter_->endRefreshing();
    mainTableView_->reloadData();
}

// Paging steps back so that the next pull asks for the missed page again. The posts have not
// changed, so the table is not reloaded.
void MoodDiaryViewController1::loadFailed() {
    paging_.failed();
    refreshHeader_->endRefreshing();
    refreshFooter_->endRefreshing();
}

// --- The table ---

int MoodDiaryViewController1::numberOfRows(platform::TableView&, int) { return static_cast<int>(dataSource_.size()); }

std::shared_ptr<platform::TableViewCell> MoodDiaryViewController1::cellForRow(platform::TableView& tableView,
                                                                              platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<MoodDiaryCell1>(
        tableView.dequeueReusableCell(MoodDiaryCell1::reuseIdentifier, indexPath));
    // Cells are reused, so the post, user id, delegate, index path and tag are all set again on
    // each call; one left out would still belong to the row the cell showed before.
    cell->setDiaryModel(dataSource_.at(static_cast<std::size_t>(indexPath.row)));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    cell->setUserID(userID_);
    cell->delegate = std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
    cell->indexPath = indexPath;
    cell->supportBtn().setTag(indexPath.row);
    return cell;
}

double MoodDiaryViewController1::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    return MoodDiaryCell1::heightForCell(*dataSource_.at(static_cast<std::size_t>(indexPath.row)));
}

// --- The rows' taps ---

void MoodDiaryViewController1::clickSuuprtBtnAction(MyButton& sender, platform::IndexPath indexPath) {
    // The index path was stored when the cell was filled, and the list may have shrunk since: with
    // 3 posts left, row 3 is turned away here.
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= dataSource_.size()) return;
    const auto post = dataSource_[static_cast<std::size_t>(indexPath.row)];
    // This test must come before the waiting icon is shown. For an id already under way send
    // returns without calling its callback, and that callback is what takes the icon down again.
    if (!post->_id || likes_.running(*post->_id)) return;  // a second tap before the reply is ignored
    const std::weak_ptr<MoodDiaryViewController1> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
    const std::weak_ptr<MyButton> weakButton = std::static_pointer_cast<MyButton>(sender.shared_from_this());
    showWaitingIcon();
    likes_.send(*post->_id, post->isPraise, [weakSelf, weakButton, post](PostLike like, const StatusManager& status) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->dismissWaitingIcon();
        // Flag and count are untouched until the server agrees, so a refusal has nothing to undo.
        if (status.networkStatus != 0) {
            platform::Toast::show(*self->view(), status.errDesc.value_or(""), kDiaryToastSeconds);
            return;
        }
        // The model is updated whether or not its row is visible, so cellForRow draws the new
        // state when the row comes back.
        applyPostLike(like, post->isPraise, post->readCount);
        // The button still shows this post unless its row was given to another one meanwhile.
        const auto button = weakButton.lock();
        if (!button || !button->myButtonBlock) return;
        bool stillShown = false;
        for (auto* cell : self->mainTableView_->visibleCells()) {
            const auto* row = dynamic_cast<const MoodDiaryCell1*>(cell);
            // Pointers are compared, not ids. After a refresh the row holds a newly built model,
            // so the button is left alone and the step is not added to a count that was just
            // loaded.
            if (row && &row->supportBtn() == button.get()) stillShown = row->diaryModel() == post;
        }
        if (stillShown) button->myButtonBlock(postLikeStep(like));
    });
}

// Nothing is deleted yet: this only asks. The confirm action captures the post rather than the
// row, since the list may change while the alert is open.
void MoodDiaryViewController1::deleteBtnSuccessAction(platform::Button&, platform::IndexPath indexPath) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= dataSource_.size()) return;
    const auto post = dataSource_[static_cast<std::size_t>(indexPath.row)];
    const std::weak_ptr<MoodDiaryViewController1> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
    auto alert = std::make_shared<platform::AlertController>("是否确定删除", "", platform::AlertControllerStyle::Alert);
    alert->addAction({"取消", platform::AlertActionStyle::Cancel, {}});
    alert->addAction({"确定", platform::AlertActionStyle::Default, [weakSelf, post](const platform::AlertAction&) {
                          if (auto self = weakSelf.lock()) self->deletePost(post);
                      }});
    presentViewController(alert, true);
}

// The post leaves the list only after the server has confirmed; a refusal shows its text and keeps
// the row.
void MoodDiaryViewController1::deletePost(const std::shared_ptr<HomeMoodDiaryModel>& post) {
    const std::weak_ptr<MoodDiaryViewController1> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        platform::Json{{"id", post->_id.value_or("")}}, "photo/photodel",
        [weakSelf, post](const std::optional<platform::Json>&, const StatusManager& status) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (status.networkStatus != 0) {
                platform::Toast::show(*self->view(), status.errDesc.value_or(""), kDiaryToastSeconds);
                return;
            }
            // The record itself, wherever it is by now: rows may have moved since the tap.
            std::erase(self->dataSource_, post);
            // Rows below the removed post move up by one while their cells still carry the old
            // index path and tag, so the whole table is filled again.
            self->mainTableView_->reloadData();
            platform::Toast::show(*self->view(), "删除成功", kDiaryToastSeconds);
        });
}

// The image list passed in is ignored in favour of the post's own images; the button's tag goes
// along to pick the photo.
void MoodDiaryViewController1::clickImageBtnAction(platform::Button& sender, platform::IndexPath indexPath,
                                                   const std::vector<std::string>&) {
    if (indexPath.row < 0 || static_cast<std::size_t>(indexPath.row) >= dataSource_.size()) return;
    const auto& post = *dataSource_[static_cast<std::size_t>(indexPath.row)];
    const DiaryPhotos photos = diaryPhotosOfPost(post.dyname, post.images, post._id, sender.tag());
    if (auto* stack = navigationController()) openDiaryPhotoBrowser(*stack, photos);
}

// --- Adding a post ---

void addDiaryPost(platform::NavigationController& stack, std::function<void()> published) {
    // On this path `published` is dropped, so the user has to tap the add button again after
    // filling in the profile.
    if (!UserPersonalInfo::instance()->nickname) {
        platform::StatusHUD::showError("请完善个人信息", 1.0);
        stack.pushViewController(std::make_shared<PersonalInfoViewController>(), true);
        return;
    }
    auto compose = std::make_shared<MoodDiaryPubilshViewController>();
    compose->successblock = std::move(published);
    stack.pushViewController(compose, true);
}

void MoodDiaryViewController1::addBarButtonItemAction() {
    auto* stack = navigationController();
    if (!stack) return;
    const std::weak_ptr<MoodDiaryViewController1> weakSelf =
        std::static_pointer_cast<MoodDiaryViewController1>(shared_from_this());
    addDiaryPost(*stack, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self) return;
        self->dataSource_.clear();
        self->paging_.emptied();
        // The table must learn of the emptied list at once: cellForRow and heightForRow use at(),
        // which throws for a row that no longer exists.
        self->mainTableView_->reloadData();
        self->paging_.headerPull();
        self->loadData();
    });
}

}  // namespace muyou
