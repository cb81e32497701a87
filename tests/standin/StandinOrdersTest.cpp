// The stand-in's orders: a booking is seen by both sides; only the booked user answers a pending
// order; each side cancels as its "type" says; a finished order is hidden from the side that
// deletes it; "endtime" follows the service's clock; wrong sides, states and orders are refused
// with an envelope.

#include <httplib.h>

#include <atomic>

#include <fmt/format.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// 2026-12-14 12:00 UTC, in whole seconds; the test moves it.
constexpr std::int64_t kNoon = 1797249600;

// Each test runs against a service of its own on a local port, with three accounts signed up over
// HTTP and one offer published by `booked`. Tests talk to it through send() and read the
// envelope's errorCode with code(). Assigning `seconds` moves the service's time at once, without
// waiting.
class StandinOrdersTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        // Reservation dates and times travel as plain text without a zone. With the zone fixed at
        // UTC, "12:30" on 2026-12-14 is kNoon + 1800 on whatever machine the test runs. tzset()
        // makes the C library take up the new value, and both calls come before the service
        // exists.
        setenv("TZ", "UTC", 1);
        tzset();
        StandinOptions options;
        options.smsCode = "246810";
        // Twenty years, so that moving the clock to expire an order leaves the tokens taken below
        // valid.
        options.sessionLifetime = std::chrono::hours(24 * 365 * 20);
        // The service answers on another thread while the test waits in the client, which is why
        // `seconds` is atomic. The lambda captures the fixture, so the fixture has to outlive the
        // service.
        options.clock = [this] {
            return platform::WallTime(std::chrono::duration_cast<platform::WallTime::duration>(
                std::chrono::seconds(seconds.load())));
        };
        service = std::make_unique<StandinService>(options);
        service->start();
        booker = signUp("13912345671");
        booked = signUp("13912345672");
        other = signUp("13912345673");
        // The booked user offers time with two standard tags (by id) and one of their own.
        const auto published = send(false, "letoneself/letsave",
                                    {{"token", booked.second}, {"price", "10000"}, {"rentalrange", "201,101"},
                                     {"skill", "摄影"}, {"starttime", "540"}, {"endtime", "1260"}});
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs with an
        // empty offerId.
        ASSERT_EQ(code(published), 0);
        // dump() turns a numeric id into its bare digits, ready to be sent as a form field. The
        // tests do the same with order ids.
        offerId = published["data"]["_id"].dump();
    }
    void TearDown() override {
        // The service is destroyed before the zone is unset and the base fixture is torn down, so
        // it does no work under a changed zone.
        service.reset();
        unsetenv("TZ");
        tzset();
        Fixture::TearDown();
    }

    // Signs a new account up and in: its phone and token.
    std::pair<std::string, std::string> signUp(const std::string& phone) {
        httplib::Client client("127.0.0.1", service->port());
        EXPECT_TRUE(client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "1"}}));
        EXPECT_TRUE(client.Post("/muyou/user/signup",
                                httplib::Params{{"phone", phone}, {"pwd", "secret1"}, {"phoneCode", "246810"}}));
        // The token is taken from the login reply; signing up alone does not give the tests one.
        const auto login = client.Post("/muyou/user/login", httplib::Params{{"phone", phone}, {"pwd", "secret1"}});
        return {phone, json::parse(login->body)["data"]["token"].get<std::string>()};
    }

    // With `get` the fields go into the query string, otherwise into a form body. Both kinds
    // return the parsed envelope.
    json send(bool get, const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", service->port());
        const auto result = get ? client.Get("/muyou/" + path, fields, httplib::Headers{})
                                : client.Post("/muyou/" + path, fields);
        // An absent answer is recorded as a failure but does not throw. The null value returned
        // makes code() give -1, which matches no expected code.
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return json();
        }
        // Parsing without exceptions: a body that is not JSON becomes a discarded value, which is
        // no object, so code() gives -1 for it as well.
        return json::parse(result->body, nullptr, false);
    }
    int code(const json& reply) { return reply.is_object() ? reply.value("errorCode", -1) : -1; }

    // The booker books the user `jid` on the offer `lenId` (the booked user's) for the date and
    // time, with the tags `skill`.
    json booking(const std::string& day, const std::string& time, const std::string& jid,
                 const std::string& skill = "唱歌,跑步", const std::string& lenId = {}) {
        // An empty `lenId` stands for the fixture's offer, so this helper cannot send an empty
        // one. The phone is the booker's own, and it is what the booked user later sees in their
        // list.
        return send(false, "order/insertOrder",
                    {{"token", booker.second}, {"lenId", lenId.empty() ? offerId : lenId}, {"jid", jid},
                     {"skill", skill}, {"reservationdate", day}, {"reservationtime", time}, {"phone", booker.first},
                     {"willing", "10000"}, {"ask", "一起唱歌"}});
    }
    // Uses the default tags, both of which the fixture's offer holds, so a refusal comes from the
    // day, the time or the person.
    int book(const std::string& day, const std::string& time, const std::string& jid) {
        return code(booking(day, time, jid));
    }
    // Reads the id from the service object rather than over HTTP. An unknown phone is a recorded
    // failure and gives an empty id.
    std::string accountId(const std::string& phone) {
        for (const auto& account : service->accounts()) {
            if (account.phone == phone) return std::to_string(account.id);
        }
        ADD_FAILURE() << "no account " << phone;
        return {};
    }
    // The two sides have separate paths. The booker's list is paged and this asks for the first
    // ten rows, so a size read from it stops at 10; the booked user's list takes no paging fields.
    json list(const std::pair<std::string, std::string>& who, bool bookerSide) {
        return send(true, bookerSide ? "order/queryYueOrder" : "order/queryZuOrder",
                    bookerSide ? httplib::Params{{"token", who.second}, {"from", "0"}, {"pageSize", "10"}}
                               : httplib::Params{{"token", who.second}});
    }

    // Declared before `service`, so it is also destroyed after it and the clock has a value to
    // read for as long as the service lives.
    std::atomic<std::int64_t> seconds{kNoon};
    std::unique_ptr<StandinService> service;
    std::pair<std::string, std::string> booker, booked, other;
    std::string offerId;  // the booked user's offer
};

