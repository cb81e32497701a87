#pragma once
// The stand-in's list of people for the home screen ("user/homepage"), apart from HTTP: which
// people a query selects, in which order, and the page it answers.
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
//
// The people are an immutable snapshot (People), shared by every request that reads it and
// replaced whole when a record changes: a query walks the snapshot in its order without copying
// a record, and only the elements of the page are made.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace muyou::standin {

using HomeFields = std::multimap<std::string, std::string>;

// One person: the fields a query reads and the person's element of a page, made from the record
// once.
struct HomePerson {
    std::int64_t id = 0;
    std::int64_t area = 0;
    std::int64_t gender = 0;
    std::int64_t age = 0;
    std::int64_t skillClass = 0;
    std::int64_t type = 0;
    std::int64_t star = 0;
    std::optional<double> lat, lon;
    // The element, without "personalImage": its URL is made for each reply.
    std::shared_ptr<const nlohmann::json> element;
    std::string photo;  // the record's "personalimages": a name relative to the photo folder, or a URL

    bool starred() const { return star >= 1; }
};

class People {
public:
    // The user records (objects with "_id"; anything else is left out), in the list's order.
    static std::shared_ptr<const People> of(const std::vector<nlohmann::json>& records);
    // A new snapshot with each of `changed` in place of the record of the same "_id", or added
    // (of several records with one "_id", the last).
    std::shared_ptr<const People> with(const std::vector<nlohmann::json>& changed) const;

    // Starred first, then the others, each by id.
    const std::vector<HomePerson>& inOrder() const { return people_; }

private:
    std::vector<HomePerson> people_;
};

// The page for `fields`. `photoUrl` turns a record's relative photo name into a URL.
nlohmann::json homePage(const People& people, const HomeFields& fields,
                        const std::function<std::string(const std::string&)>& photoUrl);

}  // namespace muyou::standin
