// The stand-in's list of people for the home screen: what a query selects, its order and its
// pages, over a small table of people and over the seed through HTTP.

#include <httplib.h>

#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"
#include "standin/StandinHome.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// Checks which people a query selects and in which order and pages they come, first by calling
// homePage on this table of five, then through HTTP on the seed. The rows are chosen for their
// differences: 4 and 5 are starred and have no position, the others have one, and only 5 carries
// private fields. With no filter the order is therefore 4, 5, 1, 2, 3, which the expected lists
// build on. A People snapshot is made from the table for each query, so no test sees another's
// changes.
std::vector<json> people() {
    return {
        {{"_id", 1}, {"area", 100}, {"gender", 1}, {"age", 19}, {"type", 0}, {"skillClass", 1}, {"lat", 10.0}, {"lon", 10.0}},
        {{"_id", 2}, {"area", 100}, {"gender", 2}, {"age", 22}, {"type", 2}, {"skillClass", 2}, {"lat", 10.3}, {"lon", 10.0}},
        {{"_id", 3}, {"area", 100}, {"gender", 1}, {"age", 27}, {"type", 2}, {"skillClass", 2}, {"lat", 10.1}, {"lon", 10.0}},
        {{"_id", 4}, {"area", 200}, {"gender", 2}, {"age", 33}, {"type", 0}, {"skillClass", 3}, {"star", 1}},
        {{"_id", 5}, {"area", 100}, {"gender", 2}, {"age", 40}, {"type", 0}, {"skillClass", 1}, {"star", 1},
         {"personalimages", "photos/user5.png"}, {"phone", 13800000005}, {"chatpwd", "secret"}},
    };
}

std::vector<std::int64_t> idsOf(const json& page) {
    std::vector<std::int64_t> ids;
    for (const auto& person : page) ids.push_back(person["id"].get<std::int64_t>());
    return ids;
}

// Supplies the paging that a case leaves out: a page of ten holds the whole table, so only filters
// and order decide the result. The made-up host shows that image names pass through the given
// function.
json query(HomeFields fields) {
    fields.emplace("pageSize", "10");
    if (!fields.contains("from")) fields.emplace("from", "0");
    return homePage(*People::of(people()), fields, [](const std::string& name) { return "http://host/" + name; });
}

