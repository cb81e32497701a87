// People's pages in the stand-in: rent-out offers, photos and friendships kept in its state, and
// the paths that answer them ("letoneself/getRentoutUserInfo", "friendlist/friendList",
// "user/queryUserInfoByUser", "friendlist/friendXX", "friendlist/findfriendListcount").

#include <httplib.h>

#include <atomic>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Database.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"
#include "standin/StandinState.h"

namespace muyou::standin {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The accounts the state is opened with. Phones are JSON numbers here, and the ids 1 to 3 are the
// ones the seeded pages may refer to.
json pagesUsers() {
    return json::array({{{"_id", 1}, {"phone", 13800000001}, {"nickname", "小柚"}},
                        {{"_id", 2}, {"phone", 13800000002}, {"nickname", "阿杰"}},
                        {{"_id", 3}, {"phone", 13800000003}, {"nickname", "晴天"}}});
}

// Holds entries that must be dropped as well as ones to keep: user 3 lists themselves and the
// unknown 99 as friends, and 99 has a page without an account. User 2 has no page, so their
// friendships can come only from the others' lists.
json pagesSeed() {
    return json::parse(R"([
        {"userId": 1, "offers": [{"price": 6050, "starttime": 540, "endtime": 1305, "rentalrange": "3,5",
                                  "skill": "拍照", "createTime": 1000},
                                 {"price": 100, "createTime": 500}],
         "photos": ["photos/a.jpg", "http://elsewhere/b.jpg"], "friends": [2]},
        {"userId": 3, "friends": [2, 3, 99]},
        {"userId": 99, "offers": [{"price": 1}], "photos": ["photos/nobody.jpg"]}
    ])");
}

// Exercises StandinState directly, without a service or HTTP. Opening twice within one test uses
// the same data directory, so the second state finds what the first one stored.
class StandinPagesState : public platform::test::Fixture {
protected:
    // Users are the same each time and the pages can be replaced: an empty array gives accounts
    // without offers, photos or friends.
    std::unique_ptr<StandinState> open(const json& pages = pagesSeed()) {
        return StandinState::open({.dataDir = home() / "data"}, pagesUsers(), pages);
    }
};

// Follows offers through saving, ordering, deleting and reopening, with no seeded offers to
// disturb the counts.
TEST_F(StandinPagesState, offersAreKeptNewestFirstEachWithItsIdOwnerAndTimeAndSurviveARestart) {
    auto state = open(json::array());
    EXPECT_TRUE(state->offersOf(1).empty());
    EXPECT_FALSE(state->latestOffer(1).has_value());

    // A text that would end the statement, were it pasted into the SQL, is kept as it is.
    const json first = {{"price", "6050"}, {"ask", "'); DROP TABLE offers; --"}, {"skill", "唱歌,跑步"}};
    const json second = {{"price", "8000"}, {"starttime", "540"}, {"endtime", "1305"}};
    const auto firstId = state->saveOffer(1, first, 1000);
    const auto secondId = state->saveOffer(1, second, 2000);
    // Shares the time 2000 with the second offer, so the order between them has to come from the
    // order of saving.
    const auto sameTime = state->saveOffer(1, {{"price", "1"}}, 2000);
    // Belongs to user 2: it must not show up in user 1's list although it has the latest time, and
    // it serves below as an offer that user 1 may not delete.
    const auto othersId = state->saveOffer(2, {{"price", "5"}}, 3000);
    ASSERT_GT(firstId, 0);
    EXPECT_NE(firstId, secondId);

    auto offers = state->offersOf(1);
    ASSERT_EQ(offers.size(), 3u);
    EXPECT_EQ(offers[0]["_id"], sameTime) << "of one time, the later saved first";
    EXPECT_EQ(offers[1]["_id"], secondId);
    EXPECT_EQ(offers[2]["_id"], firstId);
    EXPECT_EQ(offers[2]["ask"], "'); DROP TABLE offers; --");
    EXPECT_EQ(offers[2]["skill"], "唱歌,跑步");
    // Values keep the type they were saved with: a text stays a text, while the seed's numeric
    // price stays a number. The state adds "_id", "userId" and "createTime" around them.
    EXPECT_EQ(offers[2]["price"], "6050") << "the fields as sent";
    EXPECT_EQ(offers[2]["userId"], 1);
    EXPECT_EQ(offers[2]["createTime"], 1000);
    EXPECT_EQ(state->latestOffer(1)->at("_id"), sameTime);

    // A user deletes only offers of their own.
    EXPECT_FALSE(state->deleteOffer(1, othersId));
    EXPECT_FALSE(state->deleteOffer(2, firstId));
    EXPECT_FALSE(state->deleteOffer(1, 424242));
    EXPECT_TRUE(state->deleteOffer(1, sameTime));
    EXPECT_FALSE(state->deleteOffer(1, sameTime)) << "gone already";
    // Once the newest is gone, the latest offer falls back to the next in order, the one saved at
    // 2000 before it.
    EXPECT_EQ(state->latestOffer(1)->at("_id"), secondId);

    // Closes the state before opening it again. A plain assignment would open the new state while
    // the old one still held the file.
    state.reset();
    state = open(json::array());
    offers = state->offersOf(1);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0]["_id"], secondId);
    EXPECT_EQ(offers[0]["endtime"], "1305");
    EXPECT_EQ(state->offersOf(2).size(), 1u);
}

