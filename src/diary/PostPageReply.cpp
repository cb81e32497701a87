#include "diary/PostPageReply.h"

#include "platform/views/lists/RefreshView.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

PostRefreshViews attachPostRefresh(platform::ScrollView& list, std::weak_ptr<void> owner, PostPaging& paging,
                                   std::function<void()> load) {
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

void postPageFailed(PostPaging& paging, const StatusManager& status) {
    JRToast::showWithText(refusalText(status), 0.5);
    paging.failed();
}

}  // namespace muyou
