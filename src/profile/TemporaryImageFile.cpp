/*
 * Writes a picked image to disk and deletes that copy at most once.
 */
#include "profile/TemporaryImageFile.h"

#include <filesystem>
#include <system_error>

#include "net/FileUtil.h"

namespace muyou {

std::shared_ptr<TemporaryImageFile> TemporaryImageFile::write(const platform::ImageRef& image) {
    const auto path = FileUtil::getImagePath(image);
    return path ? std::make_shared<TemporaryImageFile>(*path) : nullptr;
}

void TemporaryImageFile::remove() {
    if (removed_) return;
    removed_ = true;
    // The error_code overload reports failure without throwing, which matters because the
    // destructor calls this.
    std::error_code ec;
    std::filesystem::remove(path_, ec);
}

}  // namespace muyou
