#pragma once
// A place in a sectioned list: a row of a table section, or an item of a collection section.
// Ordered by section, then row.

#include <compare>
#include <iosfwd>
#include <string>

namespace platform {

struct IndexPath {
    int section = 0;
    int row = 0;

    // A collection's item is a table's row.
    static IndexPath item(int item, int section) { return {section, item}; }
    int item() const { return row; }

    friend auto operator<=>(const IndexPath&, const IndexPath&) = default;
    friend bool operator==(const IndexPath&, const IndexPath&) = default;
};

// "[section, row]", for messages and test output.
std::string toString(const IndexPath& path);
std::ostream& operator<<(std::ostream& out, const IndexPath& path);

}  // namespace platform
