/*
 * Builds the collection view of a post list and ties its two pull views to the list's paging. A
 * pull moves the paging first and only then runs the caller's load, so the load can read the page
 * to ask for from that same PostPaging. A failed page steps the paging back through
 * postPageFailed.
 */
#include "diary/PostPageReply.h"

#include "platform/views/core/Screen.h"
#include "platform/views/lists/CollectionView.h"
#include "platform/views/lists/RefreshView.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

std::shared_ptr<platform::CollectionView> makePostCollection(std::weak_ptr<platform::CollectionViewDataSource> dataSource,
                                                             std::weak_ptr<platform::CollectionViewDelegate> delegate,
                                                             double itemSide, double footerHeight,
                                                             platform::EdgeInsets insets) {
    const platform::Size screen = platform::Screen::main().points;
    auto layout = std::make_shared<platform::CollectionViewFlowLayout>();
    layout->itemSize = {itemSide, itemSide};
    layout->footerReferenceSize = {screen.width, footerHeight};
    layout->sectionInset = insets;
    auto collection = platform::View::make<platform::CollectionView>(
        platform::Rect(0, 0, screen.width, screen.height - 64), layout);
    collection->setBackgroundColor(platform::Color::whiteColor());
    collection->setAlwaysBounceVertical(true);
    collection->setDataSource(std::move(dataSource));
    collection->setDelegate(std::move(delegate));
    return collection;
}

PostRefreshViews attachPostRefresh(platform::ScrollView& list, std::weak_ptr<void> owner, PostPaging& paging,
                                   std::function<void()> load) {
    // The lambda holds `paging` by reference, valid only while its owner lives, so the owner is
    // locked before `paging` is touched and stays held until `load` returns. Each refresh view
    // gets its own copy.
    const auto pulled = [owner, &paging, load](bool firstPage) {
        const auto alive = owner.lock();
        if (!alive) return;
        firstPage ? paging.headerPull() : paging.footerPull();
        load();
    };
    PostRefreshViews views;
    views.header = platform::RefreshHeader::attach(list);
    views.header->setRefreshingTarget([pulled](platform::RefreshView&) { pulled(true); });
    views.footer = platform::RefreshFooter::attach(list);
    views.footer->setRefreshingTarget([pulled](platform::RefreshView&) { pulled(false); });
    return views;
}

// With offset 10 arrived, a footer pull moves "from" to 20; a failure puts it back to 10, so the
// next footer pull asks for 20 again.
void postPageFailed(PostPaging& paging, const StatusManager& status) {
    JRToast::showWithText(refusalText(status), 0.5);
    paging.failed();
}

}  // namespace muyou
