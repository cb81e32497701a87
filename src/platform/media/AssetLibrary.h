#pragma once
// The device's photo library, over a folder tree (photoLibraryFolder() by default): each folder
// is a group (an album), each image (.jpg, .jpeg, .png) or movie (.mov, .mp4, .m4v) file in it
// an asset, in the order of the file names; names beginning with "." and symbolic links (which
// could lead out of the library) are skipped. Where a folder
// lies gives its group's kind:
//
//   <root>/相机胶卷/          the saved-photos album (saved images go here)
//   <root>/我的照片流/        the photo stream
//   <root>/事件/<name>/       an event
//   <root>/人物/<name>/       a face
//   <root>/<name>/           an album (any other folder)
//
// An asset's reference URL is "assets-library://asset/" and its path under the root,
// percent-encoded; assetForURL() takes only such URLs back, and only for files under the root.
// Nothing is cached: every call reads the folders as they are. Main thread only.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Image.h"
#include "platform/media/MediaError.h"
#include "platform/media/MediaScript.h"

namespace platform {

// Kinds of groups, combined as flags.
enum AssetGroupType : unsigned {
    AssetGroupSavedPhotos = 1 << 0,
    AssetGroupPhotoStream = 1 << 1,
    AssetGroupAlbum = 1 << 2,
    AssetGroupEvent = 1 << 3,
    AssetGroupFaces = 1 << 4,
    AssetGroupAll = 0x1F,
};

enum class AssetType { Photo, Video };
enum class AssetsFilter { AllAssets, AllPhotos, AllVideos };

class Asset;
class AssetGroup;
using AssetRef = std::shared_ptr<Asset>;
using AssetGroupRef = std::shared_ptr<AssetGroup>;

// An asset's file, read as it is stored.
class AssetRepresentation {
public:
    explicit AssetRepresentation(std::filesystem::path path) : path_(std::move(path)) {}

    std::string filename() const { return path_.filename().string(); }
    // Bytes in the file; 0 when it cannot be read.
    std::uint64_t size() const;
    // Copies up to `length` bytes from `offset` into `buffer`; returns how many (0 at the end).
    // A read failure returns 0 and sets `error` (when given).
    std::size_t getBytes(std::uint8_t* buffer, std::uint64_t offset, std::size_t length,
                         MediaError* error = nullptr) const;
    // The photo at its own size, upright when drawn (Image::photoFromFile: a JPEG keeps its bytes
    // for a quick small decode); none for a movie or an unreadable file.
    ImageRef fullResolutionImage() const;
    // What the screens do with a picked picture: show it and upload the whole of it uploadSide
    // pixels wide, or also cut its square (a picker that crops), show that and upload it
    // uploadSide wide.
    enum class Uses { Whole, WholeAndSquare };
    // The picture the pickers give the screens: the photo decoded once, standing as its EXIF
    // orientation turns it (its sides measured so), no larger than its uses need, yet holding
    // fullScreenSide pixels on its longer side, uploadSide across and, where its square is cut,
    // uploadSide on its shorter side (or the photo's own, where it has fewer), so that nothing
    // drawn from it is enlarged. A large JPEG is decoded at the fewest eighths of its size that
    // hold these, never whole, and kept as decoded (a 4000 x 3000 photo: 1500 x 1125; 2250 x
    // 4000: 844 x 1500; 1846 x 4000: 923 x 2000; a 12000 x 1000 panorama: 1500 x 125, or 10500 x
    // 875 where its square is cut); any other picture larger than that is drawn down to the least
    // size of its own proportions that holds them (1600 x 1200: 1336 x 1002). None for a movie or
    // an unreadable file.
    ImageRef fullScreenImage(Uses uses = Uses::Whole) const;

    static constexpr int fullScreenSide = 1334;
    // The width the screens upload a picked picture at.
    static constexpr int uploadSide = 800;

private:
    std::filesystem::path path_;
};

class Asset {
public:
    Asset(std::filesystem::path root, std::filesystem::path relative, AssetType type);