TEST(StandinHomePage, eachFieldNarrowsTheListAndStarredPeopleComeFirst) {
    // From latitude 10.0, person 1 is 0 degrees away, 3 is 0.1 and 2 is 0.3, giving 1, 3, 2. Stars
    // do not count in that order, and 4 and 5 follow because they have no position. The age ranges
    // tested hold one person each: 19 in range 0, 22 in range 1 and 40 in range 4.
    const struct {
        const char* name;
        HomeFields fields;
        std::vector<std::int64_t> ids;
    } cases[] = {
        {"everybody, starred first", {}, {4, 5, 1, 2, 3}},
        {"one city", {{"area", "100"}}, {5, 1, 2, 3}},
        {"women", {{"gender", "1"}}, {1, 3}},
        {"men", {{"gender", "2"}}, {4, 5, 2}},
        {"under 20", {{"ageRange", "0"}}, {1}},
        {"20 to 24", {{"ageRange", "1"}}, {2}},
        {"35 and over", {{"ageRange", "4"}}, {5}},
        {"one class", {{"rentType", "2"}}, {2, 3}},
        {"every class", {{"rentType", "999"}}, {4, 5, 1, 2, 3}},
        {"verified only", {{"type", "2"}}, {2, 3}},
        {"nearest first, the people without a position last",
         {{"orderByDist", "true"}, {"lat", "10.000000"}, {"lon", "10.000000"}}, {1, 3, 2, 4, 5}},
        {"nearest first without a position keeps the order", {{"orderByDist", "true"}}, {4, 5, 1, 2, 3}},
        {"class and sex together", {{"rentType", "2"}, {"gender", "2"}}, {2}},
        {"haveSearch changes nothing", {{"haveSearch", "0"}}, {4, 5, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(idsOf(query(c.fields)), c.ids);
    }
}

TEST(StandinHomePage, pagesFollowFromAndOneMeansAfterTheStarredPeople) {
    const auto page = [](const char* from, const char* size) {
        return idsOf(homePage(*People::of(people()), {{"from", from}, {"pageSize", size}}, [](const std::string& n) { return n; }));
    };
    // The pages are cut from 4, 5, 1, 2, 3. An offset of 4 skips four rows and leaves 3, but an
    // offset of 1 skips both starred people, not one row.
    EXPECT_EQ(page("0", "2"), (std::vector<std::int64_t>{4, 5}));
    EXPECT_EQ(page("1", "2"), (std::vector<std::int64_t>{1, 2}));  // the last row was starred
    EXPECT_EQ(page("4", "2"), (std::vector<std::int64_t>{3}));
    EXPECT_EQ(page("10", "2"), (std::vector<std::int64_t>{}));
    EXPECT_EQ(page("x", "abc").size(), 5u);  // unreadable paging: the first page of ten
    // Numbers below the range are raised to its edge: -3 counts as 0 and a size of 0 as 1.
    EXPECT_EQ(page("-3", "0"), (std::vector<std::int64_t>{4}));
}

TEST(StandinHomePage, aPersonCarriesTheRowFieldsAndNothingPrivate) {
    // Range 4 selects only person 5, the one row with a phone and a chat password to hold back.
    const json page = query({{"ageRange", "4"}});
    ASSERT_EQ(page.size(), 1u);
    const json& person = page[0];
    EXPECT_EQ(person["id"], 5);
    EXPECT_EQ(person["gender"], 2);
    EXPECT_EQ(person["age"], 40);
    EXPECT_EQ(person["area"], 100);
    EXPECT_EQ(person["star"], 1);
    EXPECT_EQ(person["personalImage"], "http://host/photos/user5.png");
    EXPECT_FALSE(person.contains("phone"));
    EXPECT_FALSE(person.contains("chatpwd"));
}

TEST(StandinHomePage, nearestFirstPagesFollowTheSameOrder) {
    const auto page = [](const char* from, const char* size) {
        return idsOf(homePage(*People::of(people()),
                              {{"from", from}, {"pageSize", size}, {"orderByDist", "true"}, {"lat", "10"}, {"lon", "10"}},
                              [](const std::string& n) { return n; }));
    };
    EXPECT_EQ(page("0", "2"), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(page("2", "2"), (std::vector<std::int64_t>{2, 4}));
    EXPECT_EQ(page("4", "2"), (std::vector<std::int64_t>{5}));
    // The rule for an offset of 1 holds here too: two people are starred, so two rows, 1 and 3,
    // are skipped, although the starred people themselves stand last.
    EXPECT_EQ(page("1", "10"), (std::vector<std::int64_t>{2, 4, 5})) << "past as many rows as there are starred people";
    EXPECT_EQ(page("9", "2"), (std::vector<std::int64_t>{}));
}

TEST(StandinHomePage, aSnapshotWithChangedRecordsReplacesThemByIdAndAddsNewOnes) {
    const auto before = People::of(people());
    auto changed = people()[0];  // person 1 becomes starred
    changed["star"] = 2;
    // Id 6 is new to the table and is handed over twice, before and after the changed person, so
    // both adding and replacing within one call are covered.
    const json added = {{"_id", 6}, {"area", 100}, {"gender", 1}, {"age", 30}};
    auto addedLater = added;
    addedLater["star"] = 0;
    const auto after = before->with({added, changed, addedLater});
    const auto ids = [](const People& p) {
        std::vector<std::int64_t> out;
        for (const auto& person : p.inOrder()) out.push_back(person.id);
        return out;
    };
    // Person 1 moves to the front group with its new star, 6 joins the unstarred at the end, and
    // the second record for 6 adds no second person.
    EXPECT_EQ(ids(*after), (std::vector<std::int64_t>{1, 4, 5, 2, 3, 6})) << "one person for each id";
    EXPECT_EQ(ids(*before), (std::vector<std::int64_t>{4, 5, 1, 2, 3})) << "the old snapshot stays as it was";
    // Three people are starred now, so an offset of 1 skips three rows, not two as before.
    EXPECT_EQ(idsOf(homePage(*after, {{"from", "1"}, {"pageSize", "10"}}, [](const std::string& n) { return n; })),
              (std::vector<std::int64_t>{2, 3, 6}));
}

class StandinHomeOverHttp : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // The port is known only once the service runs, and post() asks for it at each call.
        service.start();
    }

    json post(const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", service.port());
        const auto result = client.Post("/muyou/user/homepage", fields);
        EXPECT_TRUE(result);
        return result ? json::parse(result->body) : json();
    }

    StandinService service;
};

TEST_F(StandinHomeOverHttp, theSeedFillsThreePagesInOneCityWithoutRepeats) {
    std::set<std::int64_t> seen;
    std::vector<std::size_t> sizes;
    // The offsets count rows, and the four pages share one set of seen ids. The sizes expected
    // below hold when the seed has 21 to 30 people in this city.
    for (const char* from : {"0", "10", "20", "30"}) {
        const json reply = post({{"from", from}, {"pageSize", "10"}, {"area", "110100"}, {"rentType", "999"}, {"haveSearch", "1"}});
        ASSERT_EQ(reply["errorCode"], 0);
        sizes.push_back(reply["data"].size());
        for (const auto& person : reply["data"]) {
            EXPECT_EQ(person["area"], 110100);
            // insert tells whether the id was new, so a person repeated on a later page fails
            // here.
            EXPECT_TRUE(seen.insert(person["id"].get<std::int64_t>()).second);
            EXPECT_TRUE(person["personalImage"].get<std::string>().starts_with("http://127.0.0.1:"));
        }
    }
    EXPECT_EQ(sizes[0], 10u);
    EXPECT_EQ(sizes[1], 10u);
    EXPECT_GT(sizes[2], 0u);
    EXPECT_EQ(sizes[3], 0u);
}

TEST_F(StandinHomeOverHttp, aQueryWithoutPagingIsRefused) {
    // The service refuses a form without from and pageSize, whereas homePage itself answers
    // unreadable values with the first page.
    const json reply = post({{"area", "110100"}});
    EXPECT_NE(reply["errorCode"], 0);
}

}  // namespace
}  // namespace muyou::standin
