// Friend requests in the stand-in: sent ("addfriendlist/addfriendlistsave"), listed to the
// person asked page by page ("addfriendlist/findfriendList") and answered once
// ("addfriendlist/addfriendlistupdate"), an agreement making the two friends both ways. The
// answer must carry the caller's own IM id.

#include <httplib.h>

#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StandinHttpFixture.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"
#include "standin/StandinState.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// Tests friend requests at two levels: directly on a StandinState with three people of its own,
// where outcomes and stored values are checked, and through HTTP forms, where envelopes and image
// URLs are. Both sign their users in by a password reset, then send, list and answer requests with
// the tokens. This fixed time stands in for a clock in the direct calls, so times are exact:
// 1,800,000,000 seconds appear in a listed request as 1,800,000,000,000 milliseconds.
const platform::WallTime kRequestsNow{std::chrono::seconds(1'800'000'000)};

// --- Apart from HTTP, on a state of its own ---

class StandinFriendRequestsState : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Only person 1 has a gender and a photo, which the listing test looks for in the
        // applicant's values.
        state = StandinState::open({.dataDir = home() / "data"},
                                   json::array({{{"_id", 1}, {"phone", 13800000001}, {"nickname", "小柚"}, {"gender", 2},
                                                 {"headPhotoUrl", "photos/user1.jpg"}},
                                                {{"_id", 2}, {"phone", 13800000002}, {"nickname", "阿杰"}},
                                                {{"_id", 3}, {"phone", 13800000003}, {"nickname", "晴天"}}}));
        // The phones end in the account's id, so id 2 signs in as "13800000002" and tokens[2] is
        // that person's session.
        for (int id = 1; id <= 3; ++id) tokens[id] = signIn("1380000000" + std::to_string(id));
    }

    // The seeded people have no password, so one is set through the reset before the login. The
    // reset must quote the code just requested, and it falls within the five minutes given to that
    // code.
    std::string signIn(const std::string& phone) {
        EXPECT_EQ(state->requestCode(phone, false, "135790", kRequestsNow, kRequestsNow + std::chrono::minutes(5)), Outcome::Ok);
        EXPECT_EQ(state->resetPassword(phone, "135790", "secret1", kRequestsNow), Outcome::Ok);
        json record;
        EXPECT_EQ(state->login(phone, "secret1", kRequestsNow, &record), Outcome::Ok);
        return record.value("token", std::string());
    }
    // Without a page size the state chooses how many to list. An outcome other than Ok is reported
    // here, so callers check only the list.
    json requestsOf(int id, std::int64_t from = 0, std::optional<std::int64_t> pageSize = std::nullopt) {
        json list;
        EXPECT_EQ(state->friendRequestsOf(tokens[id], from, pageSize, kRequestsNow, &list), Outcome::Ok);
        return list;
    }

    std::unique_ptr<StandinState> state;
    std::map<int, std::string> tokens;
};

TEST_F(StandinFriendRequestsState, theAskedUserListsRequestsNewestFirstWithTheApplicantsValuesPageByPage) {
    ASSERT_EQ(state->saveFriendRequest(tokens[1], "3", "你好", kRequestsNow), Outcome::Ok);
    // Sent one second later than the first, this request must be listed before it.
    ASSERT_EQ(state->saveFriendRequest(tokens[2], "3", std::nullopt, kRequestsNow + std::chrono::seconds(1)), Outcome::Ok);
    // This one goes the other way, from 3 to 1, so it belongs in the list of 1 and must not show
    // up among those of 3.
    ASSERT_EQ(state->saveFriendRequest(tokens[3], "1", "反过来", kRequestsNow), Outcome::Ok);

    const auto list = requestsOf(3);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]["userId"], 2);
    // A request without a message leaves the key out instead of carrying an empty text.
    EXPECT_FALSE(list[0].contains("friendname")) << "no message was sent";
    EXPECT_EQ(list[1]["userId"], 1);
    EXPECT_EQ(list[1]["friendname"], "你好");
    // The request itself held only a token, an id and a message. These values come from the
    // applicant's account, and the photo is still the stored path, which becomes a URL only over
    // HTTP.
    EXPECT_EQ(list[1]["nickname"], "小柚");
    EXPECT_EQ(list[1]["headPhotoUrl"], "photos/user1.jpg");
    EXPECT_EQ(list[1]["personChatId"], "muyou1");
    EXPECT_EQ(list[1]["gender"], 2);
    EXPECT_EQ(list[1]["friendId"], 3);
    EXPECT_EQ(list[1]["status"], 0);
    EXPECT_EQ(list[1]["createTime"], 1'800'000'000'000);
    EXPECT_TRUE(list[1]["_id"].is_number_integer());

    // The offset counts rows of the newest-first list: 0 gives the request of 2, 1 that of 1, and
    // 2 lies past the end, which is an empty list and no error.
    EXPECT_EQ(requestsOf(3, 0, 1), json::array({list[0]}));
    EXPECT_EQ(requestsOf(3, 1, 1), json::array({list[1]}));
    EXPECT_TRUE(requestsOf(3, 2, 20).empty());
    EXPECT_EQ(requestsOf(1).size(), 1u);
    EXPECT_TRUE(requestsOf(2).empty());

    json none;
    EXPECT_EQ(state->friendRequestsOf("not-a-session", 0, 20, kRequestsNow, &none), Outcome::BadToken);
}

