#pragma once
// A photo viewer over the whole key window that counts a view of its post. Made with the post's
// id, it puts a black pager (0, 0, W, H) in the key window, transparent until a photo shows, and
// reports the view ("addReadCount.do" with the session token and "photoId" when there is an id;
// the answer is not shown and a failure changes nothing).
//
// showImage() opens it on one photo of a post from the thumbnail that was tapped: one page per
// URL (the diary browser's zoomable MVImageScrollView, W × H), each photo starting at F, the
// thumbnail's rectangle 64 points lower (the rectangle is in a screen's view under the
// navigation bar). The opened photo grows from F to (10, 0, W - 20, H) in 0.5 seconds while the
// pager fades in; then every photo takes that frame. Pages zoom between 0.5 and 2 and keep their
// photo centred at scale 1 or below; paging away from a page sets it back to scale 1.
//
// A tap on a photo closes the viewer: photo c shrinks in 0.5 seconds to its place in a grid of
// three thumbnails a row, x = (c mod 3) × (F's width + 10), one F height a row below or above
// the opening thumbnail's row, while it and the pager fade out; then the pager leaves the window.
//
// The viewer is not a view: while its pager is on the window, the pager keeps it, so an opener
// need not hold it.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"

namespace muyou {

class MVImageScrollView;

class MVShowImageView : public platform::ScrollViewDelegate, public std::enable_shared_from_this<MVShowImageView> {
public:
    static constexpr double kAnimation = 0.5;

    // Puts the pager in the key window (nothing shows without one) and reports the view of
    // `photoId`'s post.
    static std::shared_ptr<MVShowImageView> create(std::optional<std::string> photoId);
    ~MVShowImageView() override;

    // Opens on photo `currentIndex` of `array` from `imageView`, the thumbnail at `rect`. The
    // opener passes allIndex = the array's length and an index below it; an index outside the
    // pages opens on the nearest one, and an empty array closes the viewer at once.
    void showImage(platform::ImageView& imageView, const platform::Rect& rect, long allIndex, long currentIndex,
                   const std::vector<std::string>& array);
    // Shrinks the photo shown back towards its thumbnail and takes the viewer away.
    void transformTapAction();

    // The pager while it is on the window; none once closed.
    platform::ScrollView* showImageView() const;
    // The pages, in photo order.
    const std::vector<std::shared_ptr<MVImageScrollView>>& array() const { return array_; }
    // The frame photos grow from and shrink to (F).
    const platform::Rect& startFrame() const { return startFrame_; }

    std::optional<std::string> photoId;
    long currentIndex = 0;   // the photo the viewer opened on
    bool isFirst = false;    // until the opening animation has run
    std::shared_ptr<platform::ImageView> imageView;  // the thumbnail it opened from
    platform::Rect rect;                             // that thumbnail's rectangle, as passed
    std::shared_ptr<MVImageScrollView> lastMVImageView;

    void scrollViewDidScroll(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    platform::View* viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ScrollView& scrollView) override;

private:
    class Pager;
    MVShowImageView() = default;
    void addReadNumber();
    void openingAnimation(MVImageScrollView& page);
    platform::Rect fullFrame() const;

    std::weak_ptr<Pager> showImageView_;
    std::vector<std::shared_ptr<MVImageScrollView>> array_;
    platform::Rect startFrame_;
    bool closing_ = false;
};

}  // namespace muyou
