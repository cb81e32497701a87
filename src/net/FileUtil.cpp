/*
 * Names places in the application's folders and moves whole files in and out of them. The two
 * local-path functions share localFileNameFromUrl(), so one URL gets the same file name in
 * Documents and in the temporary folder. getImagePath() hands its bytes to writeFileAtomically(),
 * and symbolic links take their names from the same random generator as the JPEG files. File
 * system errors come back as none, false or an unchecked path.
 */
#include "net/FileUtil.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include <fmt/format.h>

#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"

namespace muyou {

namespace fs = std::filesystem;
using platform::Sandbox;

namespace {

// The generator is seeded once, at the first call, and later calls continue its sequence.
std::uint32_t randomNumber() {
    static std::mt19937 generator{std::random_device{}()};
    return static_cast<std::uint32_t>(generator());
}

// Each occurrence of `from` in the original text, left to right, replaced by `to` in a new text
// (a replacement is never searched again).
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, start)) {
        result.append(text, start, at - start);
        result.append(to);
        // Continuing behind the match is what moves the search on, so `from` must not be empty: an
        // empty one would match at the same place for ever.
        start = at + from.size();
    }
    result.append(text, start);
    text = std::move(result);
}

}  // namespace

std::optional<std::string> FileUtil::getImagePath(const platform::ImageRef& image) {
    if (!image) return std::nullopt;
    const auto jpeg = image->jpegData(1.0);
    // Both numbers are written as signed 32-bit values, so a name can hold a minus sign: second
    // 1000 with the random number 4294967295 gives "1000-1.jpg".
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
        platform::RunLoop::main().clock().now().time_since_epoch());
    // The random part keeps two files of the same second apart.
    const std::string path = Sandbox::tmp().string() + "/" +
                             fmt::format("{}{}.jpg", static_cast<std::int32_t>(seconds.count()),
                                         static_cast<std::int32_t>(randomNumber()));
    if (jpeg.empty() || !writeFileAtomically(path, jpeg)) return std::nullopt;
    return path;
}

std::string FileUtil::sizeStringFromFileLength(double length) {
    if (length <= 0) return "";
    // Rounding up comes before the choice of unit, so 999001 bytes become 1000 kilobytes and read
    // "1.00M", not "1000K".
    double k = std::ceil(length / 1000);
    if (k < 1000) return fmt::format("{:.0f}K", k);
    if (k < 1000000) return fmt::format("{:.2f}M", k / 1000);
    return fmt::format("{:.1f}G", k / 1000000);
}

std::string FileUtil::getPathOfDirectory(Directory directory) {
    switch (directory) {
        case Directory::Documents: return Sandbox::documents().string();
        case Directory::Library: return (Sandbox::home() / "Library").string();
        case Directory::Caches: return Sandbox::caches().string();
    }
    // Reached for a value outside the enumeration; the three named folders return above.
    return {};
}

std::string FileUtil::localFileNameFromUrl(const std::string& url) {
    std::string name = url.substr(0, url.find("ACCESS-TOKEN"));
    replaceAll(name, "http", "");
    replaceAll(name, ":", "");
    replaceAll(name, "/", "_");
    replaceAll(name, ".", "_");
    return name;
}

std::string FileUtil::getFileLocalPathFromUrl(const std::string& url) {
    return getPathOfDirectory(Directory::Documents) + "/" + localFileNameFromUrl(url);
}

std::string FileUtil::getFileLocalPreviewPathFromUrl(const std::string& url) {
    return Sandbox::tmp().string() + "/" + localFileNameFromUrl(url);
}

std::string FileUtil::getUploadLocalPathFromLocalFileName(const std::string& fileName) {
    return Sandbox::home().string() + "/" + fileName;
}

std::optional<std::string> FileUtil::getRelativePathFromAbsolutePath(const std::string& path) {
    const std::string home = Sandbox::home().string();
    auto at = path.find(home);
    if (home.empty() || at == std::string::npos || path.find(home, at + 1) != std::string::npos) {
        return std::nullopt;
    }
    return path.substr(at + home.size());
}

std::string FileUtil::createSymbolicLinkPathFromRawPath(const std::string& rawPath,
                                                        const std::string& extension) {
    const fs::path folder = Sandbox::tmp() / "slink";
    std::error_code ec;
    fs::create_directory(folder, ec);
    const std::string link = folder.string() + fmt::format("/{}.{}", randomNumber(), extension);
    // symlink_status() looks at the link itself, so a link whose target is gone still counts as
    // taken. Errors are not reported: the path is returned whether or not the link could be made.
    if (!fs::exists(fs::symlink_status(link, ec))) fs::create_symlink(rawPath, link, ec);
    return link;
}

bool FileUtil::writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes) {
    // The partial file lies beside its target, so the rename stays within one folder and can
    // replace the target in one step.
    const std::string partial = path + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushing brings out errors that buffering would hide, such as a full disk; a file that
        // could not be opened fails here too. The block around the stream closes it before the
        // rename.
        if (!out.flush()) {
            out.close();
            std::error_code ec;
            fs::remove(partial, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(partial, path, ec);
    if (!ec) return true;
    fs::remove(partial, ec);
    return false;
}

std::optional<std::vector<std::uint8_t>> FileUtil::readFile(const std::string& path) {
    std::error_code ec;
    // Turns away folders and missing paths before opening. An empty file is no failure: it comes
    // back as an empty vector, not as none.
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace muyou
