#pragma once
// Files of a given size in the cache folders, and the size the file system gives an entry.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace muyou::test {

// Writes `count` bytes to `file`, making its folder first.
inline void writeBytes(const std::filesystem::path& file, std::uint64_t count) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    const std::string block(4096, 'x');
    for (std::uint64_t left = count; left > 0;) {
        const auto n = std::min<std::uint64_t>(left, block.size());
        out.write(block.data(), static_cast<std::streamsize>(n));
        left -= n;
    }
}

// The size attribute the file system gives the entry itself (a folder's too).
inline std::uint64_t entrySize(const std::filesystem::path& path) {
    struct stat attributes {};
    EXPECT_EQ(::lstat(path.c_str(), &attributes), 0) << path;
    return static_cast<std::uint64_t>(attributes.st_size);
}

}  // namespace muyou::test
