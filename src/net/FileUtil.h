#pragma once
// Paths in the application's folders, the temporary JPEG file an image upload sends, local file
// names derived from URLs, symbolic links in the temporary folder and short size texts.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/media/Image.h"

namespace muyou {

class FileUtil {
public:
    // The application's folders that getPathOfDirectory() knows.
    enum class Directory { Documents, Library, Caches };

    // Writes the image as JPEG of full quality to a new file in the temporary folder and gives
    // its path; none when the image could not be encoded or written.
    static std::optional<std::string> getImagePath(const platform::ImageRef& image);

    // "" for 0 bytes or less, else kilobytes of 1000 bytes rounded up: "1K", "1.50M", "1.0G".
    static std::string sizeStringFromFileLength(double length);

    static std::string getPathOfDirectory(Directory directory);
    // A file name made from a URL: cut at the first "ACCESS-TOKEN", every "http" and ":"
    // removed, every "/" and "." replaced with "_".
    static std::string localFileNameFromUrl(const std::string& url);
    static std::string getFileLocalPathFromUrl(const std::string& url);         // in Documents
    static std::string getFileLocalPreviewPathFromUrl(const std::string& url);  // in tmp
    static std::string getUploadLocalPathFromLocalFileName(const std::string& fileName);  // in home
    // The part of the path after the home folder, starting with "/"; none unless the home folder
    // path occurs in it exactly once.
    static std::optional<std::string> getRelativePathFromAbsolutePath(const std::string& path);
    // Makes tmp/slink/<random>.<extension> a symbolic link to `rawPath` (unless something is
    // already there) and gives its path.
    static std::string createSymbolicLinkPathFromRawPath(const std::string& rawPath,
                                                         const std::string& extension);

    // Writes through a temporary file and a rename, so a reader never sees half a file.
    static bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes);
    // The whole file; none when it cannot be read.
    static std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);
};

}  // namespace muyou
