#include "platform/media/MediaScript.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Sandbox.h"

namespace platform {

MediaScript& mediaScript() {
    static MediaScript script;
    return script;
}

void resetMediaScript() {
    mediaScript() = MediaScript{};
}

std::filesystem::path photoLibraryFolder() {
    const auto& folder = mediaScript().libraryFolder;
    return folder.empty() ? Sandbox::home() / "Media" : folder;
}

namespace {

std::optional<AuthorizationStatus> statusNamed(const std::string& name) {
    if (name == "notDetermined") return AuthorizationStatus::NotDetermined;
    if (name == "restricted") return AuthorizationStatus::Restricted;
    if (name == "denied") return AuthorizationStatus::Denied;
    if (name == "authorized") return AuthorizationStatus::Authorized;
    return std::nullopt;
}

std::optional<std::string> readCrop(const Json& entry, std::optional<Rect>& crop) {
    if (!entry.contains("crop")) return std::nullopt;
    const Json& value = entry["crop"];
    if (!value.is_array() || value.size() != 4 ||
        !std::all_of(value.begin(), value.end(), [](const Json& n) { return n.is_number(); })) {
        return "\"crop\" must be a list of four numbers [x, y, width, height]";
    }
    crop = Rect(value[0].get<double>(), value[1].get<double>(), value[2].get<double>(), value[3].get<double>());
    if (crop->width() <= 0 || crop->height() <= 0) return "\"crop\" must have a positive width and height";
    return std::nullopt;
}

std::optional<std::string> readAnswer(const Json& entry, PickerAnswer& answer) {
    if (!entry.is_object()) return "each answer must be an object";
    const auto flag = [&](const char* key) { return entry.contains(key) && entry[key].is_boolean() && entry[key].get<bool>(); };
    if (entry.contains("pick")) {
        if (!entry["pick"].is_string() || entry["pick"].get<std::string>().empty()) {
            return "\"pick\" must name an asset's path in the library";
        }
        answer = PickerAnswer::pick(entry["pick"].get<std::string>());
    } else if (flag("takePhoto")) {
        answer = PickerAnswer::takePhoto();
    } else if (flag("recordMovie")) {
        answer = PickerAnswer::recordMovie();
    } else if (flag("cancel")) {
        answer = PickerAnswer::cancel();
    } else {
        return "an answer needs \"pick\", \"takePhoto\", \"recordMovie\" or \"cancel\"";
    }
    return readCrop(entry, answer.crop);
}

}  // namespace

std::optional<std::string> readMediaScript(const Json& json, MediaScript& script) {
    if (!json.is_object()) return "the media script must be an object";
    MediaScript read = script;
    for (const auto& [key, value] : json.items()) {
        const auto fail = [&key = key](const char* wanted) { return fmt::format("\"{}\" must be {}", key, wanted); };
        if (key == "cameraAvailable" || key == "photoLibraryAvailable" || key == "savedPhotosAlbumAvailable") {
            if (!value.is_boolean()) return fail("true or false");
            (key == "cameraAvailable" ? read.cameraAvailable
             : key == "photoLibraryAvailable" ? read.photoLibraryAvailable
                                              : read.savedPhotosAlbumAvailable) = value.get<bool>();
        } else if (key == "cameraAuthorization" || key == "photoLibraryAuthorization") {
            const auto status = value.is_string() ? statusNamed(value.get<std::string>()) : std::nullopt;
            if (!status) return fail("one of \"notDetermined\", \"restricted\", \"denied\", \"authorized\"");
            (key == "cameraAuthorization" ? read.cameraAuthorization : read.photoLibraryAuthorization) = *status;
        } else if (key == "libraryFolder" || key == "cameraMovie") {
            if (!value.is_string()) return fail("a path");
            (key == "libraryFolder" ? read.libraryFolder : read.cameraMovie) = value.get<std::string>();
        } else if (key == "cameraPhoto") {
            if (!value.is_string()) return fail("the path of an image file");
            read.cameraPhoto = Image::photoFromFile(value.get<std::string>());
            if (!read.cameraPhoto) return fmt::format("\"cameraPhoto\": {} is not a readable image", value.get<std::string>());
        } else if (key == "albumSaveFailure") {
            if (!value.is_string()) return fail("a text");
            read.albumSaveFailure = value.get<std::string>();
        } else if (key == "answers") {
            if (!value.is_array()) return fail("a list");
            read.answers.clear();
            for (const Json& entry : value) {
                PickerAnswer answer;
                if (auto error = readAnswer(entry, answer)) return fmt::format("answer {}: {}", read.answers.size() + 1, *error);
                read.answers.push_back(std::move(answer));
            }
        } else {
            return fmt::format("unknown key \"{}\"", key);
        }
    }
    script = std::move(read);
    return std::nullopt;
}

}  // namespace platform
