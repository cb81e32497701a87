#pragma once
// Standard folder paths and text measuring.
//
// The folders are those of the user's domain inside the home folder (platform/core/Sandbox.h,
// SearchPaths.h); a directory code the platform does not know gives none, and so does a file
// path in it.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Geometry.h"
#include "platform/views/text/Font.h"

namespace muyou {

class StringExtension {
public:
    static std::filesystem::path pathForDocuments();
    static std::filesystem::path pathForCaches();
    static std::filesystem::path pathForPreferences();  // the preference-panes folder (code 22)
    static std::optional<std::filesystem::path> pathForSystemFile(unsigned directoryCode);
    static std::filesystem::path pathForMainBundle();
    static std::filesystem::path pathForTemp();

    // The folder above with the file name appended as a path component.
    static std::filesystem::path filePathAtDocumentsWithFileName(const std::string& fileName);
    static std::filesystem::path filePathAtCachesWithFileName(const std::string& fileName);
    static std::filesystem::path filePathAtPreferencesWithFileName(const std::string& fileName);
    static std::filesystem::path filePathAtMainBundleWithFileName(const std::string& fileName);
    static std::filesystem::path filePathAtTempWithFileName(const std::string& fileName);
    static std::optional<std::filesystem::path> filePathForSystemFile(unsigned directoryCode, const std::string& fileName);

    // The size `text` takes laid out in `font`, wrapped by words within `maxSize` (0 or less:
    // unbounded), from its top left corner.
    static platform::Size sizeWithText(std::string_view text, const platform::Font& font, platform::Size maxSize);
};

// sizeWithText of the text: the category operation on a string.
inline platform::Size sizeWithFont(std::string_view text, const platform::Font& font, platform::Size maxSize) {
    return StringExtension::sizeWithText(text, font, maxSize);
}

}  // namespace muyou
