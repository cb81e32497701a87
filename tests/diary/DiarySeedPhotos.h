#pragma once
// The stand-in's seed portraits (resources/standin/photos), as a picture server sends them: the
// diary's and the moments' pictures show them in place of users' photos.

#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/ResourceFolder.h"

namespace muyou::test {

inline std::string diarySeedPhoto(const std::string& name) {
    std::ifstream in(platform::resourceFolder() / "standin" / "photos" / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace muyou::test
