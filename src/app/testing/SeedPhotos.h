#pragma once
// The stand-in's seed portraits (resources/standin/photos), as a picture server sends them: tests
// serve them in place of users' photos, so that screens show real pictures.

#include <string>

#include "platform/core/ResourceFolder.h"
#include "platform/core/UserDefaults.h"

namespace muyou::test {

// The portrait's bytes; empty when there is no such file.
inline std::string seedPhoto(const std::string& name) {
    return platform::readWholeFile(platform::resourceFolder() / "standin" / "photos" / name).value_or("");
}

}  // namespace muyou::test
