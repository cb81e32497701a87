// The signed-in user's own offers in the stand-in: the list ("letoneself/findletlist") and the
// deletion of one ("letoneself/letdel"), for the session's user only.

#include <httplib.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StandinHttpFixture.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinRecords.h"
#include "standin/StandinService.h"
#include "standin/StandinState.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// One fixed instant is passed to every call that takes the time, so codes and sessions do not age
// while a test runs.
const platform::WallTime kRecordsNow{std::chrono::seconds(1'800'000'000)};

// --- Apart from HTTP, on a state of its own ---

class StandinRecordsState : public platform::test::Fixture {
protected:
    // Opens a state seeded with account 1 and then signs up a second user, whose id and token the
    // tests use. The code must be requested before the sign-up and the sign-up done before the
    // login; the code runs for five minutes from the same instant, so it is still valid.
    void SetUp() override {
        Fixture::SetUp();
        state = StandinState::open({.dataDir = home() / "data"},
                                   json::array({{{"_id", 1}, {"phone", 13800000001}, {"nickname", "小柚"}}}));
        ASSERT_EQ(state->requestCode("13900000009", true, "135790", kRecordsNow, kRecordsNow + std::chrono::minutes(5)), Outcome::Ok);
        AccountCreated created;
        ASSERT_EQ(state->signUp("13900000009", "secret1", "135790", kRecordsNow, &created), Outcome::Ok);
        userId = created.id;
        json record;
        ASSERT_EQ(state->login("13900000009", "secret1", kRecordsNow, &record), Outcome::Ok);
        token = record.value("token", std::string());
    }

    // Builds the URL from a fixed address without a running server, so the expected URLs can be
    // written out in full.
    static std::string photoUrl(const std::string& name) { return "http://127.0.0.1:1/standin/" + name; }

    std::unique_ptr<StandinState> state;
    std::int64_t userId = 0;
    std::string token;
};

TEST_F(StandinRecordsState, theListIsTheSessionUsersOffersNewestFirstWithPhotoNamesMadeUrls) {
    const auto older = state->saveOffer(userId, {{"price", "8800"}, {"personalimages", "photos/a.jpg"}}, 1000);
    const auto newer = state->saveOffer(userId, {{"price", "12000"}, {"personalimages", "http://elsewhere/b.jpg"}}, 2000);
    // Belongs to account 1 and is the latest of the three: if the list were not limited to the
    // session's user, it would come first and make the size 3.
    state->saveOffer(1, {{"price", "1"}}, 3000);

    const auto answer = findLetList(*state, token, kRecordsNow, photoUrl);
    ASSERT_EQ(answer.outcome, Outcome::Ok);
    ASSERT_EQ(answer.data.size(), 2u);
    // The offer saved at 2000 precedes the one saved at 1000, against the order of saving.
    EXPECT_EQ(answer.data[0]["_id"], newer);
    EXPECT_EQ(answer.data[0]["personalimages"], "http://elsewhere/b.jpg");
    EXPECT_EQ(answer.data[1]["_id"], older);
    EXPECT_EQ(answer.data[1]["personalimages"], "http://127.0.0.1:1/standin/photos/a.jpg");
    EXPECT_EQ(answer.data[1]["createTime"], 1000);
    EXPECT_EQ(answer.data[1]["userId"], userId);
    EXPECT_EQ(answer.data[1]["price"], "8800");

    EXPECT_EQ(findLetList(*state, "not-a-session", kRecordsNow, photoUrl).outcome, Outcome::BadToken);
    EXPECT_EQ(findLetList(*state, "", kRecordsNow, photoUrl).outcome, Outcome::BadToken);
}

TEST_F(StandinRecordsState, aDeletionTakesOnlyAnOfferOfTheSessionsUserNamedByAWholeNumber) {
    const auto own = state->saveOffer(userId, {{"price", "8800"}}, 1000);
    const auto others = state->saveOffer(1, {{"price", "1"}}, 1000);
    struct Case {
        std::string id;
        Outcome outcome;
    };
    // The rows share one state and run in order. The refused ids must leave the user's offer in
    // place, or the first Ok row would fail; that row deletes it, so the same id is unknown in the
    // last. A lenient number parser would take the id with a trailing "x" or a leading space, and
    // the long one exceeds 9223372036854775807, the largest 64-bit id.
    const std::vector<Case> cases = {
        {std::to_string(others), Outcome::UnknownOffer},
        {"424242", Outcome::UnknownOffer},
        {"abc", Outcome::UnknownOffer},
        {std::to_string(own) + "x", Outcome::UnknownOffer},
        {" " + std::to_string(own), Outcome::UnknownOffer},
        {"99999999999999999999999", Outcome::UnknownOffer},
        {std::to_string(own), Outcome::Ok},
        {std::to_string(own), Outcome::UnknownOffer},  // gone already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(deleteLet(*state, token, c.id, kRecordsNow).outcome, c.outcome);
    }
    EXPECT_TRUE(state->offersOf(userId).empty());
    EXPECT_EQ(state->offersOf(1).size(), 1u) << "another user's offer stays";
    // The offer exists, yet the answer is BadToken and not UnknownOffer: without a session the
    // caller learns nothing about the id.
    EXPECT_EQ(deleteLet(*state, "not-a-session", std::to_string(others), kRecordsNow).outcome, Outcome::BadToken);
    EXPECT_EQ(state->offersOf(1).size(), 1u);
}

// --- Over HTTP, against the project's seed ---

class StandinRecordsService : public StandinHttpFixture {};

// The same rules through HTTP, where an outcome arrives as an error code and a message. The offer
// comes from the seed, which gives the first account exactly one.
TEST_F(StandinRecordsService, aUserListsAndDeletesTheirOwnSeededOfferAndNoOneElses) {
    const auto first = signIn("13800000001");
    const auto second = signIn("13800000002");

    auto mine = post("letoneself/findletlist", {{"token", first}});
    ASSERT_EQ(mine["errorCode"], 0) << mine.dump();
    ASSERT_EQ(mine["data"].size(), 1u);
    const auto offerId = mine["data"][0]["_id"].get<std::int64_t>();
    EXPECT_EQ(mine["data"][0]["userId"], 1);
    EXPECT_TRUE(mine["data"][0]["createTime"].is_number_integer());

    // Another user cannot delete it; the refusal says why.
    const auto refused = post("letoneself/letdel", {{"token", second}, {"id", std::to_string(offerId)}});
    EXPECT_EQ(refused["errorCode"], errorCode(Outcome::UnknownOffer));
    EXPECT_EQ(refused["errormsg"], "出租记录不存在");
    // Listed again with the owner's session, to show that the refused deletion removed nothing.
    EXPECT_EQ(post("letoneself/findletlist", {{"token", first}})["data"].size(), 1u);

    // The same id as in the refused request; only the session differs, so ownership decides.
    EXPECT_EQ(post("letoneself/letdel", {{"token", first}, {"id", std::to_string(offerId)}})["errorCode"], 0);
    EXPECT_TRUE(post("letoneself/findletlist", {{"token", first}})["data"].empty());

    EXPECT_EQ(post("letoneself/findletlist", {{"token", "nobody"}})["errormsg"], "token错误");
    // Leaving the id out is a missing field, told apart from an id that names no offer.
    EXPECT_EQ(post("letoneself/letdel", {{"token", first}})["errorCode"], errorCode(Outcome::MissingField));
}

}  // namespace
}  // namespace muyou::standin
