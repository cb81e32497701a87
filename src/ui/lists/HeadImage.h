#pragma once
// A person's head image in a list row or a head view. The named default head image shows at once,
// stays while the picture loads, and stays for good when the person has none (no address, or a
// blank one) or the picture cannot be loaded; a row reused for a person without a picture never
// keeps the previous person's one, nor shows an empty square.

#include <optional>
#include <string>

namespace platform {
class ImageView;
}

namespace muyou {

void showHeadImage(platform::ImageView& view, const std::optional<std::string>& url, const char* placeholderName);

}  // namespace muyou
