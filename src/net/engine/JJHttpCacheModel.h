#pragma once
// One row of the response cache and the outcome of a look-up: the key, the stored reply bytes
// (none when the row holds no reply or there is no row), when they were stored, and whether the
// look-up served them (`hitSuccess`) and found them fresh enough to skip the fetch (`cancelFetch`).
//
// Stored moments keep whole seconds, so ages are counted in whole seconds too: the present moment
// is cut to its second before the stored one is taken from it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "JJHttpCacheStrategyModel.h"
#include "platform/core/Clock.h"
#include "platform/core/Database.h"

namespace muyou {

struct JJHttpCacheModel {
    bool hitSuccess = false;
    bool cancelFetch = false;
    std::string url;
    std::optional<std::vector<std::uint8_t>> responseData;
    std::optional<platform::WallTime> updateTime;

    // A model from a result row: "url", "responseData" (NULL gives no data) and "updateTime"
    // ("yyyy-MM-dd HH:mm:ss +hhmm"; a text that does not read as such gives no time).
    static JJHttpCacheModel fromRow(const platform::DatabaseRow& row);

    // Judges the stored reply by `strategy` at `now`: when the cache is enabled, the row holds a
    // reply with a time, and its age is at most dueDuration, `hitSuccess` becomes true, and
    // `cancelFetch` too when the age is below cacheFreshDuration. Returns `hitSuccess`. A reply
    // stored "in the future" (the clock was set back) counts as age 0.
    bool judge(const JJHttpCacheStrategyModel& strategy, platform::WallTime now);

    // Whole seconds from `updateTime` to `now` (now cut to its second); none without a time.
    std::optional<double> ageAt(platform::WallTime now) const;
};

// The stored form of a moment: "yyyy-MM-dd HH:mm:ss +0000", always in UTC.
std::string cacheTimeText(platform::WallTime time);
// Reads "yyyy-MM-dd HH:mm:ss" followed by a space and a zone offset "+hhmm"/"-hhmm" (or nothing,
// taken as UTC); none when the text is anything else.
std::optional<platform::WallTime> cacheTimeFromText(std::string_view text);

}  // namespace muyou
