#include "platform/views/core/Pasteboard.h"

namespace platform {

Pasteboard& Pasteboard::general() {
    static Pasteboard pasteboard;
    return pasteboard;
}

void Pasteboard::setString(std::string text) {
    string_ = std::move(text);
    image_.reset();
    ++changeCount_;
}

void Pasteboard::setImage(ImageRef image) {
    image_ = std::move(image);
    string_.reset();
    ++changeCount_;
}

void Pasteboard::clear() {
    string_.reset();
    image_.reset();
    ++changeCount_;
}

}  // namespace platform
