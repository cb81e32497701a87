/*
 * Turns one JSON record into a notice: the text members are filled from a table of keys, while the
 * time and the read flag are converted one by one.
 */
#include "app/NotificationModel.h"

#include <chrono>
#include <cmath>

#include "net/KeyValue.h"
#include "platform/core/Json.h"

namespace muyou {

namespace {

const kv::Field<NotificationModel> kNotificationFields[] = {
    {"id", &NotificationModel::notificationID},
    {"from_userid", &NotificationModel::fromUserID},
    {"from_user", &NotificationModel::userName},
    {"content", &NotificationModel::content},
};

}  // namespace

NotificationModel::NotificationModel(const platform::Json& data) {
    dealResult = 3;
    if (!data.is_object()) return;
    kv::fill(*this, data, kNotificationFields);
    if (const auto it = data.find("datetime"); it != data.end() && it->is_number()) {
        const double seconds = it->get<double>() / 1'000'000;
        // The bound keeps huge values away from the cast to the clock's duration; time then stays
        // empty.
        if (std::isfinite(seconds) && std::fabs(seconds) < 1e12) {
            time = platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(
                std::chrono::duration<double>(seconds)));
        }
    }
    // A missing, unreadable or different status leaves hasRead false.
    if (const auto it = data.find("status"); it != data.end()) hasRead = kv::integerValue(*it) == 1;
}

}  // namespace muyou
