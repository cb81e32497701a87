/*
 * Locates, measures and empties the image downloader's disk cache. The measuring functions walk
 * the folder afresh on each call and keep no total, so a size taken before clearCache() has to be
 * measured again afterwards.
 */
#include "settings/CacheFolder.h"

#include <sys/stat.h>

#include <fmt/format.h>

#include "platform/views/web/ImageDownloader.h"

namespace muyou::cache_folder {

namespace fs = std::filesystem;

namespace {
constexpr double kBytesPerMegabyte = 1048576.0;
}  // namespace

fs::path getCachePath() {
    return platform::ImageDownloader::shared().diskCachePath();
}

std::uint64_t filesizeAtPath(const fs::path& path) {
    struct stat attributes {};
    if (::lstat(path.c_str(), &attributes) != 0 || attributes.st_size < 0) return 0;
    return static_cast<std::uint64_t>(attributes.st_size);
}

std::uint64_t folderBytesAtPath(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return 0;
    std::uint64_t total = 0;
    const auto options = fs::directory_options::skip_permission_denied;
    // Errors go into `ec` instead of being thrown: a failed open or step ends the walk, and the
    // sum so far is returned.
    for (fs::recursive_directory_iterator it(path, options, ec), end; !ec && it != end; it.increment(ec)) {
        total += filesizeAtPath(it->path());
    }
    return total;
}

float folderSizeAtPath(const fs::path& path) {
    // 1,572,864 bytes give 1.5, which sizeText() shows as "1.50M".
    return static_cast<float>(static_cast<double>(folderBytesAtPath(path)) * (1.0 / kBytesPerMegabyte));
}

std::string sizeText(float megabytes) {
    return fmt::format("{:.2f}M", megabytes);
}

void clearCache() {
    auto& downloader = platform::ImageDownloader::shared();
    downloader.clearMemory();
    downloader.clearDisk();
}

}  // namespace muyou::cache_folder
