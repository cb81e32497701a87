#include "ui/lists/HeadImage.h"

#include <map>
#include <mutex>
#include <tuple>

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/texts/StringUtilities.h"

namespace muyou {

std::shared_ptr<platform::Image> namedImageShownAt(const std::string& name, platform::Size shown) {
    const platform::ImageRef image = platform::Image::named(name);
    if (!image || image->isPlaceholder() || shown.width <= 0 || shown.height <= 0) return image;
    const double scale = platform::Screen::main().scale;
    // Keyed by the named image too: a new one (another scale, a cleared cache) makes a new copy.
    using Key = std::tuple<const platform::Image*, double, double, double>;
    static std::mutex mutex;
    static std::map<Key, std::pair<platform::ImageRef, platform::ImageRef>> made;  // the named image kept alive
    const Key key{image.get(), shown.width, shown.height, scale};
    std::lock_guard lock(mutex);
    if (const auto found = made.find(key); found != made.end()) return found->second.second;
    platform::ImageRef scaled = image->filledInto(shown, scale);
    if (!scaled) return image;
    // A handful of names and sizes are ever shown; a cleared named cache leaves old keys behind.
    if (made.size() >= 64) made.clear();
    made.emplace(key, std::make_pair(image, scaled));
    return scaled;
}

void showHeadImage(platform::ImageView& view, const std::optional<std::string>& url, const char* placeholderName,
                   platform::Size shown) {
    const platform::ImageRef placeholder = namedImageShownAt(placeholderName, shown);
    if (!url || isBlankText(*url)) {
        platform::cancelImageLoads(view);  // a load for the row's previous person must not land
        view.setImage(placeholder);
        return;
    }
    platform::setImageWithURL(view, *url, placeholder);
}

}  // namespace muyou
