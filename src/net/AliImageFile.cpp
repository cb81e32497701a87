/*
 * Appends a fixed style suffix without checks, so an empty URL comes back as the bare suffix.
 */
#include "net/AliImageFile.h"

namespace muyou {

std::string AliImageFile::getSmallThumbnail(const std::string& url) { return url + "@!p8080"; }
std::string AliImageFile::getSmallThumbnail_160(const std::string& url) { return url + "@!p160x"; }
std::string AliImageFile::getSmallThumbnail_640(const std::string& url) { return url + "@!p640x"; }

}  // namespace muyou
