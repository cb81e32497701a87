#pragma once
// The relative time a post is shown with, from its Unix time in milliseconds: the diary rows,
// the moments rows and the published offers all write it by this one rule. Days and years are
// calendar dates in the calendar's zone (the device's unless given): a post of 31 December seen
// on 1 January is of another year, whatever the week-based year says.
//
//   another year than now's                     "yyyy年MM月dd日 HH:mm"   2015年03月07日 14:05
//   the day before today                        "昨天 HH:mm"             昨天 23:50
//   today, under a minute (or later than now)   "刚刚"
//   today, under an hour                        "5分钟前"
//   today, an hour or more                      "3小时前"
//   any other day of this year                  "MM月dd日 HH:mm"         03月07日 14:05
//
// The post's moment is cut to its whole second first; a time beyond the years 1 to 9999 is taken
// as the nearest one within, and one that is no finite number as 1970-01-01 00:00 UTC.

#include <string>

#include "platform/core/Calendar.h"
#include "platform/core/Clock.h"

namespace muyou {

std::string relativePostTimeText(double createTimeMs, platform::WallTime now,
                                 const platform::Calendar& calendar = platform::Calendar::current());

// The same, seen now on the main run loop's clock in the device's calendar and zone.
std::string relativePostTimeText(double createTimeMs);

}  // namespace muyou
