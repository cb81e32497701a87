#pragma once
// What the device's camera and photo library do, as a test or the desktop run scripts them:
// which picker sources the device has, the camera and photo-library authorisation states, the
// folder that holds the photo library, what the camera takes, whether saving to the album fails,
// and the answers the user gives to the pickers that come up, one answer per picker, in turn.
//
// Main thread only. Tests reset the script between tests.

#include <deque>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/core/Json.h"
#include "platform/media/Image.h"

namespace platform {

enum class AuthorizationStatus { NotDetermined, Restricted, Denied, Authorized };

// Whether the status lets the app in: authorised or not yet asked (the system asks then).
inline bool allowsAccess(AuthorizationStatus status) {
    return status == AuthorizationStatus::Authorized || status == AuthorizationStatus::NotDetermined;
}

// What the user does in a picker.
struct PickerAnswer {
    enum class Kind { PickAsset, TakePhoto, RecordMovie, Cancel };

    Kind kind = Kind::Cancel;
    // PickAsset: the asset's path under the library folder, such as "相机胶卷/IMG_0001.JPG".
    std::string asset;
    // When the picker offers the square crop: the square kept, in the upright pixels of the
    // picture the picker gives (PickedMedia::originalImage): a photo taken at its own size, a
    // photo of the library as the pickers open it, which for a large JPEG is a fraction of the
    // file's size (AssetRepresentation::fullScreenImage: 4000 x 3000 opens as 1500 x 1125); none
    // keeps the middle square.
    std::optional<Rect> crop;

    static PickerAnswer pick(std::string asset, std::optional<Rect> crop = std::nullopt) {
        return {Kind::PickAsset, std::move(asset), crop};
    }
    static PickerAnswer takePhoto(std::optional<Rect> crop = std::nullopt) { return {Kind::TakePhoto, {}, crop}; }
    static PickerAnswer recordMovie() { return {Kind::RecordMovie, {}, std::nullopt}; }
    static PickerAnswer cancel() { return {Kind::Cancel, {}, std::nullopt}; }
};

struct MediaScript {
    bool cameraAvailable = true;
    bool photoLibraryAvailable = true;
    bool savedPhotosAlbumAvailable = true;
    AuthorizationStatus cameraAuthorization = AuthorizationStatus::Authorized;
    AuthorizationStatus photoLibraryAuthorization = AuthorizationStatus::Authorized;
    // The photo library's folder; empty: "Media" in the home folder.
    std::filesystem::path libraryFolder;
    // What the camera takes; none: the picture file the setting "StandinCameraPhoto" names (read
    // at each shot), or, without one that reads, a plain grey 1280 x 960 picture.
    ImageRef cameraPhoto;
    // The file a recording gives (copied, as a camera would write a new one); empty: a small
    // stand-in file.
    std::filesystem::path cameraMovie;
    // Set: saving to the album fails with this description.
    std::optional<std::string> albumSaveFailure;
    // Taken, one each, by the pickers that come up; with none left the user works the picker.
    std::deque<PickerAnswer> answers;
};

// The process's script.
MediaScript& mediaScript();
// Back to the defaults.
void resetMediaScript();
// The photo library's folder in force.
std::filesystem::path photoLibraryFolder();

// The setting that names the picture file the camera takes when the script gives none.
inline constexpr const char* kStandinCameraPhotoSetting = "StandinCameraPhoto";

// Reads a script (the desktop run's file) over the defaults into `script`. Keys, all optional:
// "cameraAvailable", "photoLibraryAvailable", "savedPhotosAlbumAvailable" (booleans);
// "cameraAuthorization", "photoLibraryAuthorization" ("notDetermined", "restricted", "denied",
// "authorized"); "libraryFolder", "cameraPhoto" (an image file), "cameraMovie" (paths);
// "albumSaveFailure" (a text); "answers": a list of {"pick": path, "crop": [x, y, w, h]},
// {"takePhoto": true, "crop": [...]}, {"recordMovie": true} or {"cancel": true}. Returns what is
// wrong with the first bad entry (the script is then left as it was), none when all is well.
std::optional<std::string> readMediaScript(const Json& json, MediaScript& script);

}  // namespace platform
