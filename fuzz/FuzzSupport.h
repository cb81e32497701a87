#pragma once
// What the fuzz targets share: a property that must hold (a failed one aborts, which libFuzzer
// reports as a crash with its input saved), a private home folder made once per process, and a
// file in it holding the input.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "platform/core/Sandbox.h"

namespace fuzz {

inline void require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}

// A new home folder under the system's temp folder, made the app's home; removed at exit.
inline const std::filesystem::path& home() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "muyou-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        platform::Sandbox::setHome(pattern);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(fuzz::home(), ec);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

// Replaces `file` with the bytes.
inline void writeFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) std::abort();
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) std::abort();
    std::fclose(out);
}

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace fuzz
