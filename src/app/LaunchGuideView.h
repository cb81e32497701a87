#pragma once
// A generic guide view: named pictures side by side in a paging scroll view, page dots near the
// bottom and one empty page after the last picture. Ending a swipe on that empty page, or a tap
// on the bottom fifth of the last picture, runs onSlideFinished. While the content is dragged
// past the last picture the dots move left with it. Nothing in the app makes one yet.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {
class GestureRecognizer;
class PageControl;
class ScrollView;
}  // namespace platform

namespace muyou {

class LaunchGuideView : public platform::View {
public:
    explicit LaunchGuideView(const platform::Rect& frame);
    ~LaunchGuideView() override;
    std::string className() const override { return "LaunchGuideView"; }

    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::PageControl> pageControl;

    const std::vector<std::string>& images() const { return images_; }
    // One page per name plus an empty one; an empty list builds nothing.
    void setImages(std::vector<std::string> names);
    std::function<void()> onSlideFinished;

    // The scroll view's calls. The end of a drag that rests on a page without gliding counts as
    // the end of the glide.
    void scrollViewDidEndDecelerating();
    void scrollViewDidScroll();
    // A tap on the last picture.
    void lastImageTapAction(platform::GestureRecognizer& tap);

private:
    void setupLayout();

    std::vector<std::string> images_;
    std::shared_ptr<class LaunchGuideScrollDelegate> scrollDelegate_;
};

}  // namespace muyou
