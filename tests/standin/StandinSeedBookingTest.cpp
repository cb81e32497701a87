// Everyone the seed shows on the home list can be booked by a newcomer, the way the app books:
// the home list, the person's page ("letoneself/getRentoutUserInfo") read through the page's own
// rules, and the booking form's "order/insertOrder" with the fields the form sends. Each page
// shows a price, a time window and tags to choose from.

#include <httplib.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// What the home list's class filter promises: everyone it shows under a class offers that class.
// Each class of the strip stands for tags of the catalogue (by name); an offer fits a class when
// one of its tags is one of them. A custom word of an offer ("skill") names what one of its
// tags means; the seed's words are listed here with that tag, so a word that fits none of its
// offer's tags (or a new word nobody placed) fails.
TEST_F(StandinSeedBooking, everySeededOfferFitsItsPersonsClassAndItsWordsFitItsTags) {
    const std::map<std::string, std::set<std::string>> tagsOfClass = {
        {"陪聊", {"陪聊"}},       {"吃饭", {"做饭", "烘焙", "品茶"}},           {"看电影", {"看电影"}},
        {"运动", {"跑步", "羽毛球", "游泳", "健身"}},                          {"游戏", {"桌游"}},
        {"唱歌", {"唱歌"}},       {"旅行", {"导游", "爬山", "露营", "骑行"}},
    };
    const std::map<std::string, std::string> tagOfWord = {
        {"陪跑", "跑步"},   {"晨跑", "跑步"},     {"打羽毛球", "羽毛球"}, {"游泳", "游泳"}, {"K歌", "唱歌"},
        {"桌游局", "桌游"}, {"家常菜", "做饭"},   {"逛展", "逛街"},       {"老街小吃", "导游"},
        {"探店", "导游"},   {"口语陪练", "英语"}, {"周末爬山", "爬山"},
    };
    const auto split = [](const std::string& list) {
        std::vector<std::string> parts;
        std::stringstream in(list);
        for (std::string part; std::getline(in, part, ',');) {
            if (!part.empty()) parts.push_back(part);
        }
        return parts;
    };

    std::map<std::string, std::string> tagNames;  // id -> name
    const auto tagList = post("cacheData/getSkillTagList", {});
    for (const auto& [group, record] : tagList["data"].items()) {
        for (const auto& tag : record.value("tagList", json::array())) tagNames[tag["_id"].dump()] = tag["tag"];
    }
    const auto classes = post("cacheData/getHomePageSkillClassList", {})["data"];
    ASSERT_EQ(classes.size(), 8u);

    std::set<std::int64_t> everyone;
    for (const auto& skillClass : classes) {
        const std::string className = skillClass["classes"];
        if (skillClass["_id"] == 999) continue;  // every class
        SCOPED_TRACE(className);
        ASSERT_TRUE(tagsOfClass.contains(className));
        const auto& fitting = tagsOfClass.at(className);
        const auto page = post("user/homepage", {{"from", "0"}, {"pageSize", "50"}, {"rentType", skillClass["_id"].dump()}});
        for (const auto& person : page["data"]) {
            const auto id = person["id"].get<std::int64_t>();
            SCOPED_TRACE(person["nickname"].get<std::string>() + " (" + std::to_string(id) + ")");
            EXPECT_TRUE(everyone.insert(id).second) << "in one class only";
            const auto offers = service->offersOf(id);
            EXPECT_FALSE(offers.empty());
            for (const auto& offer : offers) {
                SCOPED_TRACE(offer.dump());
                std::set<std::string> tags;
                for (const auto& tagId : split(offer.value("rentalrange", ""))) {
                    EXPECT_TRUE(tagNames.contains(tagId)) << "a tag of the catalogue: " << tagId;
                    if (tagNames.contains(tagId)) tags.insert(tagNames[tagId]);
                }
                EXPECT_TRUE(std::any_of(tags.begin(), tags.end(), [&](const auto& tag) { return fitting.contains(tag); }))
                    << "the offer fits the class the list shows its person under";
                for (const auto& word : split(offer.value("skill", ""))) {
                    const auto placed = tagOfWord.find(word);
                    EXPECT_TRUE(placed != tagOfWord.end() && tags.contains(placed->second))
                        << "the word " << word << " fits none of the offer's tags";
                }
            }
        }
    }
    EXPECT_EQ(everyone.size(), 40u) << "every seeded person is under a class";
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
