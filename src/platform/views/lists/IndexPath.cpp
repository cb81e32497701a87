#include "platform/views/lists/IndexPath.h"

#include <ostream>

#include <fmt/format.h>

namespace platform {

std::string toString(const IndexPath& path) {
    return fmt::format("[{}, {}]", path.section, path.row);
}

std::ostream& operator<<(std::ostream& out, const IndexPath& path) {
    return out << toString(path);
}

}  // namespace platform
