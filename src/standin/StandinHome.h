#pragma once
// The stand-in's list of people for the home screen ("user/homepage"), apart from HTTP: which
// seeded people a query selects, in which order, and the page it answers.
//
// Fields read (all optional but the paging): "area" (city id), "gender" (1 female, 2 male),
// "ageRange" (0 under 20, 1 20-24, 2 25-29, 3 30-34, 4 35 and over), "rentType" (a skill class
// id; 999 or none: every class), "type" "2" (verified people only), "orderByDist" "true" with
// "lat" and "lon" (nearest first; people without a position last), "from" and "pageSize".
// "haveSearch" is accepted and changes nothing.
//
// Order: the starred people (record "star" 1 or more) first, then the others, each by id. Paging:
// "from" is the offset into that order, except that "1" means "after the starred people" (what
// the client sends for the next page when its last row is a starred person). "pageSize" is cut
// to 1..50; a value that is not a number reads as 10.
//
// Each person answers as {"id", "age", "area", "createTime", "gender", "nickname", "obtype",
// "personalImage", "type", "star"}; nothing else of the record (no phone, no IM identity).

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace muyou::standin {

using HomeFields = std::multimap<std::string, std::string>;

// The page for `fields` over the user records. `photoUrl` turns a record's relative photo name
// into a URL.
nlohmann::json homePage(const std::vector<nlohmann::json>& users, const HomeFields& fields,
                        const std::function<std::string(const std::string&)>& photoUrl);

}  // namespace muyou::standin
