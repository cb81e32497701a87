// The stand-in's skill and demand posts over HTTP: a post is kept as sent under the session's
// account, open, each field in its own column, and refused without a session or a kind.

#include <gtest/gtest.h>

#include "StandinHttpFixture.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

using StandinPosts = StandinHttpFixture;

// Sends the form over HTTP, then reads the post back from the service object by the id in the
// reply, so the checks see what was stored and not an echo of the request.
TEST_F(StandinPosts, aPostIsKeptAsSentUnderTheSessionsAccountAndOpen) {
    const auto token = signIn("13800000002");
    ASSERT_FALSE(token.empty());
    const auto reply = post("updateRentInfo2.do", {{"token", token},
                                                   {"struts", "1"},
                                                   {"rentalrange", "唱歌,跳舞"},
                                                   {"obtype", "101"},
                                                   {"price", ""},
                                                   {"address", "上海 ' OR 1=1 --"},
                                                   {"gender", "2"},
                                                   {"age", "25"},
                                                   {"datetime", "周五 周一"},
                                                   {"timequantum", "09:00~18:30"},
                                                   {"phone", "13800000002"},
                                                   {"wechat", "wx"},
                                                   {"ask", "陪练"}});
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    const auto id = reply["data"]["_id"].get<std::int64_t>();
    const auto kept = service->postOfForm(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ((*kept)["userId"], service->account("13800000002")->id);
    EXPECT_EQ((*kept)["struts"], 1);
    EXPECT_EQ((*kept)["type"], 1);
    // The exact match needs a clock that stands still during the test; the value is 1,800,000,000
    // seconds counted in milliseconds.
    EXPECT_EQ((*kept)["createTime"], 1'800'000'000'000LL);
    // A field sent empty is kept as empty text, unlike "validity" below, which was not sent and so
    // is absent.
    EXPECT_EQ((*kept)["price"], "");
    // The quote has to come back unchanged: spliced into an SQL statement, it would end the
    // literal early.
    EXPECT_EQ((*kept)["address"], "上海 ' OR 1=1 --");
    // The days keep the order they were sent in, Friday before Monday; nothing sorts them.
    EXPECT_EQ((*kept)["datetime"], "周五 周一");
    EXPECT_EQ((*kept)["timequantum"], "09:00~18:30");
    EXPECT_FALSE(kept->contains("validity"));  // never sent: no value
    EXPECT_FALSE(service->postOfForm(id + 1));
}

TEST_F(StandinPosts, aPostWithoutSessionOrKindIsRefused) {
    // The kind "0" is a valid one here, so the session alone causes this refusal.
    EXPECT_EQ(post("updateRentInfo2.do", {{"token", "nobody"}, {"struts", "0"}})["errormsg"], "token错误");
    const auto token = signIn("13800000002");
    // With a good session the kind is at fault: empty, a number beyond 0 and 1, or a word.
    for (const char* struts : {"", "2", "skill"}) {
        SCOPED_TRACE(struts);
        const auto reply = post("updateRentInfo2.do", {{"token", token}, {"struts", struts}});
        EXPECT_NE(reply["errorCode"], 0);
        EXPECT_TRUE(reply.contains("errormsg"));
    }
}

}  // namespace
}  // namespace muyou::standin
