/*
 * Reads a push payload to pick the screen it opens and, for type 2, to keep its text in the stored
 * notices. destinationFor() and storeNotice() work independently but share the small readers at
 * the top, which answer a missing field with 0 or no text. A stored entry is the text followed
 * directly by its date, the form pushInterfaceModelFromEntry() splits again.
 */
#include "app/PushRouting.h"

#include <cstdint>

#include "net/KeyValue.h"
#include "platform/core/DateFormatter.h"
#include "platform/core/UserDefaults.h"

namespace muyou::push {

using platform::Json;

namespace {

// The pointer leads into the payload itself, so it is good only while the payload lives unchanged.
const Json* member(const Json& payload, const char* key) {
    if (!payload.is_object()) return nullptr;
    const auto found = payload.find(key);
    return found == payload.end() ? nullptr : &*found;
}

// "type" and "status": integers, 0 when missing or unreadable.
std::int64_t integer(const Json& payload, const char* key) {
    const Json* value = member(payload, key);
    return value ? kv::integerValue(*value).value_or(0) : 0;
}

}  // namespace

std::optional<std::string> text(const Json& payload, const char* key) {
    const Json* value = member(payload, key);
    if (!value || value->is_null()) return std::nullopt;
    if (auto scalar = kv::scalarText(*value)) return scalar;
    // Anything kv::scalarText() gives no text for, such as an alert that is an object, comes back
    // as its JSON source.
    return value->dump();
}

std::string alertMessage(const Json& payload) {
    const Json* aps = member(payload, "aps");
    if (!aps) return {};
    return text(*aps, "alert").value_or("");
}

Destination destinationFor(const Json& payload) {
    // Missing numbers read as 0, so a payload with neither "type" nor "status" but with an "_id"
    // opens the order detail.
    const std::int64_t type = integer(payload, "type");
    const std::int64_t status = integer(payload, "status");
    if (type == 2) return {Route::NoticeList, {}};
    if (type == 1 && status == 0) return {Route::FriendRequests, {}};
    if (type == 0 && status == 1) return {Route::MyCovenants, {}};
    if (type == 0 && status == 0) {
        // An order detail needs the order: without one there is nothing to show.
        if (auto orderid = text(payload, "_id")) return {Route::OrderDetail, *orderid};
    }
    return {};
}

std::optional<std::string> noticeEntry(const Json& payload, platform::WallTime now) {
    auto content = text(payload, "content");
    if (!content) return std::nullopt;
    return *content + platform::DateFormatter::shared("yyyy-MM-dd").string(now);
}

void storeNotice(const Json& payload, platform::WallTime now) {
    if (integer(payload, "type") != 2) return;
    auto& defaults = platform::UserDefaults::standard();
    platform::PlistArray notices = defaults.arrayForKey(kStoredNoticesKey).value_or(platform::PlistArray{});
    // Inserted at the front to keep the newest first. Without content nothing is added, and the
    // list is written back as it was, or as an empty one if there was none.
    if (auto entry = noticeEntry(payload, now)) notices.insert(notices.begin(), platform::PlistValue(*entry));
    defaults.setObject(platform::PlistValue(std::move(notices)), kStoredNoticesKey);
}

}  // namespace muyou::push
