#pragma once
// The folder "Caches" under Documents and the one PNG file "headimage.png" in it, which the image
// poster rewrites for every image it uploads.

#include <string>

#include "platform/media/Image.h"

namespace muyou {

class ImageCache {
public:
    static std::string documentsFolderPath();
    // Documents/Caches, created (with its parents) when missing.
    static std::string cacheFolderPath();
    // Writes the image as PNG to Documents/Caches/headimage.png, replacing the earlier file, and
    // gives that path (an absent image writes nothing).
    static std::string headImagePath(const platform::ImageRef& image);
    static std::string pictureImagePath(const platform::ImageRef& image);
    // Removes Documents/Caches/headimage.png when it is there.
    static void headImageClean();
};

}  // namespace muyou