TEST_F(StandinOrdersTest, aBookingIsPendingOnBothSidesEachSeeingTheOtherParty) {
    ASSERT_EQ(book("2026-12-14", "18:00", accountId(booked.first)), 0);
    const auto mine = list(booker, true);
    ASSERT_EQ(code(mine), 0);
    ASSERT_EQ(mine["data"].size(), 1u);
    const auto& made = mine["data"][0];
    EXPECT_EQ(made["status"], 0);
    EXPECT_EQ(made["canceled"], 0);
    EXPECT_EQ(made["endtime"], 0);
    // "useid" is the other party from the reader's view: the booked user here, the booker in the
    // booked user's list below.
    EXPECT_EQ(made["useid"].dump(), accountId(booked.first));
    // The phone is a JSON number in this list, hence dump(). In the booked user's list it is a
    // string and is compared directly.
    EXPECT_EQ(made["phone"].dump(), booked.first);  // the booker sees the booked user's phone
    EXPECT_EQ(made["willing"], 10000);
    EXPECT_EQ(made["skill"], "唱歌,跑步");

    const auto forMe = list(booked, false);
    ASSERT_EQ(forMe["data"].size(), 1u);
    EXPECT_EQ(forMe["data"][0]["useid"].dump(), accountId(booker.first));
    EXPECT_EQ(forMe["data"][0]["phone"], booker.first);  // the phone the booker gave
    EXPECT_EQ(list(other, false)["data"].size(), 0u);
    EXPECT_EQ(list(other, true)["data"].size(), 0u);

    const auto detail = send(false, "order/queryZuOrderDetail",
                             {{"token", booked.second}, {"orderid", forMe["data"][0]["orderid"].dump()}});
    ASSERT_EQ(code(detail), 0);
    EXPECT_EQ(detail["data"]["user"]["canceled"], 0);
    EXPECT_TRUE(detail["data"]["user"].contains("orderid"));
    const auto yue = send(false, "order/queryYueOrderDetail",
                          {{"token", booker.second}, {"orderid", made["orderid"].dump()}});
    ASSERT_EQ(code(yue), 0);
    // The two detail replies differ in shape: the booked user's carries "canceled", the booker's
    // leaves it out.
    EXPECT_FALSE(yue["data"]["user"].contains("canceled"));
    // An outsider asking for the detail gets 20, the code an unknown order gets, and not the 21
    // that refuses a move from the wrong side.
    EXPECT_EQ(code(send(false, "order/queryYueOrderDetail", {{"token", other.second}, {"orderid", made["orderid"].dump()}})),
              20);
}

