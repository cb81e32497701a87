#include "ui/texts/StringExtension.h"

#include "platform/core/Sandbox.h"
#include "platform/core/SearchPaths.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

namespace {

// `fileName` as a component under `folder`: a leading "/" does not replace the folder.
std::filesystem::path appending(const std::filesystem::path& folder, const std::string& fileName) {
    return folder / std::filesystem::path(fileName).relative_path();
}

}  // namespace

std::filesystem::path StringExtension::pathForDocuments() {
    return *platform::userDirectory(platform::DocumentDirectory);
}

std::filesystem::path StringExtension::pathForCaches() {
    return *platform::userDirectory(platform::CachesDirectory);
}

std::filesystem::path StringExtension::pathForPreferences() {
    return *platform::userDirectory(platform::PreferencePanesDirectory);
}

std::optional<std::filesystem::path> StringExtension::pathForSystemFile(unsigned directoryCode) {
    return platform::userDirectory(directoryCode);
}

std::filesystem::path StringExtension::pathForMainBundle() {
    return platform::Bundle::main().resourcePath();
}

std::filesystem::path StringExtension::pathForTemp() {
    return platform::Sandbox::tmp();
}

std::filesystem::path StringExtension::filePathAtDocumentsWithFileName(const std::string& fileName) {
    return appending(pathForDocuments(), fileName);
}

std::filesystem::path StringExtension::filePathAtCachesWithFileName(const std::string& fileName) {
    return appending(pathForCaches(), fileName);
}

std::filesystem::path StringExtension::filePathAtPreferencesWithFileName(const std::string& fileName) {
    return appending(pathForPreferences(), fileName);
}

std::filesystem::path StringExtension::filePathAtMainBundleWithFileName(const std::string& fileName) {
    return appending(pathForMainBundle(), fileName);
}

std::filesystem::path StringExtension::filePathAtTempWithFileName(const std::string& fileName) {
    return appending(pathForTemp(), fileName);
}

std::optional<std::filesystem::path> StringExtension::filePathForSystemFile(unsigned directoryCode,
                                                                             const std::string& fileName) {
    auto folder = pathForSystemFile(directoryCode);
    if (!folder) return std::nullopt;
    return appending(*folder, fileName);
}

platform::Size StringExtension::sizeWithText(std::string_view text, const platform::Font& font, platform::Size maxSize) {
    return platform::boundingRect(text, maxSize, font).size;
}

}  // namespace muyou
