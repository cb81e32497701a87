#pragma once
// A group of users of the file-storage service, as group pickers show it: groups nest in groups,
// and a whole group can be selected. Nothing in the running app makes one yet.
//
// The selection walk goes through `memberArray` in order; empty members are skipped:
// - setAllMemberIsSelected gives every nested user the flag (groups pass it on; their own
//   isSelected is left as it was);
// - getSelectedMemberCount adds, per member: a selected group's memberCount (nothing when it is
//   below 0), an unselected group's own count, 1 for a selected user;
// - updateAllSelectStatus sets isSelected to false at the first unselected member (group or
//   user) and true when every member is selected or there are none;
// - getSelectedMemberID lists, in member order, a selected group's departmentID, an unselected
//   group's own list spliced in, and each selected user. A selected group without an id has
//   nothing to name it by and is left out of the list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Json.h"
#include "settings/UserModel.h"

namespace muyou {

class DepartmentModel {
public:
    using Member = std::variant<std::shared_ptr<DepartmentModel>, std::shared_ptr<UserModel>>;
    // What getSelectedMemberID lists: a group's id or a user.
    using SelectedMember = std::variant<std::string, std::shared_ptr<UserModel>>;

    DepartmentModel() = default;
    // "groupid" as departmentID and "nickname" as name (numbers as decimal text).
    static std::shared_ptr<DepartmentModel> initWithData(const platform::Json& data);

    std::optional<std::string> departmentID;
    std::optional<std::string> name;
    std::optional<std::string> avatar;
    std::int32_t memberCount = 0;  // users in the group, set by whoever fills the group
    std::vector<Member> memberArray;
    bool isSelected = false;  // the whole group is selected

    void setAllMemberIsSelected(bool selected);
    unsigned getSelectedMemberCount() const;
    void updateAllSelectStatus();
    std::vector<SelectedMember> getSelectedMemberID() const;
};

}  // namespace muyou
