/*
 * Answers questions about the fixed menu table kMenuRows by scanning it, and maps an accreditation
 * state to a look; it holds no state of its own.
 */
#include "profile/PersonalCenterRows.h"

#include <algorithm>

namespace muyou::personal_center {

// Counts by the section field: 5 for section 0, 1 for section 1, and 0 for another section.
int rowCount(int section) {
    return static_cast<int>(std::count_if(kMenuRows.begin(), kMenuRows.end(),
                                          [section](const MenuRow& row) { return row.section == section; }));
}

const MenuRow* menuRow(platform::IndexPath indexPath) {
    const auto found = std::find_if(kMenuRows.begin(), kMenuRows.end(), [&](const MenuRow& row) {
        return row.section == indexPath.section && row.row == indexPath.row;
    });
    // The pointer leads into the constexpr table, so it stays valid for the whole program and must
    // not be freed.
    return found == kMenuRows.end() ? nullptr : &*found;
}

AccreditationLook accreditationLook(std::optional<double> type) {
    // Compared as numbers: 1.0 is 1; a fractional or missing state is none of the known ones.
    if (type == 0.0) return {.text = "未认证", .arrow = true, .highlights = false, .opensForm = true};
    if (type == 1.0) return {.text = "审核中", .arrow = false, .highlights = false, .opensForm = false};
    if (type == 2.0) return {.text = "审核通过", .arrow = false, .highlights = true, .opensForm = false};
    if (type == 3.0) return {.text = "审核未通过", .arrow = true, .highlights = true, .opensForm = true};
    return {.text = "审核未通过", .arrow = true, .highlights = true, .opensForm = false};
}

}  // namespace muyou::personal_center
