/*
 * Keeps one PNG in a folder under Documents. Both writing methods end in headImagePath(), so a
 * picture and a head image replace each other.
 */
#include "net/ImageCache.h"

#include <filesystem>

#include "net/FileUtil.h"
#include "platform/core/Sandbox.h"

namespace muyou {

namespace fs = std::filesystem;

std::string ImageCache::documentsFolderPath() { return platform::Sandbox::documents().string(); }

std::string ImageCache::cacheFolderPath() {
    const fs::path folder = fs::path(documentsFolderPath()) / "Caches";
    std::error_code ec;
    // The error is dropped, so the path comes back even when the folder could not be made.
    fs::create_directories(folder, ec);
    return folder.string();
}

std::string ImageCache::headImagePath(const platform::ImageRef& image) {
    const std::string path = cacheFolderPath() + "/headimage.png";
    if (image) FileUtil::writeFileAtomically(path, image->pngData());
    return path;
}

std::string ImageCache::pictureImagePath(const platform::ImageRef& image) { return headImagePath(image); }

void ImageCache::headImageClean() {
    std::error_code ec;
    // A missing file is no error here, and the folder is not created.
    fs::remove(documentsFolderPath() + "/Caches/headimage.png", ec);
}

}  // namespace muyou
