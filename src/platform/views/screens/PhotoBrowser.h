#pragma once
// A full-screen photo browser: black pages side by side in a paging scroll view, one photo a
// page, from a data source of images in memory or image URLs (loaded through the image
// downloader when their page or a neighbour comes into view). A page is a scroll view that fits
// its photo in the screen and zooms it (pinch, or double tap) up to the maximum scale, the photo
// centred along an axis where it is smaller than the page; it pans only while zoomed in. A
// double tap zooms in around the tapped point, another zooms back out; paging away sets the
// page left behind back to scale 1. A single tap
// closes the browser: it waits doubleTapInterval for a second tap, then tells the delegate,
// whose default dismisses the browser. Presented, the browser comes and goes by cross-dissolve.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/media/Image.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/screens/ViewController.h"

namespace platform {

class ImageView;
class ImageLoadHandle;
class PhotoBrowser;

// One photo of the browser: an image held in memory, or the URL of one.
struct BrowserPhoto {
    ImageRef image;
    std::string url;

    static BrowserPhoto withImage(ImageRef image) { return {std::move(image), {}}; }
    static BrowserPhoto withURL(std::string url) { return {nullptr, std::move(url)}; }
};

class PhotoBrowserDataSource {
public:
    virtual ~PhotoBrowserDataSource() = default;
    virtual std::size_t numberOfPhotos(PhotoBrowser& browser) = 0;
    // None for an index past the end (the page stays black).
    virtual std::optional<BrowserPhoto> photoAtIndex(PhotoBrowser& browser, std::size_t index) = 0;
};

// What the browser tells its delegate; the defaults are what happens without one.
class PhotoBrowserDelegate {
public:
    virtual ~PhotoBrowserDelegate() = default;
    // The photo shown changed (paging, or the current index set).
    virtual void didShowPhoto(PhotoBrowser& browser, std::size_t index) { (void)browser, (void)index; }
    // A single tap asks to close the browser: the default dismisses it, animated.
    virtual void didFinish(PhotoBrowser& browser);
};

class PhotoBrowser : public ViewController, public ScrollViewDelegate {
public:
    // How long a single tap waits for a second one before it closes the browser.
    static constexpr double doubleTapInterval = 0.3;

    explicit PhotoBrowser(std::weak_ptr<PhotoBrowserDataSource> dataSource = {});
    ~PhotoBrowser() override;
    std::string className() const override { return "PhotoBrowser"; }

    void setDataSource(std::weak_ptr<PhotoBrowserDataSource> dataSource) { dataSource_ = std::move(dataSource); }
    void setDelegate(std::weak_ptr<PhotoBrowserDelegate> delegate) { delegate_ = std::move(delegate); }

    // Asks the data source again and rebuilds the pages; the current index stays when it can.
    void reloadData();
    std::size_t numberOfPhotos() const { return photos_.size(); }
    std::size_t currentIndex() const { return current_; }
    // Clamped to the photos; pages there without animation. Before the view has loaded it
    // sets the photo the browser opens on.
    void setCurrentPhotoIndex(std::size_t index);
    void showNextPhoto(bool animated);
    void showPreviousPhoto(bool animated);

    // Zoom limits of the pages (1 and 2 at first); set before the pages are built.
    double maximumZoomScale() const { return maximumZoomScale_; }
    void setMaximumZoomScale(double scale) { maximumZoomScale_ = scale; }

    // The page of a photo, and the image view inside it; none outside the range or before the
    // view has loaded.
    ScrollView* pageAt(std::size_t index) const;
    ImageView* imageViewAt(std::size_t index) const;
    ScrollView* pagingScrollView() const { return pager_.get(); }

    void scrollViewDidScroll(ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    struct Page {
        std::shared_ptr<ScrollView> scroll;
        std::shared_ptr<ImageView> imageView;
        std::shared_ptr<ScrollViewDelegate> zoom;  // the page scroll view's delegate
        std::shared_ptr<ImageLoadHandle> load;
        bool requested = false;
    };

    void buildPages();
    void layoutPages();
    void loadAround(std::size_t index);
    void showImage(std::size_t index, const ImageRef& image);
    void fitImageView(Page& page);
    void singleTap();
    void doubleTap(std::size_t index, Point inImageView);
    void becameCurrent(std::size_t index);

    std::weak_ptr<PhotoBrowserDataSource> dataSource_;
    std::weak_ptr<PhotoBrowserDelegate> delegate_;
    std::vector<BrowserPhoto> photos_;
    std::vector<Page> pages_;
    std::shared_ptr<ScrollView> pager_;
    std::size_t current_ = 0;
    double maximumZoomScale_ = 2;
    TimerRef closeTimer_;
    // Lets a page's single- and double-tap recognizers both see a double tap: the second tap
    // cancels the close the first one scheduled.
    std::shared_ptr<GestureRecognizerDelegate> tapsTogether_;
    Size laidOutSize_;
};

}  // namespace platform
