/*
 * Converts moments to and from their stored text and decides by a row's age whether its reply may
 * be served. Written texts and ages both go through wholeSeconds, so they are cut alike.
 */
#include "JJHttpCacheModel.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include <fmt/format.h>

#include "platform/core/UnixTime.h"

namespace muyou {

namespace {
// Floor rounds down before 1970 too: -0.5 becomes -1, where a cast alone would give 0.
std::int64_t wholeSeconds(platform::WallTime time) {
    return static_cast<std::int64_t>(std::floor(platform::unixSeconds(time)));
}
}  // namespace

std::string cacheTimeText(platform::WallTime time) {
    const std::time_t seconds = static_cast<std::time_t>(wholeSeconds(time));
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02} +0000", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday,
                       utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::optional<platform::WallTime> cacheTimeFromText(std::string_view text) {
    const std::string s(text);
    std::tm tm{};
    char sign = 0;
    int zone = 0, consumed = 0, zoneConsumed = 0;
    // The count of 19 enforces full-width fields: "2024-1-05 10:00:00" also yields six numbers but
    // uses 18 characters.
    if (std::sscanf(s.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        consumed != 19) {
        return std::nullopt;
    }
    int offset = 0;
    if (s.size() > 19) {
        if (std::sscanf(s.c_str() + 19, " %c%4d%n", &sign, &zone, &zoneConsumed) != 2 ||
            19 + std::size_t(zoneConsumed) != s.size() || (sign != '+' && sign != '-') || s.size() != 25) {
            return std::nullopt;
        }
        // "+0530" reads as 530: 5 * 3600 + 30 * 60 = 19800 seconds, subtracted below to reach UTC.
        offset = (zone / 100 * 3600 + zone % 100 * 60) * (sign == '-' ? -1 : 1);
    }
    if (tm.tm_mon < 1 || tm.tm_mon > 12 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 ||
        tm.tm_sec > 60) {
        return std::nullopt;
    }
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    const std::time_t utc = timegm(&tm);
    return platform::fromUnixSeconds(double(utc) - offset);
}

JJHttpCacheModel JJHttpCacheModel::fromRow(const platform::DatabaseRow& row) {
    JJHttpCacheModel model;
    model.url = row.text("url").value_or("");
    model.responseData = row.blob("responseData");
    // An unreadable time stays unset, and judge then treats the row as a miss.
    if (auto time = row.text("updateTime")) model.updateTime = cacheTimeFromText(*time);
    return model;
}

std::optional<double> JJHttpCacheModel::ageAt(platform::WallTime now) const {
    if (!updateTime) return std::nullopt;
    return double(wholeSeconds(now) - wholeSeconds(*updateTime));
}

bool JJHttpCacheModel::judge(const JJHttpCacheStrategyModel& strategy, platform::WallTime now) {
    if (!strategy.cacheEnable || !responseData) return hitSuccess;
    const auto age = ageAt(now);
    if (!age) return hitSuccess;
    const double counted = std::max(0.0, *age);
    // With dueDuration 60 and cacheFreshDuration 10, age 5 is served without a fetch, ages 10 to
    // 60 are served and still fetched, and 61 is a miss.
    if (counted <= strategy.dueDuration) {
        hitSuccess = true;
        if (counted < strategy.cacheFreshDuration) cancelFetch = true;
    }
    return hitSuccess;
}

}  // namespace muyou
