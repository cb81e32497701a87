#pragma once
// The application's bundle: its information (identifier, display name, version) and its
// resources: files, named images and the strings table.
//
// A bundle is a folder: "Info.json" holds the information (keys "identifier", "displayName",
// "version", "build"; missing ones keep the app's defaults), "strings.json" the strings table
// (an object of key to text), "images/" the named images. The main bundle is the app's
// resource folder.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/media/Image.h"

namespace platform {

class Bundle {
public:
    static const Bundle& main();
    explicit Bundle(std::filesystem::path folder);

    const std::filesystem::path& resourcePath() const { return folder_; }
    // The file NAME.TYPE (or NAME when the type is empty) in the bundle, when it exists.
    std::optional<std::filesystem::path> pathForResource(const std::string& name, const std::string& type = {}) const;

    const Json& info() const { return info_; }
    std::string identifier() const { return infoText("identifier"); }
    std::string displayName() const { return infoText("displayName"); }
    std::string version() const { return infoText("version"); }
    std::string build() const { return infoText("build"); }

    // The text of the strings table under `key`; the key itself when the table has none.
    std::string localizedString(const std::string& key) const;

    // A named image of the app (Image::named: a placeholder that keeps the name when missing).
    static ImageRef imageNamed(const std::string& name) { return Image::named(name); }

private:
    std::string infoText(const char* key) const;  // empty unless a text

    std::filesystem::path folder_;
    Json info_;
    Json strings_;
};

}  // namespace platform
