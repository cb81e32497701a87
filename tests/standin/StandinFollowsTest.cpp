// Follow relations in the stand-in: seeded once from the pages' "follows", kept one way, and
// answered by "attention.do" (whom the session's user follows) and "attentionlist.do" (who
// follows the session's user).

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StandinHttpFixture.h"
#include "platform/core/Database.h"
#include "standin/StandinState.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

using StandinFollows = StandinHttpFixture;

TEST_F(StandinFollows, theSeededUserSeesWhomTheyFollowAndTheirFollowersAsTheListsReadThem) {
    const auto token = signIn("13800000001");
    const auto followed = post("attention.do", {{"token", token}});
    ASSERT_EQ(followed["errorCode"], 0) << followed.dump();
    std::vector<std::string> names;
    // Each "atten" entry wraps its account in a one-element "user" array, so the nickname sits at
    // entry["user"][0]. Names are gathered in reply order, which makes the comparison below check
    // the order as well as the members.
    for (const auto& entry : followed["data"]["atten"]) {
        ASSERT_EQ(entry["user"].size(), 1u);
        names.push_back(entry["user"][0]["nickname"]);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"阿杰", "老周", "小满"}));
    EXPECT_EQ(followed["data"]["atten"][0]["user"][0]["_id"], 2);
    // Only the prefix is compared, so the test does not depend on a port number.
    EXPECT_TRUE(followed["data"]["atten"][0]["user"][0]["headPhotoUrl"].get<std::string>().starts_with("http://127.0.0.1:"));
    EXPECT_FALSE(followed["data"]["atten"][0]["user"][0].contains("chatpwd"));

    // The shape differs from "attention.do": despite its name, "friendIds" holds the account
    // objects themselves, with no "user" wrapper.
    const auto followers = post("attentionlist.do", {{"token", token}});
    ASSERT_EQ(followers["errorCode"], 0) << followers.dump();
    ASSERT_EQ(followers["data"]["friendIds"].size(), 2u);
    EXPECT_EQ(followers["data"]["friendIds"][0]["_id"], 3);
    EXPECT_EQ(followers["data"]["friendIds"][1]["nickname"], "阿宁");
    EXPECT_EQ(followers["data"]["friendIds"][1]["personChatId"], "muyou7");

    // One way: 晴天 follows 小柚, who does not follow back.
    const auto other = signIn("15800000003");
    // Nobody following must come back as an empty array; a null or absent list would not equal
    // json::array().
    EXPECT_EQ(post("attentionlist.do", {{"token", other}})["data"]["friendIds"], json::array());
    EXPECT_EQ(post("attention.do", {{"token", other}})["data"]["atten"][0]["user"][0]["_id"], 1);
}

TEST_F(StandinFollows, bothListsRefuseAMissingOrUnknownToken) {
    for (const char* path : {"attention.do", "attentionlist.do"}) {
        for (const char* token : {"", "not-a-session"}) {
            SCOPED_TRACE(std::string(path) + " with \"" + token + "\"");
            const auto reply = post(path, {{"token", token}});
            EXPECT_EQ(reply["errorCode"], 9);
            EXPECT_EQ(reply["errormsg"], "token错误");
            // "data" may be absent or null. The contains check comes first so that a missing key
            // is never looked up on the const reply.
            EXPECT_FALSE(reply.contains("data") && !reply["data"].is_null());
        }
    }
}

class StandinFollowsState : public platform::test::Fixture {
protected:
    static json users() {
        return json::array({{{"_id", 1}, {"phone", 13800000001}, {"nickname", "小柚"}},
                            {{"_id", 2}, {"phone", 13800000002}, {"nickname", "阿杰"}}});
    }
    // Only 1 -> 2 can survive from this seed: 1 -> 1 is a self-follow, and 99 has no account in
    // users(), neither as the one followed nor as the follower.
    static json pages() {
        return json::parse(R"([{"userId": 1, "follows": [2, 1, 99]}, {"userId": 99, "follows": [1]}])");
    }
    std::unique_ptr<StandinState> open() { return StandinState::open({.dataDir = home() / "data"}, users(), pages()); }
};

TEST_F(StandinFollowsState, aStateWithoutFollowRelationsGainsTheSeededOnesOnceAmongItsOwnAccounts) {
    {
        auto state = open();
        EXPECT_EQ(state->followedBy(1), (std::vector<std::int64_t>{2})) << "oneself and nobody are left out";
        EXPECT_EQ(state->followersOf(2), (std::vector<std::int64_t>{1}));
        // Empty only if both 1 -> 1 and 99 -> 1 were dropped.
        EXPECT_TRUE(state->followersOf(1).empty());
    }
    {
        // A state made before the service kept follow relations.
        auto opening = platform::Database::open(home() / "data" / "standin.db", platform::Database::Mode::openExisting);
        ASSERT_TRUE(opening.database) << opening.error->message;
        ASSERT_FALSE(opening.database->executeScript("DROP TABLE follows;"));
    }
    // The accounts are still stored and just the table is gone, so this open has to create it
    // again and seed it from the pages.
    auto state = open();
    EXPECT_EQ(state->followedBy(1), (std::vector<std::int64_t>{2}));
    // Closes the state first, so the next open reads what was stored on disk and two states never
    // share the file.
    state.reset();
    // The whole vector is compared, so a second seeding that stored the pair again would show as
    // {2, 2} and fail.
    EXPECT_EQ(open()->followedBy(1), (std::vector<std::int64_t>{2})) << "opened again, the relations are not added twice";
}

TEST_F(StandinFollowsState, followsThatAreNoListOfWholeNumbersStopTheStart) {
    // In turn: a string in place of a list, a fraction in a list, and a digit string in a list.
    const char* cases[] = {R"("2")", R"([2.5])", R"(["2"])"};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i]);
        const auto seed = json::parse(std::string(R"([{"userId": 1, "follows": )") + cases[i] + "}]");
        // Each case gets its own directory, data0 to data2, so nothing left by one refused start
        // can affect the next.
        EXPECT_THROW(StandinState::open({.dataDir = home() / ("data" + std::to_string(i))}, users(), seed),
                     std::runtime_error);
    }
}

}  // namespace
}  // namespace muyou::standin
