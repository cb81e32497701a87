#include "platform/core/ResourceFolder.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

fs::path findResourceFolder(const fs::path& programFolder, const fs::path& compiledIn) {
    if (!programFolder.empty()) {
        for (const fs::path& candidate : {programFolder / ".." / "share" / "muyou" / "resources",
                                          programFolder / "resources"}) {
            std::error_code ec;
            if (fs::is_directory(candidate, ec)) return candidate.lexically_normal();
        }
    }
    return compiledIn;
}

fs::path programFolder() {
    std::error_code ec;
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return program.parent_path();
}

const fs::path& resourceFolder() {
    static const fs::path folder = findResourceFolder(programFolder(), MUYOU_RESOURCE_DIR);
    return folder;
}

}  // namespace platform
