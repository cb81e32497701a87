#pragma once
// A notice record as the service describes one (nothing in the app makes one yet): who sent
// it, its text and time, whether it was read, and the outcome of dealing with it.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/JsonFwd.h"

namespace muyou {

class NotificationModel {
public:
    NotificationModel() = default;
    // From a record: "id", "from_userid", "from_user", "content", "datetime" (microseconds
    // since 1970) and "status" (1: read); dealResult starts at 3. Anything but an object fills
    // nothing but dealResult.
    explicit NotificationModel(const platform::Json& data);

    std::optional<std::string> notificationID;
    std::optional<std::string> fromUserID;
    std::optional<std::string> userName;
    std::optional<std::string> content;
    std::optional<platform::WallTime> time;
    bool hasRead = false;
    std::int64_t dealResult = 0;
    bool isSelected = false;
};

}  // namespace muyou
