// The driver's verbs for photos: the image picker's screens and the photo browser.

#include <filesystem>
#include <string>

#include "platform/media/picker/ImagePickerController.h"
#include "platform/testing/driver/Driver.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/PhotoBrowser.h"

namespace platform::test {

namespace {

// The controller presented last, from the window's root.
ViewController* frontPresented(const ViewController* root) {
    // Stays null when the root is null or presents nothing, so the root itself is not returned as
    // presented; a dynamic_cast of that null simply gives null again.
    ViewController* front = nullptr;
    for (const ViewController* c = root; c;) {
        ViewController* next = c->presentedViewController();
        if (!next) break;
        front = next;
        c = next;
    }
    return front;
}

// Long enough for a push, a pop or a presentation to end, and a scroll to come to rest.
constexpr double transitionTime = ViewController::transitionDuration + 0.05;

// What keeps a person from doing `action` in the picker on top: none is shown, or it has picked
// or cancelled already and takes nothing more; empty when nothing does.
std::string whyNot(const ImagePickerController* picker, const std::string& action) {
    if (!picker) return "no image picker is shown to " + action;
    if (picker->outcome() != ImagePickerController::Outcome::None) return "the image picker has finished: it cannot " + action;
    return {};
}

}  // namespace

// Only the last controller in the chain of presentations is looked at: a picker with something
// else presented over it is not found, and the result is null.
ImagePickerController* Driver::imagePicker() const {
    return dynamic_cast<ImagePickerController*>(frontPresented(window().rootViewController().get()));
}

// Goes from the album list to the grid, scrolls the thumbnail into view and taps it, then confirms
// the crop if there is one. Success is judged by the picker's outcome, not by the taps.
bool Driver::pickPhoto(const std::string& asset) {
    ImagePickerController* found = imagePicker();
    if (const std::string problem = whyNot(found, "pick " + asset); !problem.empty()) {
        failure() << problem << " in\n" << dumpTree();
        return false;
    }
    // Holds the picker through the taps: one that finishes may be dismissed and let go, and its
    // outcome is still read afterwards.
    const auto picker = std::static_pointer_cast<ImagePickerController>(found->sharedFromThis());
    const std::filesystem::path path(asset);
    // The album is the name of the asset's own folder: "Trips/Beach/a.jpg" gives "Beach", and an
    // asset without a folder gives an empty name.
    const std::string album = path.parent_path().filename().string();

    // Skipped when the picker already stands on a grid; the search by the asset's full label below
    // then decides whether it is the right one.
    if (picker->topViewController() && picker->topViewController()->className() == "ImagePickerAlbums") {
        View* row = findByAccessibilityLabel(album);
        if (!row || !tap(*row)) {
            failure() << "the album list shows no album \"" << album << "\"\n" << dumpTree();
            return false;
        }
        advance(transitionTime);
    }

    // The label must equal the whole asset string, so a file of the same name in another folder
    // does not count. None or several matches fail, rather than tapping an arbitrary one.
    const auto thumbnails = findAll([&](const View& v) { return v.accessibilityLabel() == asset; }, true);
    if (thumbnails.size() != 1) {
        failure() << "the picker's grid shows " << thumbnails.size() << " thumbnails of " << asset << "\n" << dumpTree();
        return false;
    }
    View& thumbnail = *thumbnails.front();
    // Null when the thumbnail's parent does not scroll; the loop is then skipped and the tap tried
    // where the thumbnail stands.
    auto* grid = dynamic_cast<ScrollView*>(thumbnail.superview());
    // Drag the grid, half its height at a time, until the whole thumbnail shows.
    for (int attempt = 0; grid && attempt < 50; ++attempt) {
        const Rect whole = thumbnail.convertRectTo(thumbnail.bounds(), nullptr);
        const Rect shown = visibleRect(thumbnail);
        if (!shown.isEmpty() && shown.size == whole.size) break;
        const Rect area = visibleRect(*grid);
        // The finger moves the way the content must go. With a visible grid 400 high centred at y
        // 300 and a thumbnail centred at 700, step is -200: the drag runs from 400 up to 200 and
        // brings lower rows into view.
        const double step = area.height() / 2 * (whole.midY() < area.midY() ? 1 : -1);
        drag({area.midX(), area.midY() - step / 2}, {area.midX(), area.midY() + step / 2});
        advance(transitionTime);
    }
    if (!tap(thumbnail)) {
        failure() << "the thumbnail of " << asset << " cannot be tapped\n" << dumpTree();
        return false;
    }
    // An outcome of None after the tap means the crop screen still waits for its confirming
    // button; it has to finish arriving before that button is tapped.
    if (picker->outcome() == ImagePickerController::Outcome::None && picker->allowsEditing()) {
        advance(transitionTime);
        tap("选取");
    }
    if (picker->outcome() != ImagePickerController::Outcome::Picked) {
        failure() << "the picker did not report the pick of " << asset << "\n" << dumpTree();
        return false;
    }
    return true;
}

bool Driver::takePhoto() {
    ImagePickerController* found = imagePicker();
    if (const std::string problem = whyNot(found, "take a photo"); !problem.empty()) {
        failure() << problem << "\n" << dumpTree();
        return false;
    }
    const auto picker = std::static_pointer_cast<ImagePickerController>(found->sharedFromThis());
    if (!tap("拍照")) return false;
    if (picker->outcome() == ImagePickerController::Outcome::None && picker->allowsEditing()) {
        advance(transitionTime);
        tap("选取");
    }
    if (picker->outcome() != ImagePickerController::Outcome::Picked) {
        failure() << "the camera did not report a photo\n" << dumpTree();
        return false;
    }
    return true;
}

// Unlike a photo, a movie gets no crop step here: the outcome must be Picked as soon as the tap
// returns, even if the picker allows editing.
bool Driver::recordMovie() {
    ImagePickerController* found = imagePicker();
    if (const std::string problem = whyNot(found, "record a movie"); !problem.empty()) {
        failure() << problem << "\n" << dumpTree();
        return false;
    }
    const auto picker = std::static_pointer_cast<ImagePickerController>(found->sharedFromThis());
    if (!tap("录像")) return false;
    if (picker->outcome() != ImagePickerController::Outcome::Picked) {
        failure() << "the camera did not report a movie\n" << dumpTree();
        return false;
    }
    return true;
}

bool Driver::cancelPhotoPick() {
    ImagePickerController* found = imagePicker();
    if (const std::string problem = whyNot(found, "cancel"); !problem.empty()) {
        failure() << problem << "\n" << dumpTree();
        return false;
    }
    const auto picker = std::static_pointer_cast<ImagePickerController>(found->sharedFromThis());
    // The crop's confirming button tells that the crop is open. Its cancel only leaves the crop,
    // so the picker's own cancel follows once the transition has ended.
    if (shows("选取")) {
        tap("取消");  // the crop's: back to the grid
        advance(transitionTime);
    }
    tap("取消");
    if (picker->outcome() != ImagePickerController::Outcome::Cancelled) {
        failure() << "the picker did not report the cancel\n" << dumpTree();
        return false;
    }
    return true;
}

// Finds the browser presented by itself, on top of a presented navigation controller, or as the
// top controller. A presented navigation controller settles the answer: if its top is something
// else, the result is null.
PhotoBrowser* Driver::photoBrowser() const {
    ViewController* front = frontPresented(window().rootViewController().get());
    if (auto* browser = dynamic_cast<PhotoBrowser*>(front)) return browser;
    if (auto* nav = dynamic_cast<NavigationController*>(front)) return dynamic_cast<PhotoBrowser*>(nav->topViewController());
    return dynamic_cast<PhotoBrowser*>(topController());
}

bool Driver::pagePhotoBrowser(int pages) {
    PhotoBrowser* browser = photoBrowser();
    if (!browser) {
        failure() << "no photo browser is shown to page\n" << dumpTree();
        return false;
    }
    // The sign of `pages` gives the direction: -2 counts 0, -1, -2, and 0 swipes nothing and
    // succeeds.
    const int step = pages > 0 ? 1 : -1;
    for (int done = 0; done != pages; done += step) {
        const std::size_t from = browser->currentIndex();
        ScrollView* page = browser->pageAt(from);
        const Rect area = page ? visibleRect(*page) : Rect();
        if (area.isEmpty()) {
            failure() << "the photo browser's page " << from << " is not on screen\n" << dumpTree();
            return false;
        }
        // For a page 400 wide centred at x 200, going forward gives a reach of 140: the finger
        // moves left from 340 to 60. Going back negates the reach and swaps the ends.
        const double reach = area.width() * 0.35 * step;
        drag({area.midX() + reach, area.midY()}, {area.midX() - reach, area.midY()});
        advance(transitionTime);
        // Signed, so that a step back from page 0 expects -1 instead of wrapping round; staying on
        // page 0 is then reported as a failure.
        const long expected = long(from) + step;
        if (long(browser->currentIndex()) != expected) {
            failure() << "swiping the photo browser from page " << from << " shows page "
                          << browser->currentIndex() << ", not " << expected;
            return false;
        }
    }
    return true;
}

bool Driver::tapPhotoBrowser(int tapCount) {
    PhotoBrowser* browser = photoBrowser();
    // A missing browser and a missing page both end as null here and share one failure.
    ScrollView* page = browser ? browser->pageAt(browser->currentIndex()) : nullptr;
    if (!page) {
        failure() << "no photo browser page is shown to tap\n" << dumpTree();
        return false;
    }
    if (!tap(*page, tapCount)) {
        failure() << "the tap on the photo browser's page landed elsewhere\n" << dumpTree();
        return false;
    }
    // Lets the time for a second tap run out, so that this one counts as single and a later tap
    // does not join it into a double tap.
    if (tapCount == 1) advance(PhotoBrowser::doubleTapInterval);
    return true;
}

}  // namespace platform::test