TEST_F(StandinPagesState, theSeedGivesOffersPhotosAndFriendshipsBothWaysToSeededAccountsOnly) {
    auto state = open();
    const auto offers = state->offersOf(1);
    ASSERT_EQ(offers.size(), 2u);
    EXPECT_EQ(offers[0]["price"], 6050);
    EXPECT_EQ(offers[0]["rentalrange"], "3,5");
    EXPECT_EQ(offers[0]["createTime"], 1000);
    // Photo names are kept in order and exactly as given, relative or absolute; the state does not
    // turn them into addresses.
    EXPECT_EQ(state->photosOf(1), (std::vector<std::string>{"photos/a.jpg", "http://elsewhere/b.jpg"}));
    EXPECT_TRUE(state->photosOf(2).empty());

    EXPECT_EQ(state->friendsOf(1), (std::vector<std::int64_t>{2}));
    // User 2 has no page of their own: 1 and 3 each listed 2, and each listing gives 2 a friend in
    // return.
    EXPECT_EQ(state->friendsOf(2), (std::vector<std::int64_t>{1, 3})) << "kept in both directions";
    EXPECT_EQ(state->friendsOf(3), (std::vector<std::int64_t>{2})) << "no friendship with oneself or nobody";
    // A page for an unknown account is passed over and does not stop the start, unlike the
    // malformed pages tested next.
    EXPECT_TRUE(state->offersOf(99).empty());
    EXPECT_TRUE(state->photosOf(99).empty());

    // A reopened state is not seeded again.
    state.reset();
    // The same seed is passed again. Had it been applied a second time, user 1 would have four
    // offers instead of two.
    state = open();
    EXPECT_EQ(state->offersOf(1).size(), 2u);
    EXPECT_EQ(state->friendsOf(2).size(), 2u);
}

