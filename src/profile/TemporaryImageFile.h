#pragma once
// A picked image's JPEG copy in the temporary folder (FileUtil::getImagePath), removed when the
// last holder lets go of it or when remove() is called. An upload's handler holds it, so the copy
// goes once the upload has been answered, and also when the handler is dropped unrun.

#include <memory>
#include <string>

#include "platform/media/Image.h"

namespace muyou {

class TemporaryImageFile {
public:
    // The copy written; none when the image could not be encoded or written.
    static std::shared_ptr<TemporaryImageFile> write(const platform::ImageRef& image);

    explicit TemporaryImageFile(std::string path) : path_(std::move(path)) {}
    ~TemporaryImageFile() { remove(); }
    TemporaryImageFile(const TemporaryImageFile&) = delete;
    TemporaryImageFile& operator=(const TemporaryImageFile&) = delete;

    const std::string& path() const { return path_; }
    // Deletes the file now; later calls do nothing.
    void remove();

private:
    std::string path_;
    bool removed_ = false;
};

}  // namespace muyou
