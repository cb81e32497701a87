/*
 * Keeps and reads selection flags over a tree of groups and users. The walks that go deeper
 * recurse through nested groups, so the tree must hold no cycles. The flags do not follow each
 * other: a group's own flag is recomputed from its direct members only, so after a change deep in
 * the tree the groups must be updated from the innermost outwards.
 */
#include "settings/DepartmentModel.h"

#include "net/KeyValue.h"

namespace muyou {

namespace {

// Calls the one handler that fits the member and neither for a null pointer, so the caller's
// starting value decides what an empty member means.
template <class Group, class User>
void visit(const DepartmentModel::Member& member, Group&& onGroup, User&& onUser) {
    if (const auto* group = std::get_if<std::shared_ptr<DepartmentModel>>(&member)) {
        if (*group) onGroup(**group);
    } else if (const auto& user = std::get<std::shared_ptr<UserModel>>(member)) {
        onUser(*user);
    }
}

}  // namespace

std::shared_ptr<DepartmentModel> DepartmentModel::initWithData(const platform::Json& data) {
    auto group = std::make_shared<DepartmentModel>();
    // Data that is not an object gives a group with its defaults, not a null pointer.
    if (!data.is_object()) return group;
    group->departmentID = kv::textAt(data, "groupid");
    group->name = kv::textAt(data, "nickname");
    return group;
}

void DepartmentModel::setAllMemberIsSelected(bool selected) {
    for (const auto& member : memberArray) {
        visit(
            member, [&](DepartmentModel& group) { group.setAllMemberIsSelected(selected); },
            [&](UserModel& user) { user.isSelected = selected; });
    }
}

unsigned DepartmentModel::getSelectedMemberCount() const {
    unsigned count = 0;
    for (const auto& member : memberArray) {
        visit(
            member,
            [&](const DepartmentModel& group) {
                // A selected group of 12, an unselected group with two selected users and one
                // selected user give 12 + 2 + 1 = 15.
                if (!group.isSelected) {
                    count += group.getSelectedMemberCount();
                } else if (group.memberCount > 0) {
                    count += static_cast<unsigned>(group.memberCount);
                }
            },
            [&](const UserModel& user) { count += user.isSelected ? 1 : 0; });
    }
    return count;
}

void DepartmentModel::updateAllSelectStatus() {
    for (const auto& member : memberArray) {
        // Starts as true so that an empty member does not unselect the group.
        bool selected = true;
        visit(
            member, [&](const DepartmentModel& group) { selected = group.isSelected; },
            [&](const UserModel& user) { selected = user.isSelected; });
        if (!selected) {
            isSelected = false;
            return;
        }
    }
    isSelected = true;
}

std::vector<DepartmentModel::SelectedMember> DepartmentModel::getSelectedMemberID() const {
    std::vector<SelectedMember> selected;
    for (const auto& member : memberArray) {
        if (const auto* group = std::get_if<std::shared_ptr<DepartmentModel>>(&member)) {
            if (!*group) continue;
            if (!(*group)->isSelected) {
                for (auto& inner : (*group)->getSelectedMemberID()) selected.push_back(std::move(inner));
            } else if ((*group)->departmentID) {
                selected.emplace_back(*(*group)->departmentID);
            }
        } else if (const auto& user = std::get<std::shared_ptr<UserModel>>(member); user && user->isSelected) {
            selected.emplace_back(user);
        }
    }
    return selected;
}

}  // namespace muyou
