#include "platform/media/AssetLibrary.h"

#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <numeric>

#include <fmt/format.h>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/media/Codecs.h"
#include "platform/media/ScaledImage.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view urlPrefix = "assets-library://asset/";

std::string lowerExtension(const fs::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool isHidden(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.empty() || name.front() == '.';
}

std::string percentEncodePath(const std::string& path) {
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
            out += static_cast<char>(c);
        } else {
            out += fmt::format("%{:02X}", c);
        }
    }
    return out;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            return std::nullopt;
        }
        out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
        i += 2;
    }
    return out;
}

// The upright image drawn into a new bitmap of `size` pixels: `dest` is where the whole image
// goes (so parts outside are cut off).
ImageRef redraw(const Image& image, Size size, const Rect& dest, Interpolation interpolation = Interpolation::High) {
    ImageContext context(size, !image.hasAlpha(), 1);
    image.draw(context.context(), dest, {BlendMode::Normal, 1, interpolation, std::nullopt});
    return context.image();
}

// The pixels a picked picture of `width` x `height` (upright) needs on its shorter side besides
// what the screen's side gives it: the upload's width where that side is its width (a portrait,
// a square) or where its square is cut and uploaded; none otherwise (a landscape's width is its
// longer side, which holds the screen's side, more than the upload's width).
int shorterSideNeeded(int width, int height, AssetRepresentation::Uses uses) {
    return uses == AssetRepresentation::Uses::WholeAndSquare || width <= height ? AssetRepresentation::uploadSide : 0;
}

// The least size of the proportions of a picture of `width` x `height` pixels, in whole pixels
// both ways, whose longer side holds the screen's side and whose shorter side `shorterNeed`
// pixels (either no more than the picture has): a multiple of the proportions in lowest terms.
// The picture's own size when no smaller multiple does.
Size leastSizeServing(int width, int height, int shorterNeed) {
    const int longer = std::max(width, height), shorter = std::min(width, height);
    const int common = std::gcd(width, height);
    if (common <= 1) return {double(width), double(height)};
    const int unitLonger = longer / common, unitShorter = shorter / common;
    const int needLonger = std::min(longer, AssetRepresentation::fullScreenSide);
    const int needShorter = std::min(shorter, shorterNeed);
    const int times = std::max((needLonger + unitLonger - 1) / unitLonger, (needShorter + unitShorter - 1) / unitShorter);
    if (times >= common) return {double(width), double(height)};
    return {double(width / common * times), double(height / common * times)};
}

ImageRef playMark(int side) {
    ImageContext context({double(side), double(side)}, true, 1);
    cairo_t* cr = context.context();
    cairo_set_source_rgb(cr, 0.2, 0.2, 0.2);
    cairo_paint(cr);
    const double s = side;
    cairo_move_to(cr, s * 0.38, s * 0.3);
    cairo_line_to(cr, s * 0.7, s * 0.5);
    cairo_line_to(cr, s * 0.38, s * 0.7);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.9, 0.9, 0.9);
    cairo_fill(cr);
    return context.image();
}