// Each row breaks one rule of the seed's shape, and opening has to throw rather than start with
// part of the pages.
TEST_F(StandinPagesState, aMalformedSeedStopsTheStart) {
    struct Row {
        const char* what;
        const char* pages;
    };
    const Row rows[] = {
        {"pages that are not a list", R"({"userId": 1})"},
        {"a page without its user", R"([{"photos": []}])"},
        {"a user id that is a text", R"([{"userId": "1"}])"},
        {"an offer that is not an object", R"([{"userId": 1, "offers": ["6050"]}])"},
        {"six photos", R"([{"userId": 1, "photos": ["1", "2", "3", "4", "5", "6"]}])"},
        {"a photo that is no text", R"([{"userId": 1, "photos": [7]}])"},
        {"a friend that is no number", R"([{"userId": 1, "friends": ["2"]}])"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Every row starts without a data directory, because a state that is already seeded is not
        // seeded again and could pass without applying the bad pages.
        fs::remove_all(home() / "data");
        // The exact type matters: the JSON library's own exceptions do not derive from
        // std::runtime_error, so a row with broken JSON text would fail here instead of passing as
        // a refused seed.
        EXPECT_THROW(open(json::parse(row.pages)), std::runtime_error);
    }
    fs::remove_all(home() / "data");
    // Five photos are the most a page may have: five open normally, the six in the table above do
    // not.
    EXPECT_NO_THROW(open(json::parse(R"([{"userId": 1, "photos": ["1", "2", "3", "4", "5"]}])")));
}

// Builds an older file by taking a current one apart: the three page tables are dropped and the
// version is set back to 2, so the next open has to bring it up to date.
TEST_F(StandinPagesState, aStateOfTheSecondVersionKeepsItsAccountsAndGainsTheSeededPages) {
    {
        // The block closes this state before the file is opened directly below. The offer saved
        // for user 2 is not in the seed, which makes it a marker for whether the old tables are
        // really gone.
        auto state = open();
        ASSERT_GT(state->saveOffer(2, {{"price", "1"}}, 1), 0);
    }
    {
        auto opening = platform::Database::open(home() / "data" / "standin.db", platform::Database::Mode::openExisting);
        ASSERT_TRUE(opening.database) << opening.error->message;
        // executeScript() gives back something that tests true on failure, so false is the good
        // result here.
        ASSERT_FALSE(opening.database->executeScript(
            "DROP TABLE offers; DROP TABLE photos; DROP TABLE friendships; PRAGMA user_version = 2;"));
    }
    auto state = open();
    // The accounts come through the upgrade unharmed. The pages are seeded although the file is
    // not new, since their tables were missing.
    EXPECT_EQ(state->accounts(platform::WallTime{}).size(), 3u);
    EXPECT_EQ(state->offersOf(1).size(), 2u);
    EXPECT_TRUE(state->offersOf(2).empty()) << "what the old file never held stays away";
    EXPECT_EQ(state->friendsOf(2).size(), 2u);
}

// --- Over HTTP, against the project's seed ---

class PagesClock {
public:
    // The service calls this from its own threads while a test advances the clock. The start never
    // changes after construction, so only the offset needs to be atomic.
    platform::WallTime now() const { return start_ + std::chrono::seconds(seconds_.load()); }
    void advance(int seconds) { seconds_ += seconds; }

private:
    platform::WallTime start_{std::chrono::seconds(1'800'000'000)};
    std::atomic<int> seconds_{0};
};

// Runs a whole service per test and reads its pages over HTTP. The options name no pages, so the
// expected names, friends and offers below are those of the project's seed.
class StandinPagesService : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        StandinOptions options;
        options.clock = [this] { return clock_.now(); };
        options.smsCode = "246810";
        // Short on purpose, unlike in the orders test: moving the clock on by 3600 seconds has to
        // end a session.
        options.sessionLifetime = platform::Duration(3600);
        service_ = std::make_unique<StandinService>(options);
        service_->start();
    }
    void TearDown() override {
        // Stops the use of clock_ and of the base fixture's surroundings before those are taken
        // down.
        service_.reset();
        Fixture::TearDown();
    }

    // Sends the fields as a form. A body that is not JSON throws, which GoogleTest reports as a
    // failure of the test.
    json post(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", service_->port());
        const auto result = client.Post(("/muyou/" + path).c_str(), fields);
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        return json::parse(result->body);
    }

    // Gives the seeded phone a password through the reset and signs in; answers the token.
    std::string signInSeeded(const std::string& phone) {
        // "isSingn" is "0" because the account exists already; the sign-up further down sends "1".
        // The code has to be requested, then used for the reset, and only then can the new
        // password sign in.
        EXPECT_EQ(post("user/getphonecode", {{"token", ""}, {"phone", phone}, {"isSingn", "0"}})["errorCode"], 0);
        EXPECT_EQ(post("user/findPwd", {{"token", ""}, {"phone", phone}, {"phoneCode", "246810"}, {"pwd", "secret1"}})["errorCode"], 0);
        const auto reply = post("user/login", {{"token", ""}, {"phone", phone}, {"pwd", "secret1"}});
        // Gives an empty string when the reply's data has no token, and an empty token is refused
        // with 9 by the calls that follow.
        return reply["data"].value("token", std::string());
    }

    // The seed names photos relatively and the service answers with full addresses. The port is
    // read from the running service, so the expected text fits whichever one it has.
    std::string photoUrl(const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(service_->port()) + "/standin/" + name;
    }

    PagesClock clock_;
    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinPagesService, aPersonsPageHasTheirPhotosRecordAndLatestOfferWithNumbers) {
    const auto token = signInSeeded("13800000001");
    const auto reply = post("letoneself/getRentoutUserInfo", {{"token", token}, {"rentoutid", "6"}});
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    const auto& data = reply["data"];
    // User 6 has the full five photos, the most a page can hold.
    ASSERT_EQ(data["photos"].size(), 5u);
    EXPECT_EQ(data["photos"][0], photoUrl("photos/user6.jpg"));
    const auto& user = data["userinfo"];
    EXPECT_EQ(user["_id"], 6);
    EXPECT_EQ(user["nickname"], "小满");
    // The head photo is the same file as the first of the page's photos, as a full address too.
    EXPECT_EQ(user["headPhotoUrl"], photoUrl("photos/user6.jpg"));
    EXPECT_EQ(user["friendCount"], 0);
    EXPECT_TRUE(user.contains("personChatId"));
    EXPECT_FALSE(user.contains("chatpwd")) << "another user never learns the IM password";
    const auto& offer = data["rentinfo"];
    EXPECT_EQ(offer["userId"], 6);
    EXPECT_EQ(offer["price"], 6050) << "the latest of the person's two offers";
    EXPECT_EQ(offer["starttime"], 540);
    // The offer's numbers are compared as JSON numbers; the page would fail here if it gave them
    // as texts.
    EXPECT_EQ(offer["endtime"], 1305);
    EXPECT_EQ(offer["rentalrange"], "101,202");
    EXPECT_EQ(offer["skill"], "陪跑");

    // A person without an offer (one who signed up and has published none) still says whose page
    // it is.
    ASSERT_EQ(post("user/getphonecode", {{"phone", "13912345670"}, {"isSingn", "1"}})["errorCode"], 0);
    ASSERT_EQ(post("user/signup", {{"phone", "13912345670"}, {"pwd", "secret1"}, {"phoneCode", "246810"}})["errorCode"], 0);
    const auto newcomer = service_->account("13912345670")->id;
    const auto bare = post("letoneself/getRentoutUserInfo", {{"token", token}, {"rentoutid", std::to_string(newcomer)}});
    ASSERT_EQ(bare["errorCode"], 0);
    // Compared as a whole object: "rentinfo" holds the owner's id and no empty or zero fields in
    // place of an offer. The photos are an empty list, not null.
    EXPECT_EQ(bare["data"]["rentinfo"], (json{{"userId", newcomer}}));
    EXPECT_EQ(bare["data"]["photos"], json::array());
}

TEST_F(StandinPagesService, friendsAndRecordsAnswerTheSessionsUserAndRefuseWhatTheyCannotAnswer) {
    const auto token = signInSeeded("13800000001");
    // No user id is sent. Whose friends are listed follows from the token alone, and they come in
    // rising order of id.
    const auto friends = post("friendlist/friendList", {{"token", token}});
    ASSERT_EQ(friends["errorCode"], 0);
    ASSERT_EQ(friends["data"].size(), 2u);
    EXPECT_EQ(friends["data"][0]["_id"], 2);
    EXPECT_EQ(friends["data"][1]["_id"], 7);
    EXPECT_EQ(friends["data"][1]["nickname"], "阿宁");
    EXPECT_EQ(friends["data"][1]["personChatId"], "muyou7");

    const auto person = post("user/queryUserInfoByUser", {{"token", token}, {"personId", "1"}});
    ASSERT_EQ(person["errorCode"], 0);
    EXPECT_EQ(person["data"]["user"]["nickname"], "小柚");
    // The count agrees with the two friends listed above.
    EXPECT_EQ(person["data"]["user"]["friendCount"], 2);
    EXPECT_EQ(person["data"]["photos"].size(), 2u);

    struct Row {
        const char* what;
        const char* path;
        httplib::Params fields;
        int code;
        const char* message;
    };
    // Code 9 is a missing or unknown token, 15 a person who cannot be found and 1 a parameter that
    // was not sent. "6 OR 1=1" has to get 15: reading just its leading 6 would answer with an
    // existing person's record.
    const Row rows[] = {
        {"no token", "friendlist/friendList", {{"token", ""}}, 9, "token错误"},
        {"a token never issued", "letoneself/getRentoutUserInfo", {{"token", "abc"}, {"rentoutid", "6"}}, 9, "token错误"},
        {"nobody of that id", "letoneself/getRentoutUserInfo", {{"token", token}, {"rentoutid", "4242"}}, 15, "用户不存在"},
        {"an id that is no number", "user/queryUserInfoByUser", {{"token", token}, {"personId", "6 OR 1=1"}}, 15, "用户不存在"},
        {"no person asked about", "user/queryUserInfoByUser", {{"token", token}}, 1, "缺少参数"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto reply = post(row.path, row.fields);
        EXPECT_EQ(reply["errorCode"], row.code);
        EXPECT_EQ(reply["errormsg"], row.message);
    }

    // An expired session is refused on every path of the pages.
    clock_.advance(3600);
    for (const auto& [path, fields] : std::vector<std::pair<std::string, httplib::Params>>{
             {"letoneself/getRentoutUserInfo", {{"token", token}, {"rentoutid", "6"}}},
             {"friendlist/friendList", {{"token", token}}},
             {"user/queryUserInfoByUser", {{"token", token}, {"personId", "6"}}}}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(post(path, fields)["errormsg"], "token错误");
    }
}

TEST_F(StandinPagesService, aPersonsBalanceAndPayPasswordStateGoToThatPersonAlone) {
    const auto own = signInSeeded("13800000001");
    const auto other = signInSeeded("13900000006");
    // Both records hold a wallet: the caller's own and the other person's.
    ASSERT_EQ(post("setPayPwd.do", {{"token", other}, {"payPwd", "123456"}})["errorCode"], 0);
    struct Row {
        const char* what;
        const char* path;
        httplib::Params fields;
        const char* record;  // where the reply holds the person's record
        bool ownRecord;
    };
    // The same two paths are asked about oneself and about someone else. The last row reads user 6
    // with their own token, showing that the fields withheld from user 1 do exist.
    const Row rows[] = {
        {"another's page", "letoneself/getRentoutUserInfo", {{"token", own}, {"rentoutid", "6"}}, "userinfo", false},
        {"another's record", "user/queryUserInfoByUser", {{"token", own}, {"personId", "6"}}, "user", false},
        {"one's own page", "letoneself/getRentoutUserInfo", {{"token", own}, {"rentoutid", "1"}}, "userinfo", true},
        {"one's own record", "user/queryUserInfoByUser", {{"token", own}, {"personId", "1"}}, "user", true},
        {"the other's own record", "user/queryUserInfoByUser", {{"token", other}, {"personId", "6"}}, "user", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto reply = post(row.path, row.fields);
        ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
        const auto& record = reply["data"][row.record];
        EXPECT_TRUE(record.contains("nickname"));
        EXPECT_EQ(record.contains("balance"), row.ownRecord);
        // The presence of the key tells whose record it is. User 1 has set no pay password and
        // still gets the key, so whether one is set lies in its value, which is 1 for user 6
        // below.
        EXPECT_EQ(record.contains("containspaypwd"), row.ownRecord);
    }
    EXPECT_EQ(post("user/queryUserInfoByUser", {{"token", other}, {"personId", "6"}})["data"]["user"]["containspaypwd"], 1);
}

TEST_F(StandinPagesService, deletingAFriendEndsTheFriendshipBothWays) {
    const auto token = signInSeeded("13800000001");
    const auto deleted = post("friendlist/delFriendSInOut", {{"token", token}, {"friendId", "7"}});
    EXPECT_EQ(deleted["errorCode"], 0);
    const auto friends = post("friendlist/friendList", {{"token", token}});
    ASSERT_EQ(friends["data"].size(), 1u);
    EXPECT_EQ(friends["data"][0]["_id"], 2);
    // Read from the other side with user 1's token, since the count is part of what anyone signed
    // in may see.
    EXPECT_EQ(post("user/queryUserInfoByUser", {{"token", token}, {"personId", "7"}})["data"]["user"]["friendCount"], 0)
        << "7, whose one friend was 1, lost that friend as well";
    EXPECT_EQ(post("friendlist/delFriendSInOut", {{"token", token}, {"friendId", "7"}})["errorCode"], 0)
        << "a friend deleted again: no change, no error";

    struct Row {
        const char* what;
        httplib::Params fields;
        int code;
        const char* message;
    };
    // The third row starts with the id of the one friend left. Taking "2 OR 1=1" for 2 would
    // delete that friendship, and the list read after the loop would come back empty.
    const Row rows[] = {
        {"a token never issued", {{"token", "abc"}, {"friendId", "2"}}, 9, "token错误"},
        {"nobody of that id", {{"token", token}, {"friendId", "4242"}}, 15, "用户不存在"},
        {"an id that is no number", {{"token", token}, {"friendId", "2 OR 1=1"}}, 15, "用户不存在"},
        {"no friend named", {{"token", token}}, 1, "缺少参数"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto reply = post("friendlist/delFriendSInOut", row.fields);
        EXPECT_EQ(reply["errorCode"], row.code);
        EXPECT_EQ(reply["errormsg"], row.message);
    }
    EXPECT_EQ(post("friendlist/friendList", {{"token", token}})["data"].size(), 1u);
}

// The look-up works on IM ids such as "muyou7", sent as one comma-separated text, and answers with
// the matching accounts.
TEST_F(StandinPagesService, thePeerLookUpAnswersTheListedImIdsInTheirOrderAndTheActivityCountMoves) {
    const auto token = signInSeeded("13800000001");
    struct Case {
        const char* sent;
        std::vector<std::int64_t> ids;
    };
    // The answer follows the order sent, not the order of ids. In the second row "nobody" is
    // skipped and the repeated "muyou2" counts once, at its first place. "1" is an account id, not
    // an IM id, so it finds no one, and an empty text is no error.
    const Case cases[] = {
        {"muyou7,muyou2", {7, 2}},
        {"muyou2,nobody,muyou7,muyou2", {2, 7}},
        {"1", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sent);
        const auto reply = post("friendlist/friendXX", {{"token", token}, {"personChatId", c.sent}});
        ASSERT_EQ(reply["errorCode"], 0);
        std::vector<std::int64_t> ids;
        // Checked on the empty rows too: finding no one still gives a list, not null or a missing
        // key.
        ASSERT_TRUE(reply["data"]["users"].is_array()) << "the peers come under \"users\"";
        for (const auto& entry : reply["data"]["users"]) ids.push_back(entry["_id"].get<std::int64_t>());
        EXPECT_EQ(ids, c.ids);
    }
    const auto one = post("friendlist/friendXX", {{"token", token}, {"personChatId", "muyou7"}})["data"]["users"][0];
    EXPECT_EQ(one["nickname"], "阿宁");
    EXPECT_EQ(one["personChatId"], "muyou7");
    // Compares the end alone, which leaves the host and port out of it.
    EXPECT_TRUE(one["headPhotoUrl"].get<std::string>().ends_with("/standin/photos/user7.jpg"));
    EXPECT_FALSE(one.contains("chatpwd"));
    EXPECT_EQ(post("friendlist/friendXX", {{"token", "abc"}, {"personChatId", "muyou7"}})["errormsg"], "token错误");

    EXPECT_EQ(post("friendlist/findfriendListcount", {{"token", token}})["data"]["count"], 0);
    // Set on the service object, not over HTTP. The next request shows the new number at once,
    // with no restart or new sign-in.
    service_->setFriendActivityCount(5);
    EXPECT_EQ(post("friendlist/findfriendListcount", {{"token", token}})["data"]["count"], 5);
    EXPECT_EQ(post("friendlist/findfriendListcount", {{"token", "abc"}})["errormsg"], "token错误");
}

}  // namespace
}  // namespace muyou::standin