TEST_F(StandinFriendRequestsState, aRequestGoesOnlyToAnotherExistingAccount) {
    struct Case {
        std::string token, friendid;
        Outcome outcome;
    };
    // "2x" must not be read as the existing id 2, and an empty id is an unknown person, not a
    // missing field, at this level.
    const std::vector<Case> cases = {
        {tokens[1], "1", Outcome::FriendRequestOfSelf},
        {tokens[1], "99", Outcome::UnknownPerson},
        {tokens[1], "2x", Outcome::UnknownPerson},
        {tokens[1], "", Outcome::UnknownPerson},
        {"not-a-session", "2", Outcome::BadToken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.friendid);
        EXPECT_EQ(state->saveFriendRequest(c.token, c.friendid, "hi", kRequestsNow), c.outcome);
    }
    // The lists of 1 and 2 show that the refused request to oneself and the one spelled "2x" left
    // nothing behind.
    EXPECT_TRUE(requestsOf(1).empty());
    EXPECT_TRUE(requestsOf(2).empty());
}

TEST_F(StandinFriendRequestsState, anAnswerNeedsTheCallersOwnImIdAndTheRequestsApplicantAndIsGivenOnce) {
    ASSERT_EQ(state->saveFriendRequest(tokens[1], "3", "你好", kRequestsNow), Outcome::Ok);
    ASSERT_EQ(state->saveFriendRequest(tokens[2], "3", "在吗", kRequestsNow), Outcome::Ok);
    const auto list = requestsOf(3);
    // Both requests carry the same time, and the one saved later is listed first, so list[0] is
    // from 2 and list[1] from 1. The ids become text because an answer takes them as form fields.
    const auto fromTwo = std::to_string(list[0]["_id"].get<std::int64_t>());
    const auto fromOne = std::to_string(list[1]["_id"].get<std::int64_t>());
    struct Case {
        const char* name;
        std::string token, personChatId, id, friendid, status;
        Outcome outcome;
    };
    // The cases share one state and run in this order. The refusals before "agreed" must leave the
    // request open, or that case would find it answered. Status "1" agrees and "2" refuses, while
    // "0", the status of an open request, is no answer. "agreed again" sends "2", so a given
    // answer cannot be changed either.
    const std::vector<Case> cases = {
        {"another's IM id", tokens[3], "muyou1", fromOne, "1", "1", Outcome::NotOwnImId},
        {"no IM id", tokens[3], "", fromOne, "1", "1", Outcome::NotOwnImId},
        {"the applicant answering", tokens[1], "muyou1", fromOne, "1", "1", Outcome::FriendRequestUnknown},
        {"another applicant", tokens[3], "muyou3", fromOne, "2", "1", Outcome::FriendRequestUnknown},
        {"no such request", tokens[3], "muyou3", "424242", "1", "1", Outcome::FriendRequestUnknown},
        {"an id that is no number", tokens[3], "muyou3", fromOne + "x", "1", "1", Outcome::FriendRequestUnknown},
        {"an unknown answer", tokens[3], "muyou3", fromOne, "1", "0", Outcome::BadFriendAnswer},
        {"an expired session", "not-a-session", "muyou3", fromOne, "1", "1", Outcome::BadToken},
        {"agreed", tokens[3], "muyou3", fromOne, "1", "1", Outcome::Ok},
        {"agreed again", tokens[3], "muyou3", fromOne, "1", "2", Outcome::FriendRequestAnswered},
        {"refused", tokens[3], "muyou3", fromTwo, "2", "2", Outcome::Ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(state->answerFriendRequest(c.token, c.personChatId, c.id, c.friendid, c.status, kRequestsNow), c.outcome);
    }
    // One agreement adds a friend on both sides, though only 3 answered.
    EXPECT_EQ(state->friendsOf(1), std::vector<std::int64_t>{3});
    EXPECT_EQ(state->friendsOf(3), std::vector<std::int64_t>{1});
    EXPECT_TRUE(state->friendsOf(2).empty()) << "a refusal makes no friends";
    const auto answered = requestsOf(3);
    // Answered requests stay in the list, in their old order, with the answer as their status.
    EXPECT_EQ(answered[0]["status"], 2);
    EXPECT_EQ(answered[1]["status"], 1);
}

// --- Over HTTP, against the project's seed ---

class StandinFriendRequestsService : public StandinHttpFixture {};

TEST_F(StandinFriendRequestsService, aRequestSentIsListedWithAHeadImageUrlAndAgreeingMakesFriends) {
    const auto one = signIn("13800000001");
    const auto three = signIn("15800000003");
    EXPECT_EQ(post("addfriendlist/addfriendlistsave", {{"token", one}, {"friendid", "3"}, {"friendname", "你好"}})["errorCode"], 0);
    // Over HTTP a form without friendid is refused as a missing field before any person is looked
    // up.
    EXPECT_EQ(post("addfriendlist/addfriendlistsave", {{"token", one}})["errorCode"], errorCode(Outcome::MissingField));

    auto list = post("addfriendlist/findfriendList", {{"token", three}, {"from", "0"}, {"pageSize", "20"}});
    ASSERT_EQ(list["errorCode"], 0) << list.dump();
    ASSERT_EQ(list["data"].size(), 1u);
    const auto request = list["data"][0];
    // The port differs from run to run, so the expected URL is built from the running service. The
    // stored path "photos/user1.jpg" is put behind /standin/.
    EXPECT_EQ(request["headPhotoUrl"], "http://127.0.0.1:" + std::to_string(service->port()) + "/standin/photos/user1.jpg");
    EXPECT_EQ(request["friendname"], "你好");
    EXPECT_TRUE(post("addfriendlist/findfriendList", {{"token", three}, {"from", "20"}, {"pageSize", "20"}})["data"].empty());

    const httplib::Params answer = {{"token", three}, {"personChatId", "muyou3"},
                                    {"id", std::to_string(request["_id"].get<std::int64_t>())},
                                    {"friendid", "1"}, {"status", "1"}};
    // The copy differs in the IM id alone, so the refusal can have no other cause. Params is a
    // multimap without operator[], hence the find.
    auto refused = answer;
    refused.find("personChatId")->second = "muyou1";
    const auto notOwn = post("addfriendlist/addfriendlistupdate", refused);
    EXPECT_EQ(notOwn["errorCode"], errorCode(Outcome::NotOwnImId));
    EXPECT_EQ(notOwn["errormsg"], "聊天账号与登录账号不符");
    // The refused attempt did not use the request up, so the right answer still goes through.
    EXPECT_EQ(post("addfriendlist/addfriendlistupdate", answer)["errorCode"], 0);

    const auto friends = post("friendlist/friendList", {{"token", three}})["data"];
    ASSERT_EQ(friends.size(), 1u);
    EXPECT_EQ(friends[0]["_id"], 1);
    // This form leaves out from and pageSize, and the list is still given.
    EXPECT_EQ(post("addfriendlist/findfriendList", {{"token", three}})["data"][0]["status"], 1);
}

}  // namespace
}  // namespace muyou::standin