    AssetType type() const { return type_; }
    // "assets-library://asset/<path under the root>"
    std::string referenceURL() const;
    // Path under the library's folder, such as "相机胶卷/IMG_0001.JPG".
    const std::filesystem::path& relativePath() const { return relative_; }
    std::filesystem::path path() const { return root_ / relative_; }
    AssetRepresentation defaultRepresentation() const { return AssetRepresentation(path()); }
    // A square thumbnailSide pixels across: the photo's middle square, scaled; for a movie, or
    // a photo that cannot be read, a dark square with a light play mark.
    ImageRef thumbnail() const;
    // The photo scaled to fit within thumbnailSide pixels a side, its proportions kept.
    ImageRef aspectRatioThumbnail() const;

    static constexpr int thumbnailSide = 150;

    friend bool operator==(const Asset& a, const Asset& b) { return a.path() == b.path(); }

private:
    // The photo decoded just large enough to cover a thumbnail both ways (a large JPEG at a
    // fraction of its size, ScaledImage::covering); none for a movie or a photo that cannot be read.
    ImageRef thumbnailSource() const;

    std::filesystem::path root_, relative_;
    AssetType type_;
};

class AssetGroup {
public:
    AssetGroup(std::filesystem::path root, std::filesystem::path relative, AssetGroupType type);

    // The folder's name.
    std::string name() const;
    AssetGroupType type() const { return type_; }
    std::filesystem::path path() const { return root_ / relative_; }

    AssetsFilter assetsFilter() const { return filter_; }
    void setAssetsFilter(AssetsFilter filter) { filter_ = filter; }
    // Under the filter, in the order of the file names.
    std::vector<AssetRef> assets() const;
    std::size_t numberOfAssets() const { return assets().size(); }
    // The thumbnail of the last asset (whatever the filter); none for an empty group.
    ImageRef posterImage() const;

private:
    std::filesystem::path root_, relative_;
    AssetGroupType type_;
    AssetsFilter filter_ = AssetsFilter::AllAssets;
};

class AssetLibrary {
public:
    static constexpr const char* savedPhotosFolder = "相机胶卷";
    static constexpr const char* photoStreamFolder = "我的照片流";
    static constexpr const char* eventsFolder = "事件";
    static constexpr const char* facesFolder = "人物";

    // `root` empty: photoLibraryFolder() at each use.
    explicit AssetLibrary(std::filesystem::path root = {});

    std::filesystem::path root() const;

    // The groups of the kinds in `types`, saved photos first, then the photo stream, albums,
    // events and faces, each kind in the order of the folder names. A missing root has none.
    std::vector<AssetGroupRef> groups(unsigned types = AssetGroupAll) const;
    // The saved-photos album, empty when its folder does not exist.
    AssetGroupRef savedPhotosGroup() const;

    // The platform's way: on later turns of the main loop, each group of `types` goes to
    // `eachGroup` in turn, then `finished` gets none; or, when the photo library's
    // authorisation is denied or restricted, `finished` gets AccessDenied and no group comes.
    void enumerateGroups(unsigned types, std::function<void(const AssetGroupRef&)> eachGroup,
                         std::function<void(const std::optional<MediaError>&)> finished) const;

    // The asset of a reference URL, or none (not such a URL, outside the library, no such file).
    AssetRef assetForURL(const std::string& url) const;
    // The asset at a path under the root ("相机胶卷/IMG_0001.JPG"), or none (no such asset, or a
    // path that is absolute, steps up or out of the library).
    AssetRef assetAtPath(const std::filesystem::path& relative) const;

    static AssetType typeOfFile(const std::filesystem::path& path, bool* isAsset = nullptr);

private:
    std::filesystem::path root_;
};

// The photo-library and camera authorisation states (from the media script).
AuthorizationStatus photoLibraryAuthorizationStatus();
AuthorizationStatus cameraAuthorizationStatus();

// Writes `image` as a JPEG into the saved-photos album (IMG_0001.JPG, IMG_0002.JPG, ..., the
// next free number) on a later turn of the main loop, then calls `completion` with none, or
// with why it failed: AccessDenied (authorisation denied or restricted), NotFound (no image),
// Scripted (the script's failure), WriteFailed. The completion gets the saved asset's reference
// URL on success.
void saveImageToSavedPhotosAlbum(ImageRef image,
                                 std::function<void(const std::optional<MediaError>& error, const std::string& url)> completion);

}  // namespace platform
