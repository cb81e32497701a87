// Everyone the seed shows on the home list can be booked by a newcomer, the way the app books:
// the home list, the person's page ("letoneself/getRentoutUserInfo") read through the page's own
// rules, and the booking form's "order/insertOrder" with the fields the form sends. Each page
// shows a price, a time window and tags to choose from.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "home/HomeUserInfoModel.h"
#include "home/UserPageRules.h"
#include "orders/BookingRules.h"
#include "platform/core/Database.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"
#include "ui/pickers/PickerRules.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

constexpr const char* kNewcomer = "13912340000";
const platform::WallTime kNow{std::chrono::seconds(1'797'249'600)};  // 2026-12-14 12:00 UTC

class StandinSeedBooking : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        start();
    }
    void start() {
        client.reset();
        service.reset();
        StandinOptions options;
        options.smsCode = "246810";
        options.clock = [] { return kNow; };
        options.dataDir = dataDir;
        service = std::make_unique<StandinService>(options);
        service->start();
        client = std::make_unique<httplib::Client>("127.0.0.1", service->port());
    }
    // Runs SQL on the state's file while the service is stopped.
    void changeState(const char* sql) {
        const auto file = service->stateFile();
        client.reset();
        service.reset();
        auto opening = platform::Database::open(file, platform::Database::Mode::openExisting);
        ASSERT_TRUE(opening.database) << opening.error->message;
        ASSERT_FALSE(opening.database->executeScript(sql));
    }
    void TearDown() override {
        client.reset();
        service.reset();
        Fixture::TearDown();
    }

    json post(const std::string& path, const httplib::Params& fields) {
        const auto reply = client->Post("/muyou/" + path, fields);
        if (!reply) {
            ADD_FAILURE() << "no answer from " << path;
            return json();
        }
        return json::parse(reply->body, nullptr, false);
    }

    std::optional<std::filesystem::path> dataDir;
    std::unique_ptr<StandinService> service;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(StandinSeedBooking, aNewcomerCanBookEveryoneTheHomeListShows) {
    ASSERT_EQ(post("user/getphonecode", {{"phone", kNewcomer}, {"isSingn", "1"}})["errorCode"], 0);
    ASSERT_EQ(post("user/signup", {{"phone", kNewcomer}, {"pwd", "secret1"}, {"phoneCode", "246810"}})["errorCode"], 0);
    const auto signedIn = post("user/login", {{"phone", kNewcomer}, {"pwd", "secret1"}});
    const auto token = signedIn["data"]["token"].get<std::string>();
    const auto self = signedIn["data"]["_id"].get<std::int64_t>();

    // The tag names the page looks the offer's ids up in, as the app keeps them from the list.
    const auto tagList = post("cacheData/getSkillTagList", {});
    json tagNames = json::object();
    for (const auto& [group, record] : tagList["data"].items()) {
        for (const auto& tag : record.value("tagList", json::array())) tagNames[tag["_id"].dump()] = tag["tag"];
    }
    ASSERT_FALSE(tagNames.empty());

    // Every page of the home list, as the list asks for the next one.
    std::vector<json> people;
    for (int from = 0;; from += 10) {
        const auto page = post("user/homepage", {{"from", std::to_string(from)}, {"pageSize", "10"}, {"rentType", "999"}});
        ASSERT_EQ(page["errorCode"], 0);
        if (page["data"].empty()) break;
        for (const auto& person : page["data"]) people.push_back(person);
    }
    ASSERT_EQ(people.size(), 41u) << "the seeded people and the newcomer";

    const auto moment = bookingMoment(kNow);
    std::size_t booked = 0;
    for (const auto& person : people) {
        const auto id = person["id"].get<std::int64_t>();
        if (id == self) continue;
        SCOPED_TRACE(person["nickname"].get<std::string>() + " (" + std::to_string(id) + ")");
        const auto page = post("letoneself/getRentoutUserInfo", {{"token", token}, {"rentoutid", std::to_string(id)}});
        ASSERT_EQ(page["errorCode"], 0);
        const auto offer = HomeUserRentInfoModel::fromReply(page["data"]["rentinfo"]);
        const auto user = HomeUserInfoModel::fromReply(page["data"]["userinfo"]);
        ASSERT_TRUE(offer && user);

        // The page's rows and tags.
        EXPECT_NE(priceRowText(offer->price), kNotFilled);
        EXPECT_NE(windowRowText(offer->starttime, offer->endtime), kNotFilled);
        const auto tags = offerTagNames(offer->rentalrange, offer->skill, tagNames);
        ASSERT_FALSE(tags.empty());

        // "我要预约", one tag chosen, "确认预约" with the form's own fields.
        const auto price = bookingPriceText(offer->price);
        EXPECT_NE(price, "0");
        const auto fields = insertOrderFields({.token = token,
                                               .lenId = recordText(offer->_id),
                                               .jid = recordText(offer->userId),
                                               .skill = bookingSkill({tags.front()}),
                                               .reservationdate = dayTextsOf(moment).joined(),
                                               .reservationtime = clockTextOf(moment),
                                               .reservation = std::nullopt,
                                               .phone = kNewcomer,
                                               .willing = willingOfFee(price),
                                               .ask = std::nullopt});
        httplib::Params params;
        for (const auto& [name, value] : fields) params.emplace(name, value);
        const auto reply = post("order/insertOrder", params);
        EXPECT_EQ(reply["errorCode"], 0) << reply.dump();
        booked += reply["errorCode"] == 0;
    }
    EXPECT_EQ(booked, 40u);
}

// A state kept by a version whose seed left people without an offer gives each seeded person
// who has none the seed's offer when it is next opened, once: an offer deleted later stays
// deleted, and people who had offers keep theirs without a second copy.
TEST_F(StandinSeedBooking, aKeptStateGivesTheSeededPeopleWithoutAnOfferTheirsOnce) {
    dataDir = home() / "standin-data";
    start();
    const auto offersOfFirst = service->offersOf(1).size();
    ASSERT_GT(offersOfFirst, 0u);
    changeState("DELETE FROM offers WHERE account IN (5, 33); PRAGMA user_version = 4;");

    start();
    EXPECT_EQ(service->offersOf(5).size(), 1u);
    ASSERT_EQ(service->offersOf(33).size(), 1u);
    EXPECT_EQ(service->offersOf(33)[0].value("price", 0), 9000);
    EXPECT_EQ(service->offersOf(1).size(), offersOfFirst);

    changeState("DELETE FROM offers WHERE account = 33;");
    start();
    EXPECT_TRUE(service->offersOf(33).empty()) << "deleted by its owner since";
}

}  // namespace
}  // namespace muyou::standin
