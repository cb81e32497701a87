#pragma once
// Whether a text is a web address the image downloader and the web view may load: "http://" or
// "https://" with something after the scheme.

#include <string_view>

namespace platform {

inline bool isWebURL(std::string_view url) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (url.size() > scheme.size() && url.starts_with(scheme)) return true;
    }
    return false;
}

}  // namespace platform
