#pragma once
// One page of the photo pagers (the diary photo browser and the view-counting viewer): a scroll
// view around one image view that the owner zooms (it sets the limits and names the image view as
// the view to zoom). The image view is (10, 0, screen width - 20, the page's height), shows its
// image whole (aspect fit) and takes touches: a tap on it calls successBlock when one is set.
//
// The pagers share the rest of a page's rules here: how a page is made, which view a pinch
// scales, the centring at scale 1 or below, and the reset of the page paged away from.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"

namespace muyou {

class MVImageScrollView : public platform::ScrollView {
public:
    explicit MVImageScrollView(const platform::Rect& frame);
    std::string className() const override { return "MVImageScrollView"; }

    std::shared_ptr<platform::ImageView> imageView;
    std::function<void()> successBlock;

    // Page `index` of a pager: (screen width × index, 0, screen width, `height`), zooming from
    // 0.5 to 2 with `delegate` as its scroll view delegate, tagged `index`, its image view loading
    // `url` without a placeholder (nothing for an empty URL: the page stays blank).
    static std::shared_ptr<MVImageScrollView> page(long index, double height,
                                                   const std::weak_ptr<platform::ScrollViewDelegate>& delegate,
                                                   const std::string& url);
    // The view a pinch on `scrollView` scales: a page's image view; none for any other scroll
    // view (the pager does not zoom).
    static platform::View* zoomingView(platform::ScrollView& scrollView);
    // After a zoom step: a page at scale 1 or below has its image view centred in its bounds.
    static void centreAfterZoom(platform::ScrollView& scrollView);
    // The pager has come to rest: the page at content offset / width (rounded down) becomes
    // `last`, the page it replaces going back to scale 1. Answers that index (it may lie outside
    // `pages`, which then changes nothing).
    static long pageAtRest(const platform::ScrollView& pager, const std::vector<std::shared_ptr<MVImageScrollView>>& pages,
                           std::shared_ptr<MVImageScrollView>& last);
};

}  // namespace muyou
