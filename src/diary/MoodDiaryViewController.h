#pragma once
// A user's mood diary ("心情日记") laid out as a collection: one section a post, whose header is
// the post's text (HomeMoodDiaryHeaderView), whose items are its photos, at most nine, each
// loading its thumbnail (HomeMoodDiaryCell), and whose footer is the time, the counts, the like
// button and, in the own diary, the delete button (HomeMoodDiaryFooterView). With no user id set
// it is the signed-in user's own diary, which adds posts ("添加") and deletes them; with another
// user's id it is read only. An own post with an empty text has no header; another user's has
// one of 20 points.
//
// Loads post "photo/findPhotoList" ("token", "personalid" for another user's diary only, "from",
// "pageSize"); paging by diary/PostPaging.h. A refused or failed load shows its text for 0.5
// second ("请重新登录" for an expired session), ends the refresh that started it, steps "from"
// back and keeps the sections.
//
// Likes follow the like rule (diary/PostLikeRule.h) with "id" = the post's "_id", under the
// waiting icon; a refusal shows "请重新登录", "点赞失败" or "取消点赞失败" for 0.5 second. A
// delete asks "是否确定删除" first; its success takes the post's section away, draws the others
// again and shows "删除成功" for 0.5 second. A photo opens the photo browser on it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diary/HomeMoodDiaryModel.h"
#include "diary/PostLikeRule.h"
#include "diary/PostPaging.h"
#include "platform/core/Json.h"
#include "platform/views/lists/CollectionView.h"
#include "ui/base/BaseViewController.h"
#include "ui/forms/MyButton.h"

namespace platform {
class RefreshView;
}

namespace muyou {

class HomeMoodDiaryFooterView;
class HomeMoodDiaryHeaderView;

class MoodDiaryViewController : public BaseViewController,
                                public platform::CollectionViewDataSource,
                                public platform::CollectionViewDelegate {
public:
    MoodDiaryViewController();
    ~MoodDiaryViewController() override;
    std::string className() const override { return "MoodDiaryViewController"; }

    // Another user's id ("%@" of it); empty for the own diary. Set before the screen loads.
    void setUserID(std::string userId) { userID_ = std::move(userId); }
    const std::string& userID() const { return userID_; }

    std::shared_ptr<platform::CollectionView> mainCollectionView;
    std::weak_ptr<HomeMoodDiaryHeaderView> headerView;  // the header dequeued last
    std::weak_ptr<HomeMoodDiaryFooterView> footerView;  // the footer dequeued last
    std::weak_ptr<platform::Button> clickDelButton;     // the delete button tapped last
    std::vector<std::shared_ptr<HomeMoodDiaryModel>> dataArray;
    std::shared_ptr<platform::RefreshView> refreshHeaderView, refreshFooterView;
    PostPaging paging;  // from, pageSize and whether the next page replaces (type 0) or appends

    // Posts the request of the page `paging` names.
    void loadData();
    // Empties the list and loads the first page again (after a post was published).
    void reloadCollectionView();

    void supportBtnAction(MyButton& sender);
    void deleteMoodDiary(platform::Button& sender);

    // The collection.
    int numberOfSections(platform::CollectionView& collectionView) override;
    int numberOfItems(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& collectionView,
                                                              platform::IndexPath indexPath) override;
    std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(
        platform::CollectionView& collectionView, const std::string& kind, platform::IndexPath indexPath) override;
    std::optional<platform::Size> referenceSizeForHeader(platform::CollectionView& collectionView,
                                                         int section) override;
    void didSelectItem(platform::CollectionView& collectionView, platform::IndexPath indexPath) override;

    // The header's height for a post: none for an own post with an empty text, else the text's
    // height + 20.
    double headerHeight(const HomeMoodDiaryModel& post) const;

protected:
    void viewDidLoad() override;

private:
    void creatCollectionView();
    void replied(const PostPage& page, const std::optional<platform::Json>& data, const StatusManager& status);
    void deletePost(const std::shared_ptr<HomeMoodDiaryModel>& post);
    void likeDone(const std::shared_ptr<HomeMoodDiaryModel>& post, PostLike like, const StatusManager& status);
    std::optional<int> sectionOf(const std::shared_ptr<HomeMoodDiaryModel>& post) const;

    std::string userID_;
    PostLikeRequests likes_;
};

}  // namespace muyou
