#pragma once
// The diary photo browser: the photos of one post full width on a black screen, one page a
// photo in a paging scroll view, the post's text under them and the title "page/count". A page
// zooms between 0.5 and 2 and keeps its photo centred while at scale 1 or below; paging away
// from a page sets it back to scale 1. A long press on a page opens the save panel, whose
// "保存图片" writes that page's image to the photo album. While the browser is loaded the
// navigation bar is black; leaving it paints the bar RGB (126, 206, 244) again. The browser
// sends no request by itself; addReadNumber() is its view-count request for a caller.
//
// The presenter sets index (the photo shown first), allIndex (the number of photos),
// imageArray, desString and, when the post has an id, photoId, then pushes it.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/controls/Label.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class MVImageScrollView;
class SaveImageMenu;

class MoodDiaryImageViewController : public BaseViewController, public platform::ScrollViewDelegate {
public:
    MoodDiaryImageViewController();
    ~MoodDiaryImageViewController() override;
    std::string className() const override { return "MoodDiaryImageViewController"; }

    long index = 0;
    long allIndex = 0;
    std::vector<std::string> imageArray;
    std::string desString;
    std::string photoId;

    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::Label> desLabel;
    std::shared_ptr<MVImageScrollView> lastMVImageView;
    std::shared_ptr<MVImageScrollView> longPressView;

    // The page of photo `i`, none outside the range or before the view has loaded.
    MVImageScrollView* pageAt(long i) const;
    // The save panel, made at the first long press.
    SaveImageMenu* menu() const { return menu_.get(); }

    // The view-count request "photo/findPraiseCount": the session token and, when set, photoId.
    // Its outcome goes to the log only.
    void addReadNumber();

    void longTouchAction(MVImageScrollView& page);
    void touchBackMenuViewAction();
    void clickSaveBtnAction();

    // Paging and zooming.
    void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;
    platform::View* viewForZoomingInScrollView(platform::ScrollView& scrollView) override;
    void scrollViewDidZoom(platform::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void creatScrollView();
    void showTitle(long page);

    std::vector<std::shared_ptr<MVImageScrollView>> pages_;
    std::shared_ptr<SaveImageMenu> menu_;
    std::weak_ptr<platform::NavigationController> navigation_;  // the stack whose bar turned black
};

}  // namespace muyou
