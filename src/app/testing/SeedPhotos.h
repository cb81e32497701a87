#pragma once
// The stand-in's seed portraits (resources/standin/photos), as a picture server sends them: tests
// serve them in place of users' photos, so that screens show real pictures.

#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/ResourceFolder.h"

namespace muyou::test {

inline std::string seedPhoto(const std::string& name) {
    std::ifstream in(platform::resourceFolder() / "standin" / "photos" / name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace muyou::test
