#pragma once
// What the "我的" list shows, apart from its views: the rows by section, and how the
// accreditation row reads for the session's accreditation state ("type").
//
//   type  text          arrow  highlight  a tap opens the form
//   0     "未认证"       yes    none       yes
//   1     "审核中"       no     none       no
//   2     "审核通过"     no     normal     no
//   3     "审核未通过"   yes    normal     yes
//   else  "审核未通过"   yes    normal     no   (also no type at all)

#include <array>
#include <optional>
#include <string_view>

#include "platform/views/lists/IndexPath.h"

namespace muyou::personal_center {

enum class Destination { Covenants, Receipts, MoodDiary, Accreditation, Share, Settings };

struct MenuRow {
    int section;
    int row;
    std::string_view title;
    std::string_view icon;  // the image name
    Destination opens;
};

inline constexpr std::array<MenuRow, 6> kMenuRows{{
    {.section = 0, .row = 0, .title = "我的约单(我约别人)", .icon = "我的约单", .opens = Destination::Covenants},
    {.section = 0, .row = 1, .title = "我的租单(别人约我)", .icon = "我的租单", .opens = Destination::Receipts},
    {.section = 0, .row = 2, .title = "心情日记", .icon = "心情日记", .opens = Destination::MoodDiary},
    {.section = 0, .row = 3, .title = "实名认证", .icon = "实名认证", .opens = Destination::Accreditation},
    {.section = 0, .row = 4, .title = "分享我的信息", .icon = "分享信息", .opens = Destination::Share},
    {.section = 1, .row = 0, .title = "账号设置", .icon = "设置", .opens = Destination::Settings},
}};

inline const platform::IndexPath kAccreditationRow{0, 3};

// The rows of a section (0 or 1); other sections have none.
int rowCount(int section);
// The row at the index path, or none.
const MenuRow* menuRow(platform::IndexPath indexPath);

struct AccreditationLook {
    std::string_view text;
    bool arrow;         // a disclosure arrow
    bool highlights;    // the row highlights on touch
    bool opensForm;     // a tap opens the accreditation form
};

AccreditationLook accreditationLook(std::optional<double> type);

}  // namespace muyou::personal_center
