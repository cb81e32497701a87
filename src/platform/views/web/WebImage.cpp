/*
 * Puts remote images into image views and buttons. Each setter builds a slot (view address, place,
 * button state) and a function that applies an image there, then hands both to startLoad, which
 * cancels the slot's earlier load, shows the placeholder and asks the shared downloader. Loads
 * that outlast the call are kept in one map, which cancelling and querying scan by view address;
 * an entry goes when its load completes, is cancelled or is replaced.
 */
#include "platform/views/web/WebImage.h"

#include <map>
#include <utility>

#include "platform/core/Log.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Screen.h"

namespace platform {

namespace {

// The places a load can go into: an image view's image, and per button state its image and its
// background image.
enum class Place { Image, BackgroundImage };
// The key of the map below. The view pointer is only compared, never followed, so a key may
// outlast its view.
struct Slot {
    const View* view;
    Place place;
    unsigned state;
    auto operator<=>(const Slot&) const = default;
};

struct Running {
    std::weak_ptr<View> view;
    std::shared_ptr<ImageLoadHandle> handle;
};

// Loads under way by place. An entry of a view that has gone stays until its load ends or
// another view at the same address starts one (which cancels a load nobody waits for).
std::map<Slot, Running>& running() {
    static std::map<Slot, Running> loads;
    return loads;
}

using Apply = std::function<void(View&, ImageRef)>;

void startLoad(View& view, Slot slot, const std::string& url, ImageRef placeholder, Apply apply,
               ImageDownloader::Completion completion, ImageDecoding decoding) {
    // Comes first, so that a late answer for the old URL cannot overwrite what this load shows.
    if (auto it = running().find(slot); it != running().end()) {
        it->second.handle->cancel();
        running().erase(it);
    }
    const std::weak_ptr<View> weak = view.weakView();
    if (weak.expired()) {
        logWarning("setImageWithURL: the {} is not owned by a shared pointer; {} is not loaded", view.className(), url);
        return;
    }
    // Must precede load(): an image found in memory is applied inside that call, and a placeholder
    // set afterwards would cover it.
    apply(view, placeholder);
    // Set while the load runs, so a load that completes inside the call is not recorded.
    auto finished = std::make_shared<bool>(false);
    auto handle = ImageDownloader::shared().load(
        url, [weak, slot, finished, apply, completion = std::move(completion)](const ImageLoad& load) {
            *finished = true;
            // The slot holds a bare address, which a newer view may have taken over; comparing the
            // owners keeps that view's entry in place.
            auto it = running().find(slot);
            if (it != running().end() && it->second.view.lock() == weak.lock()) running().erase(it);
            auto view = weak.lock();
            if (!view) return;
            if (load.loaded()) apply(*view, load.image);
            // Runs for failed loads too, but not once the view is gone. The slot is already free,
            // so the completion may start another load into it.
            if (completion) completion(load);
        },
        decoding == ImageDecoding::ShownSize ? shownPixels(view) : Size{});
    // Recording a load that has already completed would leave an entry that no completion removes,
    // or overwrite one the completion has just started.
    if (!*finished) running()[slot] = Running{weak, handle};
}

}  // namespace

void setImageWithURL(ImageView& view, const std::string& url, ImageRef placeholder,
                     ImageDownloader::Completion completion, ImageDecoding decoding) {
    startLoad(view, {&view, Place::Image, 0}, url, std::move(placeholder),
              [](View& v, ImageRef image) { static_cast<ImageView&>(v).setImage(std::move(image)); },
              std::move(completion), decoding);
}

void setImageWithURL(Button& button, const std::string& url, unsigned state, ImageRef placeholder,
                     ImageDownloader::Completion completion, ImageDecoding decoding) {
    startLoad(button, {&button, Place::Image, state}, url, std::move(placeholder),
              [state](View& v, ImageRef image) { static_cast<Button&>(v).setImage(std::move(image), state); },
              std::move(completion), decoding);
}

void setBackgroundImageWithURL(Button& button, const std::string& url, unsigned state, ImageRef placeholder,
                               ImageDownloader::Completion completion, ImageDecoding decoding) {
    startLoad(button, {&button, Place::BackgroundImage, state}, url, std::move(placeholder),
              [state](View& v, ImageRef image) { static_cast<Button&>(v).setBackgroundImage(std::move(image), state); },
              std::move(completion), decoding);
}

// Bounds of 100 x 50 points at scale 2 give 200 x 100 pixels.
Size shownPixels(const View& view) {
    const double scale = Screen::main().scale;
    const Size points = view.bounds().size;
    return {points.width * scale, points.height * scale};
}

// Goes through the whole map, since a button can have one load for each place and state. The
// placeholders stay.
void cancelImageLoads(View& view) {
    auto& loads = running();
    for (auto it = loads.begin(); it != loads.end();) {
        if (it->first.view == &view) {
            it->second.handle->cancel();
            it = loads.erase(it);
        } else {
            ++it;
        }
    }
}

// An expired entry at this address belongs to an earlier view and does not count.
bool isLoadingImage(const View& view) {
    for (const auto& [slot, load] : running()) {
        if (slot.view == &view && !load.view.expired()) return true;
    }
    return false;
}

}  // namespace platform
