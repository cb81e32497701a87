#pragma once
// The thumbnail forms of the stand-in's photos. The app asks for a smaller picture by appending
// a form to a photo's URL ("user3.jpg@!p640x"); the stand-in makes it from the photo:
//
//   "p8080"  an 80 x 80 square cut from the middle of the photo
//   "p160x"  160 pixels wide, the photo's proportions
//   "p640x"  640 pixels wide, the photo's proportions
//
// Thumbnails are JPEGs at quality 80, scaled down with cairo's good filter from the photo decoded
// at the fewest eighths of its size that still cover the form (libjpeg scales as it decodes).
// A photo is never enlarged: one no larger than the form is answered as it is; so is a PNG
// (its transparency would not survive a JPEG), a form that is not in the table, and a photo
// whose header declares more pixels than the setting "StandinMaxPixels" (50 million by
// default), which is never decoded. A thumbnail thus costs about what its decoded bitmap does:
// at most an eighth of the limit's pixels.
// ThumbnailCache makes each thumbnail once and keeps it, reading the photo only to make it; any
// thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace muyou::standin {

struct ThumbnailForm {
    int width = 0;
    int height = 0;  // 0: the photo's proportions at that width
};

inline constexpr std::uint64_t kDefaultStandinMaxPixels = 50'000'000;
// The setting "StandinMaxPixels": the most pixels a photo made into thumbnails may declare.
std::uint64_t maxThumbnailSourcePixels();

// The form a suffix (the text after "@!") names, if it names one.
std::optional<ThumbnailForm> thumbnailForm(std::string_view suffix);

// The thumbnail of a JPEG photo, or none when the photo is no JPEG that decodes or is already
// no larger than the form (the photo is then answered itself).
std::optional<std::string> makeThumbnail(std::string_view jpeg, ThumbnailForm form);

class ThumbnailCache {
public:
    // The thumbnail `suffix` of the photo called `name`, made on first use from what `photo`
    // reads (none: there is no such photo, and nothing is kept); none as above.
    std::shared_ptr<const std::string> thumbnail(const std::string& name, std::string_view suffix,
                                                 const std::function<std::optional<std::string>()>& photo);

private:
    std::mutex mutex_;
    // (photo name, suffix) -> the thumbnail, or null when the photo is answered itself.
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const std::string>> made_;
};

}  // namespace muyou::standin
