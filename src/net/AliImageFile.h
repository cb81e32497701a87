#pragma once
// Thumbnail URLs: an image on the picture host followed by the name of one of the host's image
// styles. The style is appended unchanged, whatever the URL already ends with.

#include <string>

namespace muyou {

class AliImageFile {
public:
    static std::string getSmallThumbnail(const std::string& url);      // "@!p8080"
    static std::string getSmallThumbnail_160(const std::string& url);  // "@!p160x"
    static std::string getSmallThumbnail_640(const std::string& url);  // "@!p640x"
};

}  // namespace muyou
