/*
 * Turns a reply dictionary into a user and keeps the one shared user of the process. The readers
 * at the top absorb missing or oddly typed values, so initWithData needs no error path of its own.
 * The shared pointer lives in a function's static variable, which selfModel fills on demand and
 * initSelfModelWithData replaces; whoever still holds the earlier pointer keeps the earlier user.
 */
#include "settings/UserModel.h"

#include <cstdlib>
#include <initializer_list>

#include <fmt/format.h>

#include "net/KeyValue.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UnixTime.h"

namespace muyou {

namespace {

// The first of `keys` whose value in `data` is a text or a number, as text.
std::optional<std::string> firstPresent(const platform::Json& data, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        const auto it = data.find(key);
        if (it == data.end()) continue;
        // A value that gives no text does not end the search: with "userid" null and "friendid" 7
        // the result is "7".
        if (auto text = kv::scalarText(*it)) return text;
    }
    return std::nullopt;
}

// The value as a single-precision float: a number as it is, a text by the number it starts
// with; 0 for anything else.
double floatValue(const platform::Json& data, const char* key) {
    const auto it = data.find(key);
    if (it == data.end()) return 0;
    // The cast rounds to single precision before the value widens again, so 16777217 comes back as
    // 16777216.
    if (it->is_number()) return static_cast<float>(it->get<double>());
    if (it->is_string()) {
        const std::string& text = it->get_ref<const std::string&>();
        // A text such as "12.5GB" reads as 12.5, and one that starts with no number as 0.
        return static_cast<float>(std::strtod(text.c_str(), nullptr));
    }
    return 0;
}

std::shared_ptr<UserModel>& sharedSelf() {
    static std::shared_ptr<UserModel> self;
    return self;
}

}  // namespace

UserModel::UserModel()
    : userID(fmt::format("{:f}", platform::unixSeconds(platform::RunLoop::main().clock().now()))) {}

std::shared_ptr<UserModel> UserModel::initWithData(const platform::Json& data) {
    // This constructor is private, which make_shared could not reach. It leaves userID none, where
    // the public one would stamp the time.
    auto user = std::shared_ptr<UserModel>(new UserModel(Blank{}));
    if (!data.is_object()) return user;
    user->userID = firstPresent(data, {"userid", "friendid", "frienduid", "ownerid"});
    user->account = firstPresent(data, {"username", "friendname"});
    // "username" serves here too: a reply with that key alone sets both the account and the
    // nickname.
    user->nickName = firstPresent(data, {"nickname", "ownername", "username", "notename", "friendname"});
    user->groupName = firstPresent(data, {"groupname"});
    user->usageCapacity = floatValue(data, "usedquota");
    user->totalCapacity = floatValue(data, "allquota");
    return user;
}

std::shared_ptr<UserModel> UserModel::selfModel() {
    auto& self = sharedSelf();
    if (!self) self = std::make_shared<UserModel>();
    return self;
}

std::shared_ptr<UserModel> UserModel::initSelfModelWithData(const platform::Json& data) {
    sharedSelf() = initWithData(data);
    return sharedSelf();
}

}  // namespace muyou
