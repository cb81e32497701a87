#pragma once
// What the collection post lists (the diary's and the moments feed's) share: the collection view
// itself, the pull-to-refresh header and load-more footer that ask for the first and the next
// page, and the handling of a page's reply.
//
// A page that came is taken into the list (replacing it when the load that asked for it was a
// first-page pull, else appended) and recorded as arrived; one asked for before the list's newest
// reload is dropped. A page refused or lost shows its text for 0.5
// second ("请重新登录" for an expired session), keeps the list and steps "from" back, so the next
// pull asks for the same page again. Either way the caller ends both refresh views.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "diary/PostPaging.h"
#include "net/CommonRequestService.h"

#include "platform/core/Geometry.h"

namespace platform {
class CollectionView;
class CollectionViewDataSource;
class CollectionViewDelegate;
class RefreshView;
class ScrollView;
}  // namespace platform

namespace muyou {

// A post list as a collection, the screen's width and its height less the bars' 64 points:
// white, always bouncing, items `itemSide` square, footers `footerHeight` high, the sections
// inset by `insets`; `screen` is its data source and delegate.
std::shared_ptr<platform::CollectionView> makePostCollection(std::weak_ptr<platform::CollectionViewDataSource> dataSource,
                                                             std::weak_ptr<platform::CollectionViewDelegate> delegate,
                                                             double itemSide, double footerHeight,
                                                             platform::EdgeInsets insets);
template <class Screen>
std::shared_ptr<platform::CollectionView> makePostCollection(const std::shared_ptr<Screen>& screen, double itemSide,
                                                             double footerHeight, platform::EdgeInsets insets) {
    return makePostCollection(std::weak_ptr<platform::CollectionViewDataSource>(screen),
                              std::weak_ptr<platform::CollectionViewDelegate>(screen), itemSide, footerHeight,
                              insets);
}

struct PostRefreshViews {
    std::shared_ptr<platform::RefreshView> header, footer;
};

// Attaches both to `list`: a pull moves `paging` (first page or next) and then calls `load`,
// while `owner` (which holds `paging`) lives.
PostRefreshViews attachPostRefresh(platform::ScrollView& list, std::weak_ptr<void> owner, PostPaging& paging,
                                   std::function<void()> load);

// A refused or lost page: its toast, and "from" back to the last page that arrived.
void postPageFailed(PostPaging& paging, const StatusManager& status);

// Takes the reply to `page` (as the load that asked for it left) into `posts`; false (nothing
// taken) when the page failed, or when it left before the list's newest reload (dropped unseen).
template <class Post>
bool takePostPage(std::vector<std::shared_ptr<Post>>& posts, PostPaging& paging, const PostPage& page,
                  const std::optional<Json>& data, const StatusManager& status) {
    if (paging.isStale(page)) return false;  // asked before the list's newest reload
    if (status.networkStatus != 0) {
        postPageFailed(paging, status);
        return false;
    }
    if (page.isUp) posts.clear();
    if (data && data->is_array()) {
        for (const Json& element : *data) {
            if (auto post = Post::fromReply(element)) posts.push_back(std::move(post));
        }
    }
    paging.arrived(page);
    return true;
}

}  // namespace muyou
