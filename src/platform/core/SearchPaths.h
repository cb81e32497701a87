#pragma once
// The standard folders of the user's domain by their search-path directory codes (9 Documents,
// 13 Caches, 22 preference panes, ...), all inside the home folder (Sandbox.h). A folder is
// named whether or not it exists yet; an unknown code names none.

#include <filesystem>
#include <optional>

namespace platform {

enum SearchPathDirectory : unsigned {
    ApplicationDirectory = 1,
    LibraryDirectory = 5,
    DocumentationDirectory = 8,
    DocumentDirectory = 9,
    AutosavedInformationDirectory = 11,
    DesktopDirectory = 12,
    CachesDirectory = 13,
    ApplicationSupportDirectory = 14,
    DownloadsDirectory = 15,
    MoviesDirectory = 17,
    MusicDirectory = 18,
    PicturesDirectory = 19,
    PreferencePanesDirectory = 22,
};

std::optional<std::filesystem::path> userDirectory(unsigned code);

}  // namespace platform
