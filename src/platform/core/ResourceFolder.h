#pragma once
// The application's resource folder (images, strings, the stand-in's seed data), found next to
// the running program, so that an installed copy and a copy in its build tree each find theirs.
// The first of these that is a folder is the one:
//
//   1. <program's folder>/../share/muyou/resources   an installed prefix (PREFIX/bin/muyou)
//   2. <program's folder>/resources                  a resource folder placed beside the program
//   3. the source tree's resources, compiled in      a program run where it was built
//
// The compiled-in path is the answer when none of them is a folder, so a missing resource shows
// as a missing file there. resourceFolder() looks once per process; it is safe from any thread.

#include <filesystem>

namespace platform {

// The resource folder of the running program.
const std::filesystem::path& resourceFolder();

// The look-up itself, for a program in `programFolder` built with `compiledIn`.
std::filesystem::path findResourceFolder(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& compiledIn);

// The folder that holds the running program's file; empty when the system does not tell.
std::filesystem::path programFolder();

}  // namespace platform
