#pragma once
// A person's head image in a list row or a head view. The named default head image shows at once,
// stays while the picture loads, and stays for good when the person has none (no address, or a
// blank one) or the picture cannot be loaded; a row reused for a person without a picture never
// keeps the previous person's one, nor shows an empty square.
//
// A list shows the default head image in every row at one size: given the size it shows at, the
// default is drawn from a copy scaled once to that many of the screen's pixels (kept for each
// name and size), so a frame copies its pixels instead of scaling the large artwork again in
// every row.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Geometry.h"

namespace platform {
class Image;
class ImageView;
}  // namespace platform

namespace muyou {

// `shown`: the size (points) the view shows the picture at, when fixed; empty: as the view sizes it.
void showHeadImage(platform::ImageView& view, const std::optional<std::string>& url, const char* placeholderName,
                   platform::Size shown = {});

// The named image drawn to fill `shown` points at the screen's scale (Image::filledInto), kept
// once made; the named image itself when `shown` is empty or the name has no file.
std::shared_ptr<platform::Image> namedImageShownAt(const std::string& name, platform::Size shown);

}  // namespace muyou
