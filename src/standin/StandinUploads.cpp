#include "standin/StandinUploads.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <span>

#include <cairo.h>
#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Codecs.h"
#include "platform/media/ImageInfo.h"
#include "standin/PasswordHash.h"

namespace muyou::standin {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kRandomNameBytes = 16;  // 32 hex digits
constexpr std::string_view kPublicKinds[] = {"offer", "diary", "user"};
constexpr std::string_view kPrivateKind = "realname";

// The parts of an upload's name "<kind>-<account>-<hex>.<jpg|png>"; none for any other name,
// so no name asked for can reach outside the folder.
struct UploadName {
    std::string_view kind;
    std::int64_t account = 0;
};

bool isKind(std::string_view kind) {
    return kind == kPrivateKind || std::find(std::begin(kPublicKinds), std::end(kPublicKinds), kind) != std::end(kPublicKinds);
}

std::optional<UploadName> parseUploadName(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto extension = name.substr(dot + 1);
    if (extension != "jpg" && extension != "png") return std::nullopt;
    const auto stem = name.substr(0, dot);
    const auto firstDash = stem.find('-');
    const auto lastDash = stem.rfind('-');
    if (firstDash == std::string_view::npos || firstDash == lastDash) return std::nullopt;
    const auto kind = stem.substr(0, firstDash);
    const auto account = naturalNumberOf(stem.substr(firstDash + 1, lastDash - firstDash - 1));
    const auto random = stem.substr(lastDash + 1);
    const bool hex = random.size() == 2 * kRandomNameBytes &&
                     std::all_of(random.begin(), random.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
    if (!isKind(kind) || !account || !hex) return std::nullopt;
    return UploadName{.kind = kind, .account = *account};
}

std::span<const std::uint8_t> bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Whether the whole picture decodes. A JPEG is decoded at an eighth of its size: every block of
// its data is still read and checked, for a sixty-fourth of the pixels.
bool decodesWhole(std::span<const std::uint8_t> data, platform::codecs::ImageFormat format) {
    platform::ImageOrientation orientation{};
    cairo_surface_t* surface = format == platform::codecs::ImageFormat::Jpeg
                                   ? platform::codecs::decodeJpegEighths(data, 1, orientation)
                                   : platform::codecs::decodePng(data);
    if (surface == nullptr) return false;
    cairo_surface_destroy(surface);
    return true;
}

// Makes the folder, or narrows it, to be its owner's only.
void ownerOnlyFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec) platform::logWarning("standin: cannot make {} its owner's only: {}", folder.string(), ec.message());
}

// Whether `name` is the temp file an upload is written to before it is renamed into place:
// "." + the upload's name + "." + six letters or digits (platform::replaceFileAtomically's form).
bool isUploadTempName(std::string_view name) {
    constexpr std::size_t kSuffix = 7;  // ".XXXXXX"
    if (!name.starts_with('.') || name.size() <= 1 + kSuffix) return false;
    const auto suffix = name.substr(name.size() - kSuffix);
    if (suffix[0] != '.' || !std::all_of(suffix.begin() + 1, suffix.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        })) {
        return false;
    }
    return parseUploadName(name.substr(1, name.size() - 1 - kSuffix)).has_value();
}

// Removes the temp files of uploads that a crash left in the folder. The folder is opened without
// following a link (an uploads folder that is a link is left alone), and only regular files
// directly in it, named as an upload's temp file, are removed: never a link, a folder or a file
// elsewhere.
void removeLeftOvers(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    DIR* dir = ::fdopendir(fd);
    if (dir == nullptr) {
        ::close(fd);
        return;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) {
        if (isUploadTempName(entry->d_name)) names.emplace_back(entry->d_name);
    }
    std::size_t removed = 0;
    for (const auto& name : names) {
        struct stat info {};
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode) &&
            ::unlinkat(fd, name.c_str(), 0) == 0) {
            ++removed;
        }
    }
    ::closedir(dir);  // closes fd
    if (removed > 0) platform::logNotice("standin: removed {} unfinished upload(s) from {}", removed, folder.string());
}

// Flushes the folder's entries, so a file renamed into it is there after a crash.
bool syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

}  // namespace

std::uint64_t maxUploadPixels() { return platform::Settings::positiveNumber("StandinMaxPixels", kDefaultMaxUploadPixels); }

Outcome checkPicture(std::string_view bytes, std::uint64_t maxPixels) {
    const auto data = bytesOf(bytes);
    const auto header = platform::codecs::readImageHeader(data);
    if (!header) return Outcome::NotAPicture;
    if (header->pixels() > maxPixels) return Outcome::PictureTooLarge;
    return decodesWhole(data, header->format) ? Outcome::Ok : Outcome::NotAPicture;
}

UploadedPictures::UploadedPictures(fs::path folder) : folder_(std::move(folder)) {
    ownerOnlyFolder(folder_);
    removeLeftOvers(folder_);
}

PeopleAnswer UploadedPictures::keep(const StandinState& state, const std::string& token,
                                    const std::vector<std::string_view>& pictures, platform::WallTime now,
                                    std::string_view kind) {
    const auto account = state.sessionAccount(token, now);
    if (!account) return {.outcome = Outcome::BadToken, .data = nullptr};
    if (pictures.empty() || !isKind(kind)) return {.outcome = Outcome::MissingField, .data = nullptr};
    const auto limit = maxUploadPixels();
    for (const auto picture : pictures) {
        if (picture.empty()) return {.outcome = Outcome::MissingField, .data = nullptr};
        if (picture.size() > maxBytes) return {.outcome = Outcome::PictureTooLarge, .data = nullptr};
        if (const auto checked = checkPicture(picture, limit); checked != Outcome::Ok) return {.outcome = checked, .data = nullptr};
    }
    ownerOnlyFolder(folder_);  // again, should it have gone meanwhile
    nlohmann::json names = nlohmann::json::array();
    for (const auto picture : pictures) {
        const bool png = platform::codecs::isPng(bytesOf(picture));
        const auto name = fmt::format("{}-{}-{}.{}", kind, *account, randomHex(kRandomNameBytes), png ? "png" : "jpg");
        if (!platform::replaceFileAtomically(folder_ / name, picture, /*flush=*/true)) {
            return {.outcome = Outcome::StoreFailed, .data = nullptr};
        }
        names.push_back(name);
    }
    if (!syncFolder(folder_)) return {.outcome = Outcome::StoreFailed, .data = nullptr};
    return {.data = std::move(names)};
}

PeopleAnswer UploadedPictures::keep(const StandinState& state, const std::string& token, std::string_view picture,
                                    platform::WallTime now, std::string_view kind) {
    auto kept = keep(state, token, std::vector<std::string_view>{picture}, now, kind);
    if (kept.outcome == Outcome::Ok) kept.data = kept.data.at(0);
    return kept;
}

std::optional<std::string> UploadedPictures::find(std::string_view name) const {
    if (!parseUploadName(name)) return std::nullopt;
    return platform::readWholeFile(folder_ / std::string(name), maxBytes);
}

bool UploadedPictures::has(std::string_view name) const {
    std::error_code error;
    return parseUploadName(name) && fs::is_regular_file(folder_ / std::string(name), error);
}

std::optional<fs::path> UploadedPictures::fileOf(std::string_view name) const {
    if (!parseUploadName(name)) return std::nullopt;
    return folder_ / std::string(name);
}

std::optional<std::int64_t> UploadedPictures::privateOwner(std::string_view name) {
    const auto parsed = parseUploadName(name);
    if (!parsed || parsed->kind != kPrivateKind) return std::nullopt;
    return parsed->account;
}

}  // namespace muyou::standin