std::vector<fs::path> sortedEntries(const fs::path& folder, bool folders) {
    std::vector<fs::path> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError, linkError;
        // Links are no part of the library: they could lead out of it.
        if (it->is_symlink(linkError)) continue;
        const bool match = folders ? it->is_directory(typeError) : it->is_regular_file(typeError);
        if (match && !isHidden(it->path())) found.push_back(it->path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

// --- Representation ---

std::uint64_t AssetRepresentation::size() const {
    std::error_code ec;
    const auto bytes = fs::file_size(path_, ec);
    return ec ? 0 : bytes;
}

std::size_t AssetRepresentation::getBytes(std::uint8_t* buffer, std::uint64_t offset, std::size_t length,
                                          MediaError* error) const {
    std::ifstream in(path_, std::ios::binary);
    if (!in) {
        if (error) *error = {MediaError::Kind::ReadFailed, fmt::format("无法读取 {}", filename())};
        return 0;
    }
    const std::uint64_t total = size();
    if (offset >= total || length == 0) return 0;
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(buffer), static_cast<std::streamsize>(std::min<std::uint64_t>(length, total - offset)));
    const auto got = in.gcount();
    if (got <= 0 && error) *error = {MediaError::Kind::ReadFailed, fmt::format("无法读取 {}", filename())};
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

ImageRef AssetRepresentation::fullResolutionImage() const {
    if (AssetLibrary::typeOfFile(path_) != AssetType::Photo) return nullptr;
    return Image::photoFromFile(path_);
}

ImageRef AssetRepresentation::fullScreenImage(Uses uses) const {
    if (AssetLibrary::typeOfFile(path_) != AssetType::Photo) return nullptr;
    auto data = codecs::readFile(path_);
    if (!data) return nullptr;
    // One decode serves every use of the picture: the screens draw it down to what they show,
    // the crop cuts its square from it and the uploads draw their 800 pixels across from it, so
    // it holds the screen's side on its longer side and the upload's width across (a portrait's
    // shorter side) and, where its square is cut, on its shorter side (the square's width), or
    // the photo's own where it has fewer. No more: a panorama that is not cut is as tall as its
    // width makes it, not 800 pixels. A JPEG is decoded once, at the fewest eighths of its size
    // that hold these (the decoder scales as it reads, at a fraction of the time of decoding it
    // whole), and kept as decoded, with the photo's exact proportions (ScaledImage keeps them
    // where the sides do not divide evenly), so an upload of it is as tall as one of the photo
    // would be. Drawn down to the screen's side first, a photo taller than 5:3 would leave the
    // upload less than 800 pixels across to enlarge, and the rounding of that drawing would show
    // in the upload's height.
    const auto header = codecs::readJpegHeader(*data);
    int eighths = 8;
    if (header) {
        const bool turned = Image::isTransposed(header->orientation);
        const int width = turned ? header->height : header->width, height = turned ? header->width : header->height;
        eighths = codecs::fewestEighthsReaching(width, height, fullScreenSide, shorterSideNeeded(width, height, uses));
    }
    if (eighths < 8) {
        // The decoder reads the orientation as it decodes: the picture takes it once decoded
        // (passed in the same call, it could be read before the decoder has set it).
        ImageOrientation orientation = ImageOrientation::Up;
        cairo_surface_t* surface = codecs::decodeJpegEighths(*data, eighths, orientation);
        const ImageRef decoded = Image::fromSurface(surface, 1, orientation);
        if (!decoded) return nullptr;
        // Sides that do not divide evenly leave part of a pixel in the last column or row: the
        // picture keeps the photo's exact proportions for what is drawn from it.
        const bool transposed = Image::isTransposed(orientation);
        const Size exact{(transposed ? header->height : header->width) * eighths / 8.0,
                         (transposed ? header->width : header->height) * eighths / 8.0};
        return decoded->size() == exact ? decoded : decoded->withExactSize(exact);
    }
    const ImageRef image = Image::decode(*data);
    if (!image) return nullptr;
    const Size size = image->size();
    const int width = int(size.width), height = int(size.height);
    const Size shown = leastSizeServing(width, height, shorterSideNeeded(width, height, uses));
    if (shown == size) return image;
    return redraw(*image, shown, Rect({0, 0}, shown), Interpolation::High);
}

// --- Asset ---

Asset::Asset(fs::path root, fs::path relative, AssetType type)
    : root_(std::move(root)), relative_(std::move(relative)), type_(type) {}

std::string Asset::referenceURL() const {
    return std::string(urlPrefix) + percentEncodePath(relative_.generic_string());
}

ImageRef Asset::thumbnailSource() const {
    if (type_ != AssetType::Photo || AssetLibrary::typeOfFile(path()) != AssetType::Photo) return nullptr;
    const auto data = codecs::readFile(path());
    return data ? ScaledImage::covering(*data, {double(thumbnailSide), double(thumbnailSide)}) : nullptr;
}

ImageRef Asset::thumbnail() const {
    ImageRef image = thumbnailSource();
    if (!image) return playMark(thumbnailSide);
    const Size size = image->size();
    const double side = std::min(size.width, size.height);
    if (side <= 0) return playMark(thumbnailSide);
    const double k = thumbnailSide / side;
    const Size drawn{size.width * k, size.height * k};
    return redraw(*image, {double(thumbnailSide), double(thumbnailSide)},
                  Rect((thumbnailSide - drawn.width) / 2, (thumbnailSide - drawn.height) / 2, drawn.width, drawn.height));
}

ImageRef Asset::aspectRatioThumbnail() const {
    ImageRef image = thumbnailSource();
    if (!image) return playMark(thumbnailSide);
    const Size size = image->size();
    const double k = std::min(1.0, thumbnailSide / std::max(size.width, size.height));
    const Size scaled{std::max(1.0, std::round(size.width * k)), std::max(1.0, std::round(size.height * k))};
    return redraw(*image, scaled, Rect({0, 0}, scaled));
}

// --- Group ---

AssetGroup::AssetGroup(fs::path root, fs::path relative, AssetGroupType type)
    : root_(std::move(root)), relative_(std::move(relative)), type_(type) {}

std::string AssetGroup::name() const {
    return relative_.filename().string();
}

std::vector<AssetRef> AssetGroup::assets() const {
    std::vector<AssetRef> found;
    for (const fs::path& file : sortedEntries(path(), false)) {
        bool isAsset = false;
        const AssetType type = AssetLibrary::typeOfFile(file, &isAsset);
        if (!isAsset) continue;
        if (filter_ == AssetsFilter::AllPhotos && type != AssetType::Photo) continue;
        if (filter_ == AssetsFilter::AllVideos && type != AssetType::Video) continue;
        found.push_back(std::make_shared<Asset>(root_, relative_ / file.filename(), type));
    }
    return found;
}

ImageRef AssetGroup::posterImage() const {
    AssetGroup all = *this;
    all.setAssetsFilter(AssetsFilter::AllAssets);
    const auto assets = all.assets();
    return assets.empty() ? nullptr : assets.back()->thumbnail();
}

// --- Library ---

AssetLibrary::AssetLibrary(fs::path root) : root_(std::move(root)) {}

fs::path AssetLibrary::root() const {
    return root_.empty() ? photoLibraryFolder() : root_;
}

AssetType AssetLibrary::typeOfFile(const fs::path& path, bool* isAsset) {
    const std::string ext = lowerExtension(path);
    const bool photo = ext == ".jpg" || ext == ".jpeg" || ext == ".png";
    const bool movie = ext == ".mov" || ext == ".mp4" || ext == ".m4v";
    if (isAsset) *isAsset = photo || movie;
    return movie ? AssetType::Video : AssetType::Photo;
}

std::vector<AssetGroupRef> AssetLibrary::groups(unsigned types) const {
    const fs::path base = root();
    std::vector<AssetGroupRef> saved, stream, albums, events, faces;
    for (const fs::path& folder : sortedEntries(base, true)) {
        const std::string name = folder.filename().string();
        if (name == savedPhotosFolder) {
            saved.push_back(std::make_shared<AssetGroup>(base, name, AssetGroupSavedPhotos));
        } else if (name == photoStreamFolder) {
            stream.push_back(std::make_shared<AssetGroup>(base, name, AssetGroupPhotoStream));
        } else if (name == eventsFolder || name == facesFolder) {
            const bool isEvent = name == eventsFolder;
            for (const fs::path& inner : sortedEntries(folder, true)) {
                (isEvent ? events : faces)
                    .push_back(std::make_shared<AssetGroup>(base, fs::path(name) / inner.filename(),
                                                            isEvent ? AssetGroupEvent : AssetGroupFaces));
            }
        } else {
            albums.push_back(std::make_shared<AssetGroup>(base, name, AssetGroupAlbum));
        }
    }
    std::vector<AssetGroupRef> all;
    const std::pair<AssetGroupType, std::vector<AssetGroupRef>*> kinds[] = {
        {AssetGroupSavedPhotos, &saved}, {AssetGroupPhotoStream, &stream}, {AssetGroupAlbum, &albums},
        {AssetGroupEvent, &events},      {AssetGroupFaces, &faces},
    };
    for (const auto& [type, list] : kinds) {
        if (types & type) all.insert(all.end(), list->begin(), list->end());
    }
    return all;
}

AssetGroupRef AssetLibrary::savedPhotosGroup() const {
    return std::make_shared<AssetGroup>(root(), savedPhotosFolder, AssetGroupSavedPhotos);
}

void AssetLibrary::enumerateGroups(unsigned types, std::function<void(const AssetGroupRef&)> eachGroup,
                                   std::function<void(const std::optional<MediaError>&)> finished) const {
    RunLoop::main().post([library = AssetLibrary(root()), types, eachGroup = std::move(eachGroup),
                          finished = std::move(finished)] {
        if (!allowsAccess(photoLibraryAuthorizationStatus())) {
            if (finished) finished(MediaError{MediaError::Kind::AccessDenied, "没有访问照片的权限"});
            return;
        }
        for (const auto& group : library.groups(types)) {
            if (eachGroup) eachGroup(group);
        }
        if (finished) finished(std::nullopt);
    });
}

AssetRef AssetLibrary::assetForURL(const std::string& url) const {
    if (!url.starts_with(urlPrefix)) return nullptr;
    const auto decoded = percentDecode(std::string_view(url).substr(urlPrefix.size()));
    if (!decoded || decoded->empty() || decoded->find('\0') != std::string::npos) return nullptr;
    return assetAtPath(*decoded);
}

AssetRef AssetLibrary::assetAtPath(const fs::path& relative) const {
    // Only a file inside a group's folder: no absolute paths, no steps up or in place.
    if (relative.is_absolute() || !relative.has_parent_path()) return nullptr;
    for (const auto& part : relative) {
        if (part == ".." || part == "." || part.empty()) return nullptr;
    }
    const fs::path base = root();
    std::error_code fileError, baseError, typeError, linkError;
    if (fs::is_symlink(base / relative, linkError)) return nullptr;
    const fs::path real = fs::canonical(base / relative, fileError);
    const fs::path realBase = fs::canonical(base, baseError);
    if (fileError || baseError || !fs::is_regular_file(real, typeError)) return nullptr;
    const auto [mismatch, _] = std::mismatch(realBase.begin(), realBase.end(), real.begin(), real.end());
    if (mismatch != realBase.end()) return nullptr;
    bool isAsset = false;
    const AssetType type = typeOfFile(relative, &isAsset);
    if (!isAsset || isHidden(relative)) return nullptr;
    return std::make_shared<Asset>(base, relative, type);
}

AuthorizationStatus photoLibraryAuthorizationStatus() {
    return mediaScript().photoLibraryAuthorization;
}

AuthorizationStatus cameraAuthorizationStatus() {
    return mediaScript().cameraAuthorization;
}

namespace {

// The next free IMG_NNNN.JPG of the album's folder.
fs::path nextPhotoPath(const fs::path& folder) {
    int highest = 0;
    for (const fs::path& file : sortedEntries(folder, false)) {
        const std::string stem = file.stem().string();
        if (stem.size() == 8 && stem.starts_with("IMG_") &&
            std::all_of(stem.begin() + 4, stem.end(), [](unsigned char c) { return std::isdigit(c); })) {
            highest = std::max(highest, std::stoi(stem.substr(4)));
        }
    }
    return folder / fmt::format("IMG_{:04d}.JPG", highest + 1);
}

}  // namespace

void saveImageToSavedPhotosAlbum(ImageRef image,
                                 std::function<void(const std::optional<MediaError>& error, const std::string& url)> completion) {
    RunLoop::main().post([image = std::move(image), completion = std::move(completion)] {
        const auto report = [&](std::optional<MediaError> error, const std::string& url = {}) {
            if (error) logWarning("saving to the album failed: {}", error->description);
            if (completion) completion(error, url);
        };
        if (!image) return report(MediaError{MediaError::Kind::NotFound, "没有可保存的图片"});
        if (!allowsAccess(photoLibraryAuthorizationStatus())) {
            return report(MediaError{MediaError::Kind::AccessDenied, "没有访问相册的权限"});
        }
        if (const auto& failure = mediaScript().albumSaveFailure) {
            return report(MediaError{MediaError::Kind::Scripted, *failure});
        }
        const AssetLibrary library;
        const fs::path folder = library.root() / AssetLibrary::savedPhotosFolder;
        std::error_code ec;
        fs::create_directories(folder, ec);
        const fs::path path = nextPhotoPath(folder);
        const auto bytes = image->jpegData(0.9);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (ec || bytes.empty() || !out) {
            fs::remove(path, ec);
            return report(MediaError{MediaError::Kind::WriteFailed, "无法写入相册"});
        }
        report(std::nullopt, Asset(library.root(), fs::path(AssetLibrary::savedPhotosFolder) / path.filename(),
                                   AssetType::Photo).referenceURL());
    });
}

}  // namespace platform
