#pragma once
// The image cache as the account settings measure and clear it: the image downloader's disk
// folder, measured item by item on the file system (what is there, not what the downloader
// believes it wrote), and cleared together with the downloader's memory.
//
// The size of a folder is the sum of the size attribute of every item under it, at any depth,
// files and sub-folders alike (a sub-folder's own entry counts as the file system gives it); the
// folder's own entry is not counted. A missing folder measures 0; an item whose attributes
// cannot be read adds 0. Links are measured as links, never followed.
//
// Main thread only (clearCache() touches the shared downloader); the measuring is plain file
// system work on any path.

#include <cstdint>
#include <filesystem>
#include <string>

namespace muyou::cache_folder {

// The image downloader's disk-cache folder (Library/Caches/<the downloader's folder name>).
std::filesystem::path getCachePath();

// The size attribute of the item at `path` in bytes; 0 when nothing can be read there.
std::uint64_t filesizeAtPath(const std::filesystem::path& path);

// The bytes under `path`, as above.
std::uint64_t folderBytesAtPath(const std::filesystem::path& path);

// folderBytesAtPath in megabytes (bytes / 1,048,576), as a 32-bit float.
float folderSizeAtPath(const std::filesystem::path& path);

// "%.2fM" of `megabytes`: "0.00M", "1.00M".
std::string sizeText(float megabytes);

// Empties the downloader's memory cache and removes its whole disk folder (a failure is logged
// and otherwise ignored: what remains measures as it is).
void clearCache();

}  // namespace muyou::cache_folder
