#pragma once
// Copies a library asset's bytes, as its file stores them, to a file.
//
// The target is created empty (replacing any file there); the asset is read from offset 0 in
// pieces of at most exportPieceSize bytes, each written as it comes, until a read gives none.
// A read that fails ends the copy as a failure, not as a success: the result is false, `error`
// (when given) says why, and the partial file is removed. A target that cannot be created or
// written is a failure too (WriteFailed).

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/media/AssetLibrary.h"
#include "platform/media/MediaError.h"

namespace muyou {

inline constexpr std::size_t exportPieceSize = 1024 * 1024;

// Reads up to `length` bytes at `offset` into `buffer`; returns how many, 0 at the end. A
// failure returns 0 and sets `failure`.
using ExportReader = std::function<std::size_t(std::uint8_t* buffer, std::uint64_t offset, std::size_t length,
                                               std::optional<platform::MediaError>& failure)>;

// The asset's default representation copied to `url`.
bool exportDataToURL(const platform::Asset& asset, const std::filesystem::path& url, platform::MediaError* error);

// The same copy from any reader.
bool exportDataToURL(const ExportReader& read, const std::filesystem::path& url, platform::MediaError* error);

}  // namespace muyou
