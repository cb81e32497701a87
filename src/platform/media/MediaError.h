#pragma once
// Why a photo-library or album operation failed, as a named kind and the description shown to
// the user.

#include <string>

namespace platform {

struct MediaError {
    enum class Kind {
        AccessDenied,  // the photo library's authorisation is denied or restricted
        NotFound,      // no such asset, or no image to save
        ReadFailed,
        WriteFailed,
        Scripted,      // the media script makes it fail
    };
    Kind kind = Kind::ReadFailed;
    std::string description;
};

}  // namespace platform
