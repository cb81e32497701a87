#include "platform/core/DeviceName.h"

#include <fstream>

#include "platform/core/Hmac.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The first line of the file at `path` without its surrounding blanks, read no further than an
// id could be long; empty when the file cannot be read.
std::string firstLineOf(const char* path) {
    constexpr std::size_t kLongestId = 256;
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(kLongestId, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    text.resize(std::size_t(in.gcount()));
    text = text.substr(0, text.find('\n'));
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") + 1 - first);
}

// `home` as one folder has one form: absolute, its links and dots resolved as far as it exists.
fs::path canonicalFolder(const fs::path& home) {
    std::error_code error;
    fs::path folder = fs::weakly_canonical(fs::absolute(home, error), error);
    if (error) folder = fs::absolute(home, error).lexically_normal();
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    return folder;
}

}  // namespace

std::string machineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        if (auto id = firstLineOf(path); !id.empty()) return id;
    }
    return {};
}

std::string deviceName(std::string_view installationId, std::string_view machineId, const fs::path& home) {
    // The machine id's length goes first, so no machine id and folder run into another pair.
    const std::string where =
        std::to_string(machineId.size()) + ':' + std::string(machineId) + canonicalFolder(home).string();
    return hexDigits(hmacSha1(installationId, where));
}

}  // namespace platform
