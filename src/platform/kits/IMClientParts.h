#pragma once
// What the IM client's source files share (IMKit.cpp: the client; IMSendQueue.cpp: its sending):
// the journal's kit name, the main loop's time, errors, and the account's attachment files.
// Inside the kit only.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/RunLoop.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMWire.h"

namespace platform::kits::imdetail {

inline constexpr const char* kKit = "im";

inline const char* flag(bool on) { return on ? "true" : "false"; }

inline std::int64_t nowMillis() { return RunLoop::main().clock().nowMillis(); }

inline IMError error(IMErrorCode code, std::string description) { return IMError{code, std::move(description)}; }

inline bool writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const auto partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) return false;
    }
    std::filesystem::rename(partial, path, ec);
    return !ec;
}

inline std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A new name for a message's file in the account's folder: random (nothing a peer sends reaches
// the file system, and no two files share a name) with the kind of file.
inline std::string attachmentFileName(IMMessageBodyType type, bool thumbnail) {
    const char* extension = ".dat";
    if (thumbnail || type == IMMessageBodyType::Image) extension = ".jpg";
    else if (type == IMMessageBodyType::Voice) extension = ".amr";
    else if (type == IMMessageBodyType::Video) extension = ".mp4";
    return newMessageId() + (thumbnail ? "-thumb" : "") + extension;
}

}  // namespace platform::kits::imdetail
