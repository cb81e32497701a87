/*
 * Turns a directory code into a path by searching a fixed table and joining the match onto
 * Sandbox::home(), asked anew on each call so that the answer follows a later setHome().
 */
#include "platform/core/SearchPaths.h"

#include <utility>

#include "platform/core/Sandbox.h"

namespace platform {

std::optional<std::filesystem::path> userDirectory(unsigned code) {
    static constexpr std::pair<unsigned, const char*> folders[] = {
        {ApplicationDirectory, "Applications"},
        {LibraryDirectory, "Library"},
        {DocumentationDirectory, "Library/Documentation"},
        {DocumentDirectory, "Documents"},
        {AutosavedInformationDirectory, "Library/Autosave Information"},
        {DesktopDirectory, "Desktop"},
        {CachesDirectory, "Library/Caches"},
        {ApplicationSupportDirectory, "Library/Application Support"},
        {DownloadsDirectory, "Downloads"},
        {MoviesDirectory, "Movies"},
        {MusicDirectory, "Music"},
        {PicturesDirectory, "Pictures"},
        {PreferencePanesDirectory, "Library/PreferencePanes"},
    };
    // Code 13 gives Library/Caches under the home; code 2 is not in the table and ends in nullopt.
    for (const auto& [folderCode, folder] : folders) {
        if (folderCode == code) return Sandbox::home() / folder;
    }
    return std::nullopt;
}

}  // namespace platform
