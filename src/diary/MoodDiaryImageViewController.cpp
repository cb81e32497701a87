/*
 * Builds a row of pages, one for each of the allIndex photos, inside a paging scroll view, with
 * the post's text below. The controller is the delegate of the outer scroll view and of the pages,
 * so paging and zooming callbacks arrive at the same object and have to be told apart. The
 * presenter's fields are read once, when the view loads, so they must be set before that. Long
 * presses go to a save panel that is made on demand and asks the pressed page for its image.
 */
#include "diary/MoodDiaryImageViewController.h"

#include <algorithm>

#include <fmt/format.h>

#include "diary/MVImageScrollView.h"
#include "net/CommonRequestService.h"
#include "platform/core/Log.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/photos/GraphicUtil.h"
#include "ui/photos/SaveImageMenu.h"

namespace muyou {

using platform::Color;
using platform::Rect;

MoodDiaryImageViewController::MoodDiaryImageViewController() = default;
// The save panel is closed with the browser, so it does not stay open after its screen is gone;
// menu_ is null if no page was long-pressed.
MoodDiaryImageViewController::~MoodDiaryImageViewController() {
    if (menu_) menu_->close();
}

void MoodDiaryImageViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    showTitle(index);
    view()->setBackgroundColor(Color::black());
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setBackgroundImage(GraphicUtil::createImageFromColor(Color::black()));
        // Held weakly, so the browser does not keep alive the stack that holds it.
        navigation_ = std::static_pointer_cast<platform::NavigationController>(navigation->sharedFromThis());
    }
    creatScrollView();
}

void MoodDiaryImageViewController::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    // A pop has taken the screen off its stack by now: the stack it loaded on is the one to paint.
    if (auto navigation = navigation_.lock()) {
        navigation->navigationBar().setBackgroundImage(GraphicUtil::createImageFromColor(Color::rgb(126, 206, 244)));
    }
}

// Pages count from 0 and the title from 1: page 2 of 5 photos reads "3/5".
void MoodDiaryImageViewController::showTitle(long page) {
    setTitleLabelString(fmt::format("{}/{}", page + 1, allIndex));
}

void MoodDiaryImageViewController::creatScrollView() {
    const auto screen = platform::Screen::main().points;
    const double width = screen.width;
    const double pageHeight = screen.height * 4.5 / 6;
    // sharedFromThis() needs a shared owner, which is why the pages are built on loading and not
    // in the constructor.
    const auto self = std::static_pointer_cast<MoodDiaryImageViewController>(sharedFromThis());
    const std::weak_ptr<platform::ScrollViewDelegate> asDelegate = std::static_pointer_cast<platform::ScrollViewDelegate>(self);

    scrollView = platform::View::make<platform::ScrollView>(Rect(0, 0, width, pageHeight));
    scrollView->setPagingEnabled(true);
    scrollView->setShowsHorizontalScrollIndicator(false);
    scrollView->setDelegate(asDelegate);
    scrollView->setBackgroundColor(Color::black());
    // A negative count is taken as 0, so the content never gets a negative width.
    scrollView->setContentSize({width * double(std::max(allIndex, 0L)), pageHeight});
    // Opens on the chosen photo: with a width of 360 and index 2 of 3, the offset is 720 in a
    // content 1080 wide.
    scrollView->setContentOffset({allIndex >= 2 ? width * double(index) : 0, 0});
    view()->addSubview(scrollView);

    const std::weak_ptr<MoodDiaryImageViewController> weakSelf = self;
    for (long i = 0; i < allIndex; ++i) {
        // A post may list fewer URLs than photos (a trailing empty element): that page stays black.
        auto page = MVImageScrollView::page(i, pageHeight, asDelegate,
                                            std::size_t(i) < imageArray.size() ? imageArray[std::size_t(i)] : std::string());
        // The recognizer belongs to a page that the controller owns, so it holds the controller
        // weakly; a strong pointer would form a cycle.
        page->addGestureRecognizer(std::make_shared<platform::LongPressGestureRecognizer>(
            [weakSelf](platform::GestureRecognizer& press) {
                // A long press goes on reporting states after it begins; only the first one opens
                // the panel.
                if (press.state() != platform::GestureState::Began) return;
                auto owner = weakSelf.lock();
                auto* pressed = dynamic_cast<MVImageScrollView*>(press.view());
                if (owner && pressed) owner->longTouchAction(*pressed);
            }));
        scrollView->addSubview(page);
        pages_.push_back(page);
    }
    // An index outside the range leaves lastMVImageView null.
    if (index >= 0 && index < allIndex) lastMVImageView = pages_[std::size_t(index)];

    desLabel = platform::View::make<platform::Label>(Rect(10, pageHeight + 20, width - 20, 35));
    desLabel->setBackgroundColor(Color::black());
    desLabel->setTextColor(Color::whiteColor());
    desLabel->setFont(platform::Font::system(14));
    desLabel->setNumberOfLines(2);
    desLabel->setText(desString);
    view()->addSubview(desLabel);
}

// The sign is tested before the cast, as a negative number would turn into a huge unsigned one.
MVImageScrollView* MoodDiaryImageViewController::pageAt(long i) const {
    return i >= 0 && std::size_t(i) < pages_.size() ? pages_[std::size_t(i)].get() : nullptr;
}

// The pages are scroll views with this same delegate, so their own scrolling is filtered out here;
// only the outer view changes the title.
void MoodDiaryImageViewController::scrollViewDidEndDecelerating(platform::ScrollView& scroll) {
    if (&scroll != scrollView.get() || scroll.bounds().width() <= 0) return;
    showTitle(MVImageScrollView::pageAtRest(scroll, pages_, lastMVImageView));
}

platform::View* MoodDiaryImageViewController::viewForZoomingInScrollView(platform::ScrollView& scroll) {
    return MVImageScrollView::zoomingView(scroll);
}

void MoodDiaryImageViewController::scrollViewDidZoom(platform::ScrollView& scroll) {
    MVImageScrollView::centreAfterZoom(scroll);
}

// The callback captures nothing of the controller, so a reply may come after the browser has
// closed.
void MoodDiaryImageViewController::addReadNumber() {
    platform::Json params = platform::Json::object();
    if (!photoId.empty()) params["photoId"] = photoId;
    CommonRequestService::create()->getCommonNetworkData(
        params, "photo/findPraiseCount", [](const std::optional<platform::Json>& data, const StatusManager& status) {
            platform::logf("findPraiseCount:{} {}", status.networkStatus, data ? data->dump() : std::string("(null)"));
        });
}

// The tag finds the shared pointer that belongs to the reference; the address check leaves
// longPressView null if the tag points at another page.
void MoodDiaryImageViewController::longTouchAction(MVImageScrollView& page) {
    longPressView = pageAt(page.tag()) == &page ? pages_[std::size_t(page.tag())] : nullptr;
    if (!menu_) menu_ = SaveImageMenu::create();
    const std::weak_ptr<MVImageScrollView> pressed = longPressView;
    // The image is read when the panel asks for it, not at the press, and is null if the page has
    // gone by then.
    menu_->show([pressed]() -> platform::ImageRef {
        auto page = pressed.lock();
        return page ? page->imageView->image() : nullptr;
    });
}

void MoodDiaryImageViewController::touchBackMenuViewAction() {
    if (menu_) menu_->close();
}

void MoodDiaryImageViewController::clickSaveBtnAction() {
    if (menu_) menu_->save();
}

}  // namespace muyou