TEST_F(StandinOrdersTest, aBookingOfNobodyOrOneselfOrWithoutADateIsRefused) {
    EXPECT_EQ(book("2026-12-14", "18:00", accountId(booker.first)), 23);
    EXPECT_EQ(book("2026-12-14", "18:00", "999999"), 23);
    EXPECT_EQ(book("2026-12-14", "", accountId(booked.first)), 23);
    // This request also lacks a date, which alone would give 23. The 9 shows that the session is
    // checked before the fields.
    EXPECT_EQ(code(send(false, "order/insertOrder", {{"token", "nobody"}, {"lenId", "5"}, {"jid", "1"}})), 9);
}

TEST_F(StandinOrdersTest, aBookingMustBeOnThePersonsCurrentOfferAndForTagsItHolds) {
    const auto jid = accountId(booked.first);
    struct Case {
        const char* name;
        std::string jid, skill, lenId;
        int code;
        const char* message;
    };
    // The rows also fix the order of checks. The last one names an offer that is not that
    // person's, yet gets 24 for having no offer rather than 16. One unknown tag refuses the whole
    // booking even beside a held one, and tags count by name, so "201" is refused although the
    // offer was published with that id.
    const Case cases[] = {
        {"a standard tag and the person's own", jid, "跑步,摄影", offerId, 0, ""},
        {"no tag chosen", jid, "可以租", offerId, 0, ""},
        {"no skill sent", jid, "", offerId, 0, ""},
        {"a tag the offer lacks", jid, "唱歌,游泳", offerId, 25, "所选标签不在对方的出租信息中"},
        {"a tag named by its id", jid, "201", offerId, 25, "所选标签不在对方的出租信息中"},
        {"another offer's id", jid, "唱歌", "424242", 16, "出租记录不存在"},
        {"a person without an offer", accountId(other.first), "唱歌", offerId, 24, "对方暂未发布出租信息"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew for each row because accepted rows add up. Three are accepted in all, well
        // under the ten rows list() can show.
        const auto before = list(booker, true)["data"].size();
        const auto reply = booking("2026-12-14", "18:00", c.jid, c.skill, c.lenId);
        EXPECT_EQ(code(reply), c.code);
        if (c.code != 0) {
            EXPECT_EQ(reply.value("errormsg", ""), c.message);
            EXPECT_EQ(list(booker, true)["data"].size(), before);  // nothing booked
        } else {
            EXPECT_EQ(list(booker, true)["data"].size(), before + 1);
        }
    }
    // The later rows are refused, so the newest order is the one sent with an empty skill. It is
    // stored with the same text that means no tag was chosen.
    EXPECT_EQ(list(booker, true)["data"][0]["skill"], "可以租");  // the booking without tags
}

TEST_F(StandinOrdersTest, aNewerOfferReplacesTheOneThatCanBeBooked) {
    const auto jid = accountId(booked.first);
    const auto older = offerId;
    // A minute later, so the new offer is newer by its time and not just by its id.
    seconds = kNoon + 60;
    const auto published = send(false, "letoneself/letsave",
                                {{"token", booked.second}, {"price", "8000"}, {"rentalrange", "202"}, {"skill", ""}});
    ASSERT_EQ(code(published), 0);
    const auto newer = published["data"]["_id"].dump();
    // The tag is one the new offer holds, so the refusal is due to the replaced id alone. It gets
    // the same 16 as an id that never existed.
    EXPECT_EQ(code(booking("2026-12-14", "18:00", jid, "看电影", older)), 16);
    EXPECT_EQ(code(booking("2026-12-14", "18:00", jid, "唱歌", newer)), 25);  // the older offer's tag
    EXPECT_EQ(code(booking("2026-12-14", "18:00", jid, "看电影", newer)), 0);
}

TEST_F(StandinOrdersTest, movesAreRefusedOnTheWrongSideStateOrOrder) {
    ASSERT_EQ(book("2026-12-14", "18:00", accountId(booked.first)), 0);
    const auto id = list(booker, true)["data"][0]["orderid"].dump();
    // A null `who` sends a token that no login gave out.
    struct Case {
        const char* name;
        const std::pair<std::string, std::string>* who;
        const char* path;
        httplib::Params fields;
        int code;
    };
    // All rows aim at one pending order. 20 is an unknown order, 21 the wrong party, 22 the wrong
    // state and 23 a "type" naming no side. The party is checked before the state: a stranger
    // deleting the standing order gets 21, while its own booker gets 22.
    const Case cases[] = {
        {"the booker agrees", &booker, "order/updateOrderStatus", {{"status", "1"}, {"orderid", id}}, 21},
        {"a stranger agrees", &other, "order/updateOrderStatus", {{"status", "1"}, {"orderid", id}}, 21},
        {"an unknown order", &booked, "order/updateOrderStatus", {{"status", "1"}, {"orderid", "424242"}}, 20},
        {"a wrong sender", &booked, "order/updateOrderStatus",
         {{"status", "1"}, {"orderid", id}, {"sendId", "424242"}}, 21},
        {"the booked user cancels a pending order", &booked, "order/cancelOrder", {{"orderid", id}, {"type", "1"}}, 22},
        {"the booked user cancels as the booker", &booked, "order/cancelOrder", {{"orderid", id}, {"type", "2"}}, 21},
        {"a standing order is deleted", &booker, "order/delOrder", {{"type", "2"}, {"orderid", id}}, 22},
        {"a cancel of no side", &booker, "order/cancelOrder", {{"orderid", id}, {"type", "3"}}, 23},
        {"a delete of no side", &booker, "order/delOrder", {{"type", "0"}, {"orderid", id}}, 23},
        {"a stranger cancels", &other, "order/cancelOrder", {{"orderid", id}, {"type", "2"}}, 21},
        {"a stranger deletes", &other, "order/delOrder", {{"type", "1"}, {"orderid", id}}, 21},
        {"an unknown order is cancelled", &booker, "order/cancelOrder", {{"orderid", "424242"}, {"type", "2"}}, 20},
        {"an unknown order is deleted", &booked, "order/delOrder", {{"type", "1"}, {"orderid", "x"}}, 20},
        {"a cancel without a session", nullptr, "order/cancelOrder", {{"orderid", id}, {"type", "2"}}, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fields = c.fields;
        fields.emplace("token", c.who ? c.who->second : std::string("nobody"));
        const auto reply = send(true, c.path, fields);
        EXPECT_EQ(code(reply), c.code);
        EXPECT_FALSE(reply.value("errormsg", "").empty());
    }
    // No refused move left a trace: the order is still pending.
    EXPECT_EQ(list(booked, false)["data"][0]["status"], 0);
}

TEST_F(StandinOrdersTest, agreedThenCancelledThenDeletedFromEachSide) {
    ASSERT_EQ(book("2026-12-14", "18:00", accountId(booked.first)), 0);
    const auto id = list(booker, true)["data"][0]["orderid"].dump();
    // "sendId" may be given and then has to be the booker's id; a wrong one was refused with 21
    // above. The second answer below leaves it out.
    EXPECT_EQ(code(send(true, "order/updateOrderStatus",
                        {{"token", booked.second}, {"status", "1"}, {"orderid", id}, {"sendId", accountId(booker.first)}})),
              0);
    EXPECT_EQ(list(booker, true)["data"][0]["status"], 1);
    // Answered once: a second answer finds it no longer pending.
    EXPECT_EQ(code(send(true, "order/updateOrderStatus", {{"token", booked.second}, {"status", "2"}, {"orderid", id}})), 22);

    EXPECT_EQ(code(send(true, "order/cancelOrder", {{"token", booker.second}, {"orderid", id}, {"type", "2"}})), 0);
    // "canceled" keeps the "type" of the side that cancelled, so 2 means the booker.
    EXPECT_EQ(list(booked, false)["data"][0]["canceled"], 2);
    EXPECT_EQ(code(send(true, "order/cancelOrder", {{"token", booker.second}, {"orderid", id}, {"type", "2"}})), 22);

    // Cancelling finished the order, so a delete that gets 22 on a standing order now passes. It
    // hides the order from the booker's list and leaves the other side's row until that side
    // deletes it too.
    EXPECT_EQ(code(send(true, "order/delOrder", {{"token", booker.second}, {"type", "2"}, {"orderid", id}})), 0);
    EXPECT_EQ(list(booker, true)["data"].size(), 0u);
    EXPECT_EQ(list(booked, false)["data"].size(), 1u);
    EXPECT_EQ(code(send(true, "order/delOrder", {{"token", booked.second}, {"type", "1"}, {"orderid", id}})), 0);
    EXPECT_EQ(list(booked, false)["data"].size(), 0u);
}

TEST_F(StandinOrdersTest, anOrderExpiresOnceItsTimeHasPassedOnTheServiceClock) {
    ASSERT_EQ(book("2026-12-14", "12:30", accountId(booked.first)), 0);
    const auto id = list(booker, true)["data"][0]["orderid"].dump();
    EXPECT_EQ(list(booker, true)["data"][0]["endtime"], 0);
    // Exactly 12:30: the order counts as past at its own minute, not one later. Nothing but the
    // clock changed since "endtime" was 0, so the value follows from the time of the query.
    seconds = kNoon + 30 * 60;
    EXPECT_EQ(list(booker, true)["data"][0]["endtime"], 1);
    EXPECT_EQ(list(booked, false)["data"][0]["endtime"], 1);
    // An expired order can no longer be answered, and can be deleted.
    EXPECT_EQ(code(send(true, "order/updateOrderStatus", {{"token", booked.second}, {"status", "1"}, {"orderid", id}})), 22);
    // The order was never answered or cancelled; having expired is enough to let it be deleted.
    EXPECT_EQ(code(send(true, "order/delOrder", {{"token", booked.second}, {"type", "1"}, {"orderid", id}})), 0);
}

TEST_F(StandinOrdersTest, theBookersListPagesNewestFirst) {
    const auto jid = accountId(booked.first);
    // Books 00:00 to 11:00 of the next day in rising order, so the last one made, "11:00", has to
    // head the list.
    for (int i = 0; i < 12; ++i) ASSERT_EQ(book("2026-12-15", fmt::format("{:02}:00", i), jid), 0);
    const auto page = send(true, "order/queryYueOrder", {{"token", booker.second}, {"from", "0"}, {"pageSize", "10"}});
    ASSERT_EQ(page["data"].size(), 10u);
    EXPECT_EQ(page["data"][0]["reservationtime"], "11:00");
    // "from" counts rows, not pages: skipping 10 of the 12 leaves 2. The booked user's list below
    // returns all 12 at once.
    const auto next = send(true, "order/queryYueOrder", {{"token", booker.second}, {"from", "10"}, {"pageSize", "10"}});
    EXPECT_EQ(next["data"].size(), 2u);
    EXPECT_EQ(list(booked, false)["data"].size(), 12u);
}

}  // namespace
}  // namespace muyou::standin
