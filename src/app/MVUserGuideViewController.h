#pragma once
// The guide pages of the very first launch: two full-screen pictures side by side in a paging
// scroll view, two page dots that stay in place over them and, centred near the bottom of the
// second page, a button that ends the guide by installing the main tab bar (a new
// BaseTabBarViewController stored in the application delegate and made the window's root; the
// guide goes away with the old root).
//
// The picture size is chosen from the device (platform::Screen::main(): the model identifier
// and the display mode in pixels) by guidePictureNames(), a plain rule tests call without a
// window. A picture whose file is missing shows as a placeholder of its name. The launch reads
// (decodes) only the first page's picture; the second page's picture and the enter button's
// face are read when the pages first move.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/screens/ViewController.h"

namespace platform {
class Button;
class ImageView;
class PageControl;
}  // namespace platform

namespace muyou {

// The two picture names (page 1, page 2) for a device of model identifier `machine` whose
// display mode measures `displayMode` pixels: the first of the 640 x 960, 640 x 1136,
// 750 x 1334 sets whose models or mode match, else the 1242 x 2208 set.
std::array<std::string, 2> guidePictureNames(const std::string& machine, platform::Size displayMode);

class MVUserGuideViewController : public platform::ViewController, public platform::ScrollViewDelegate {
public:
    MVUserGuideViewController();
    ~MVUserGuideViewController() override;
    std::string className() const override { return "MVUserGuideViewController"; }

    std::shared_ptr<platform::ScrollView> scrollView;    // two pages wide, paging
    std::shared_ptr<platform::PageControl> pageControl;  // two dots, in the screen's view
    std::shared_ptr<platform::Button> enterButton;       // "浏览--未点击", on page 2

    // Whether the second page's picture and the enter button's face have been read: not at
    // launch, which shows the first page only; as soon as the pages move (or the dots are
    // tapped).
    bool secondPageLoaded() const { return secondPageLoaded_; }

    // Ends the guide: a new tab bar in the application delegate, made the window's root.
    void enterTabBarController();
    // Scrolls, animated, to the page the dots show.
    void doTapPageControlAction();
    // The dots follow the page the scroll came to rest on: after the glide to a page, or at once
    // when the drag ended on one (a drag past the last page stops there, with nothing to glide).
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    void scrollViewDidEndDragging(platform::ScrollView& scrollView, bool willDecelerate) override;
    // The second page's pictures are read as the pages begin to move.
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;

private:
    void loadSecondPage();

    std::array<std::string, 2> pictureNames_;
    std::vector<std::shared_ptr<platform::ImageView>> pages_;  // the pages' pictures, left to right
    bool secondPageLoaded_ = false;
};

}  // namespace muyou
