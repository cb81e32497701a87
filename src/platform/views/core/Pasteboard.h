#pragma once
// The general pasteboard: what was last copied, for pasting anywhere in the app. It holds a
// string or an image (setting one drops the other); each change counts up changeCount.

#include <optional>
#include <string>

#include "platform/media/Image.h"

namespace platform {

class Pasteboard {
public:
    static Pasteboard& general();

    const std::optional<std::string>& string() const { return string_; }
    void setString(std::string text);
    const ImageRef& image() const { return image_; }
    void setImage(ImageRef image);
    int changeCount() const { return changeCount_; }

    // Empties it (a change). The test fixtures call this.
    void clear();

private:
    std::optional<std::string> string_;
    ImageRef image_;
    int changeCount_ = 0;
};

}  // namespace platform
