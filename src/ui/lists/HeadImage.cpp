#include "ui/lists/HeadImage.h"

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/WebImage.h"
#include "ui/texts/StringUtilities.h"

namespace muyou {

void showHeadImage(platform::ImageView& view, const std::optional<std::string>& url, const char* placeholderName) {
    const platform::ImageRef placeholder = platform::Image::named(placeholderName);
    if (!url || isBlankText(*url)) {
        platform::cancelImageLoads(view);  // a load for the row's previous person must not land
        view.setImage(placeholder);
        return;
    }
    platform::setImageWithURL(view, *url, placeholder);
}

}  // namespace muyou
