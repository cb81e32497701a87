/*
 * Streams an asset to disk through one fixed-size buffer, so memory use does not grow with the
 * asset. The asset overload only wraps its representation as an ExportReader; the reader overload
 * owns the file, the loop and the clean-up. Each read's count moves the offset for the next.
 */
#include "ui/photos/AssetExport.h"

#include <fstream>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace muyou {

using platform::MediaError;

bool exportDataToURL(const platform::Asset& asset, const std::filesystem::path& url, MediaError* error) {
    const platform::AssetRepresentation representation = asset.defaultRepresentation();
    return exportDataToURL(
        [&representation](std::uint8_t* buffer, std::uint64_t offset, std::size_t length,
                          std::optional<MediaError>& failure) {
            // The representation describes every failure; the end of the file comes without one.
            MediaError why{MediaError::Kind::ReadFailed, {}};
            const std::size_t got = representation.getBytes(buffer, offset, length, &why);
            // A read of 0 without a description passes as the end of the file.
            if (got == 0 && !why.description.empty()) failure = why;
            return got;
        },
        url, error);
}

bool exportDataToURL(const ExportReader& read, const std::filesystem::path& url, MediaError* error) {
    std::ofstream out(url, std::ios::binary | std::ios::trunc);
    if (!out) {
        if (error) *error = {MediaError::Kind::WriteFailed, fmt::format("无法写入 {}", url.filename().string())};
        return false;
    }
    // From here the file is ours: a failed copy takes it away again.
    const auto fail = [&](MediaError why) {
        // Closed before removal, because some systems refuse to delete an open file. The error
        // code keeps remove() from throwing, so the caller still gets `why`.
        out.close();
        std::error_code ignored;
        std::filesystem::remove(url, ignored);
        if (error) *error = std::move(why);
        return false;
    };

    std::vector<std::uint8_t> buffer(exportPieceSize, 0);
    std::uint64_t offset = 0;
    // With full reads, 2.5 MiB comes from offsets 0, 1048576 and 2097152; a fourth read gives 0
    // and ends the loop.
    for (;;) {
        std::optional<MediaError> failure;
        const std::size_t got = read(buffer.data(), offset, buffer.size(), failure);
        if (failure) return fail(std::move(*failure));
        if (got == 0) break;
        out.write(reinterpret_cast<const char*>(buffer.data()), std::streamsize(got));
        if (!out) return fail({MediaError::Kind::WriteFailed, fmt::format("无法写入 {}", url.filename().string())});
        offset += got;
    }
    out.close();
    // Closing flushes what the stream still buffers, so a full disk may show only here.
    if (!out) return fail({MediaError::Kind::WriteFailed, fmt::format("无法写入 {}", url.filename().string())});
    return true;
}

}  // namespace muyou
