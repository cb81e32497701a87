#pragma once
// What a remote notification means to the app, apart from any screen: which screen its payload
// opens, and the entry it adds to the stored notices.
//
// A payload is a dictionary: "type" (2 notice, 1 friend request, 0 order) and "status" (the
// sub-kind) read as integers, a missing or unreadable one counting as 0; "_id" the order id and
// "content" the notice text, both taken as text; "aps"."alert" the text the foreground alert
// shows. Routing: type 2 opens the notice list; type 1 with status 0 the friend requests; type 0
// with status 1 the orders I placed; type 0 with status 0 the detail of the rent order "_id"
// placed with me, and nothing when the payload carries no "_id" (a null one counts as none);
// anything else opens nothing.
//
// The stored notices are a list of texts under "PushInterfaceViewControllerData", newest first,
// each the content immediately followed by the day of receipt as "yyyy-MM-dd" on the device's
// calendar and zone. Nothing limits or removes them.

#include <optional>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Json.h"

namespace muyou::push {

inline constexpr const char* kStoredNoticesKey = "PushInterfaceViewControllerData";

enum class Route {
    None,
    NoticeList,       // PushInterfaceViewController
    FriendRequests,   // friendApplicationViewController
    MyCovenants,      // MyCovenantViewController, "我的约单"
    OrderDetail,      // AboutSingleViewController for the rent order "_id"
};

struct Destination {
    Route route = Route::None;
    std::string orderid;   // OrderDetail only: "_id" as text
};

Destination destinationFor(const platform::Json& payload);

// A payload value as the app shows it in text: texts as they are, numbers in decimal, true "1"
// and false "0", lists and dictionaries as their JSON; none for null or a missing value.
std::optional<std::string> text(const platform::Json& payload, const char* key);

// The foreground alert's message: "aps"."alert" as text, "" when there is none.
std::string alertMessage(const platform::Json& payload);

// The stored-notice entry for a type-2 payload received at `now`, or none without "content".
std::optional<std::string> noticeEntry(const platform::Json& payload, platform::WallTime now);

// Puts the entry of a type-2 payload in front of the stored notices and stores the list again
// (also when the payload adds nothing); other types leave the defaults alone.
void storeNotice(const platform::Json& payload, platform::WallTime now);

}  // namespace muyou::push
