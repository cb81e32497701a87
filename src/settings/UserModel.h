#pragma once
// A user of the file-storage service that the side menu (SideMenuViewController) shows: who the
// user is, the storage quota and used space, and the selection flag of group pickers
// (DepartmentModel). Nothing in the running app fills one yet; the set is ready to be linked.
//
// initWithData fills it from a reply dictionary. A field named by several keys takes the first
// of them, in the order below, whose value is present (a text or a number; null counts as
// absent); numbers become their decimal text:
//   userID   "userid", "friendid", "frienduid", "ownerid"
//   account  "username", "friendname"
//   nickName "nickname", "ownername", "username", "notename", "friendname"
//   groupName "groupname"
// The quotas "usedquota" and "allquota" are read as single-precision floats (a number, or a
// text by the number it starts with; 0 when absent or unreadable). `avatar`, the unread count
// and the selection are not filled.
//
// One user is "self": selfModel() returns it, making an empty one (with the default
// constructor's time-stamp id) the first time; initSelfModelWithData() installs a new one.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"

namespace muyou {

class UserModel {
public:
    // An empty user whose id is the present Unix time in seconds, "%f".
    UserModel();
    // A user filled from `data` by the rules above; its id stays none when no key gives one.
    static std::shared_ptr<UserModel> initWithData(const platform::Json& data);

    // The shared self user, made empty on first use.
    static std::shared_ptr<UserModel> selfModel();
    // Builds a user from `data` and installs it as the shared self user; returns it.
    static std::shared_ptr<UserModel> initSelfModelWithData(const platform::Json& data);

    std::optional<std::string> userID;
    std::optional<std::string> account;
    std::optional<std::string> nickName;
    std::optional<std::string> avatar;  // address of the head image
    std::optional<std::string> groupName;
    double usageCapacity = 0;  // bytes used
    double totalCapacity = 0;  // bytes allowed
    std::int32_t unreadMessageCount = 0;
    bool isSelected = false;

private:
    struct Blank {};
    explicit UserModel(Blank) {}
};

}  // namespace muyou
