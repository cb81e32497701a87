/*
 * Answers pages of people from an immutable, presorted snapshot. People::of reduces each record to
 * the values a query compares plus a prebuilt JSON element; People::with builds a replacement and
 * leaves the old snapshot to whoever still holds it. homePage reads the fields into a Selection,
 * then either walks the stored order until the page is full or, for nearest first, gathers the
 * selected people and sorts them only as far as the page reaches. Photo URLs are added to copies
 * of the elements, so the shared ones stay unchanged.
 */
#include "standin/StandinHome.h"
#include "standin/StandinState.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace muyou::standin {

using json = nlohmann::json;

namespace {

constexpr int kDefaultPageSize = 10;
constexpr int kLargestPage = 50;
constexpr std::int64_t kEveryClass = 999;

// An empty value counts as absent, so "area=" narrows nothing and an empty "pageSize" takes the
// default.
std::optional<std::string> fieldOf(const HomeFields& fields, const char* name) {
    const auto it = fields.find(name);
    if (it == fields.end() || it->second.empty()) return std::nullopt;
    return it->second;
}

std::optional<double> doubleOf(const std::string& text) {
    try {
        std::size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use: "31.2x" gives 31.2 with 4 of 5
        // characters used, and is refused. It also accepts "nan" and "inf", which would make
        // distances impossible to order.
        if (used != text.size() || !std::isfinite(value)) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<std::int64_t> integerField(const HomeFields& fields, const char* name) {
    const auto text = fieldOf(fields, name);
    // Text that is no whole number gives the same result as an absent field, so a malformed filter
    // is ignored rather than matching nobody.
    return text ? wholeNumberOf(*text) : std::nullopt;
}

// Accepts a number or a string holding a whole number, since both 3 and "3" may stand in a record.
// A fraction loses its decimals, and anything else reads as 0.
std::int64_t recordInteger(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end()) return 0;
    if (it->is_number()) return it->get<std::int64_t>();
    if (it->is_string()) return wholeNumberOf(it->get<std::string>()).value_or(0);
    return 0;
}

// Unlike recordInteger, a missing value stays distinct from 0, because 0 is a real coordinate.
std::optional<double> recordNumber(const json& record, const char* key) {
    const auto it = record.find(key);
    if (it == record.end() || !it->is_number()) return std::nullopt;
    return it->get<double>();
}

// The person's element of a page, without its photo's URL.
json elementOf(const json& record) {
    const auto value = [&](const char* key) {
        const auto it = record.find(key);
        return it == record.end() ? json() : *it;
    };
    // Values are copied with the type they have in the record, and missing ones become null. Only
    // "star" is turned into an integer, so it is a number even when the record lacks it.
    return json{{"id", value("_id")},
                {"age", value("age")},
                {"area", value("area")},
                {"createTime", value("registerDate")},
                {"gender", value("gender")},
                {"nickname", value("nickname")},
                {"obtype", 0},
                {"type", value("type")},
                {"star", recordInteger(record, "star")}};
}

HomePerson personOf(const json& record) {
    const auto photo = record.find("personalimages");
    // The element is held by a shared pointer to const, so copying a HomePerson into the next
    // snapshot shares the JSON instead of duplicating it.
    return HomePerson{.id = recordInteger(record, "_id"),
                      .area = recordInteger(record, "area"),
                      .gender = recordInteger(record, "gender"),
                      .age = recordInteger(record, "age"),
                      .skillClass = recordInteger(record, "skillClass"),
                      .type = recordInteger(record, "type"),
                      .star = recordInteger(record, "star"),
                      .lat = recordNumber(record, "lat"),
                      .lon = recordNumber(record, "lon"),
                      .element = std::make_shared<const json>(elementOf(record)),
                      .photo = photo != record.end() && photo->is_string() ? photo->get<std::string>() : std::string()};
}

// The list's order: starred first, then by id.
bool listOrder(const HomePerson& a, const HomePerson& b) {
    // Only being starred counts, not how many stars: people with star 1 and star 5 are ordered
    // between themselves by id.
    if (a.starred() != b.starred()) return a.starred();
    return a.id < b.id;
}

// Each band includes its lower bound and excludes its upper one: age 25 is in band 2, not in band
// 1.
bool inAgeBand(std::int64_t age, std::int64_t band) {
    switch (band) {
    case 0: return age < 20;
    case 1: return age >= 20 && age < 25;
    case 2: return age >= 25 && age < 30;
    case 3: return age >= 30 && age < 35;
    case 4: return age >= 35;
    default: return true;  // an unknown band narrows nothing
    }
}

// What a query narrows the list to, read from its fields once.
struct Selection {
    // An empty optional means no narrowing by that value. Parsing happens once here, so selects
    // only compares integers for each person.
    std::optional<std::int64_t> area, gender, ageBand, rentType;
    bool verifiedOnly = false;

    explicit Selection(const HomeFields& fields)
        : area(integerField(fields, "area")),
          gender(integerField(fields, "gender")),
          ageBand(integerField(fields, "ageRange")),
          rentType(integerField(fields, "rentType")),
          verifiedOnly(fieldOf(fields, "type") == "2") {
        if (rentType == kEveryClass) rentType.reset();
    }

    bool selects(const HomePerson& person) const {
        if (area && person.area != *area) return false;
        if (gender && person.gender != *gender) return false;
        if (ageBand && !inAgeBand(person.age, *ageBand)) return false;
        if (rentType && person.skillClass != *rentType) return false;
        if (verifiedOnly && person.type != 2) return false;
        return true;
    }
};

// Squared distance on a flat map, enough to order people near one another.
std::optional<double> distance(const HomePerson& person, double lat, double lon) {
    if (!person.lat || !person.lon) return std::nullopt;
    const double dLat = *person.lat - lat;
    // A degree of longitude shrinks with the cosine of the latitude: at latitude 60 it counts as
    // half a degree, adding 0.25 to the squared sum where a degree of latitude adds 1.
    const double dLon = (*person.lon - lon) * std::cos(lat * M_PI / 180);
    return dLat * dLat + dLon * dLon;
}

json element(const HomePerson& person, const std::function<std::string(const std::string&)>& photoUrl) {
    // The copy is needed because the stored element is const and shared with other requests and
    // snapshots.
    json made = *person.element;
    made["personalImage"] = person.photo.empty() ? json() : json(photoUrl(person.photo));
    return made;
}

}  // namespace

std::shared_ptr<const People> People::of(const std::vector<json>& records) {
    auto people = std::make_shared<People>();
    for (const auto& record : records) {
        if (record.is_object() && record.contains("_id")) people->people_.push_back(personOf(record));
    }
    std::sort(people->people_.begin(), people->people_.end(), listOrder);
    return people;
}

std::shared_ptr<const People> People::with(const std::vector<json>& changed) const {
    // The last record of an id is the one that counts.
    std::vector<const json*> latest;
    std::vector<std::int64_t> ids;
    // Walking backwards meets the last record of an id first, and earlier ones are then skipped.
    // For ids 7, 3, 7 the third and second records are kept. The pointers refer into `changed`,
    // which outlives them.
    for (auto it = changed.rbegin(); it != changed.rend(); ++it) {
        if (!it->is_object() || !it->contains("_id")) continue;
        const auto id = recordInteger(*it, "_id");
        if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
        ids.push_back(id);
        latest.push_back(&*it);
    }
    // The binary search below needs sorted ids. From here ids and latest no longer match by
    // position, and nothing pairs them again.
    std::sort(ids.begin(), ids.end());
    auto people = std::make_shared<People>();
    people->people_.reserve(people_.size() + ids.size());
    for (const auto& person : people_) {
        if (!std::binary_search(ids.begin(), ids.end(), person.id)) people->people_.push_back(person);
    }
    for (const json* record : latest) people->people_.push_back(personOf(*record));
    std::sort(people->people_.begin(), people->people_.end(), listOrder);
    return people;
}

json homePage(const People& people, const HomeFields& fields,
              const std::function<std::string(const std::string&)>& photoUrl) {
    const Selection selection(fields);
    // 0 becomes 1 and 200 becomes 50. A page size of at least 1 also matters to the walk below,
    // which tests for a full page only after adding a person.
    const auto pageSize = static_cast<std::size_t>(
        std::clamp<std::int64_t>(integerField(fields, "pageSize").value_or(kDefaultPageSize), 1, kLargestPage));
    const std::int64_t from = std::max<std::int64_t>(integerField(fields, "from").value_or(0), 0);
    const auto number = [&](const char* name) {
        const auto text = fieldOf(fields, name);
        return text ? doubleOf(*text) : std::nullopt;
    };
    const auto lat = number("lat"), lon = number("lon");
    json page = json::array();

    // Nearest first needs both coordinates; if either is missing or unreadable, the stored order
    // is used.
    if (!(fieldOf(fields, "orderByDist") == "true" && lat && lon)) {
        // The snapshot is in the list's order already: walk it to the page and stop there.
        std::int64_t skip = from;
        for (const auto& person : people.inOrder()) {
            if (!selection.selects(person)) continue;
            // Only selected people reach this count, so the offset applies to the filtered list.
            // With "from" 2, skip goes 2, 1, 0: two people are passed over and the third is added.
            if (from == 1 ? person.starred() : skip-- > 0) continue;
            page.push_back(element(person, photoUrl));
            if (page.size() == pageSize) break;
        }
        return page;
    }

    // Nearest first, the people without a position last, then by id; only as much of the order
    // as the page reaches is sorted.
    struct Near {
        // Points into the snapshot, which the caller keeps alive during the call, so no person is
        // copied for sorting.
        const HomePerson* person;
        std::optional<double> distance;
    };
    std::vector<Near> chosen;
    std::int64_t starred = 0;
    for (const auto& person : people.inOrder()) {
        if (!selection.selects(person)) continue;
        chosen.push_back({&person, distance(person, *lat, *lon)});
        starred += person.starred();
    }
    const auto offset = static_cast<std::size_t>(from == 1 ? starred : from);
    // Besides answering an empty page past the end, this keeps the iterator arithmetic below
    // within the vector.
    if (offset >= chosen.size()) return page;
    // With 100 people chosen, offset 20 and page size 10, the first 30 places are sorted and the
    // other 70 stay unordered.
    const auto end = chosen.begin() + static_cast<std::ptrdiff_t>(std::min(chosen.size(), offset + pageSize));
    std::partial_sort(chosen.begin(), end, chosen.end(), [](const Near& a, const Near& b) {
        if (a.distance.has_value() != b.distance.has_value()) return a.distance.has_value();
        // Both distances are present or both absent here. Equal distances and absent ones fall
        // through to the id, which keeps the order the same from one page to the next.
        if (a.distance && *a.distance != *b.distance) return *a.distance < *b.distance;
        return a.person->id < b.person->id;
    });
    for (auto it = chosen.begin() + static_cast<std::ptrdiff_t>(offset); it != end; ++it) {
        page.push_back(element(*it->person, photoUrl));
    }
    return page;
}

}  // namespace muyou::standin
