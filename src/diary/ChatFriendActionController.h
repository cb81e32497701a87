#pragma once
// The friends' moments feed ("租友动态") laid out as a collection: one section a post, whose
// header is the poster and the text (ChatFriendActionHeaderView), whose items are its photos
// (ChatFriendActionCell, each loading its thumbnail) and whose footer is the time, the counts and
// the like button (ChatFriendActionFooterView). A post without photos is a header and a footer.
//
// Loads "friendlist/findfriendList" ("token", "from", "pageSize") under the waiting icon; paging
// by diary/PostPaging.h. A refused or failed load shows its text for 0.5 second ("请重新登录" for
// an expired session), ends the refresh that started it, steps "from" back and keeps the
// sections. Likes follow the like rule (diary/PostLikeRule.h) with "id" = the post's "photoid";
// a refusal shows "请重新登录", "点赞失败" or "取消点赞失败" for 0.5 second. A photo opens the
// photo browser on it; "添加" opens the compose screen, after whose success the feed shows its
// first page again.
//
// getActionCount keeps the moments count the chat list compares for its red dot: the reply's
// "count" under the defaults key "actionCount".

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "diary/ChatFriendActionUserModel.h"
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

class ChatFriendActionController : public BaseViewController,
                                   public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegate {
public:
    ChatFriendActionController();
    ~ChatFriendActionController() override;
    std::string className() const override { return "ChatFriendActionController"; }

    std::shared_ptr<platform::CollectionView> mainCollectionView;
    std::vector<std::shared_ptr<ChatFriendActionUserModel>> userArray;  // the sections
    std::vector<platform::Json> photoArray;                             // holds nothing
    std::shared_ptr<platform::RefreshView> refreshHeader, refreshFooter;
    PostPaging paging;  // from, pageSize and whether the next page replaces (type 0) or appends

    // Asks for the page at paging.from.
    void loadData();
    // The first page again, as a header pull does but without its animation.
    void reloadFromFirstPage();
    // Stores the moments count under "actionCount".
    void getActionCount();

    void supportBtnAction(MyButton& sender);
    void publishBtnAction();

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

protected:
    void viewDidLoad() override;

private:
    void creatCollectionView();
    void creatPublishButton();
    void replied(const PostPage& page, const std::optional<platform::Json>& data, const StatusManager& status);
    void likeDone(const std::shared_ptr<ChatFriendActionUserModel>& record, PostLike like, const StatusManager& status);

    PostLikeRequests likes_;
};

}  // namespace muyou
