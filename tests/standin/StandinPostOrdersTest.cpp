// The stand-in's orders on skill and demand posts over HTTP: an order on an open post is kept
// pending and listed to the post with the orderer's public values; one without a session or on
// no post is refused and nothing is kept.

#include <gtest/gtest.h>

#include "StandinHttpFixture.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

class StandinPostOrders : public StandinHttpFixture {
protected:
    // A skill post of the seeded account 13800000002, answered with its id.
    std::int64_t skillPost() {
        const auto reply = post("updateRentInfo2.do", {{"token", signIn("13800000002")}, {"struts", "1"},
                                                       {"rentalrange", "唱歌"}, {"datetime", "周一 周三"}});
        EXPECT_EQ(reply["errorCode"], 0) << reply.dump();
        return reply["data"].value("_id", std::int64_t(0));
    }
    httplib::Params order(const std::string& token, const std::string& post) {
        return {{"token", token},       {"price", "60"},         {"datetime", "2016-05-02"}, {"timequantum", "10:00~11:00"},
                {"phone", "13800000001"}, {"rentalrange", "唱歌"}, {"validity", "7"},          {"gender", "-1"},
                {"age", "25"},          {"obtype", "3"},         {"ask", "一起唱"},          {"struts", "0"},
                {"jid", "2"},           {"jlendId", post},       {"specialDate", "2016-05-02"},
                {"specialTime", "10:00~11:00"}, {"address", "徐家汇' OR 1=1 --"}};
    }
};

TEST_F(StandinPostOrders, anOrderIsKeptPendingAndListedWithTheOrderersPublicValues) {
    const auto id = skillPost();
    const auto reply = post("applyRequire.do", order(signIn("13800000001"), std::to_string(id)));
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();

    const auto users = service->ordersOnPost(id);
    ASSERT_EQ(users.size(), 1u);
    const auto& user = users[0];
    EXPECT_EQ(user["_id"], 1);
    EXPECT_EQ(user["nickname"], "小柚");
    EXPECT_EQ(user["gender"], 0) << "the account's female (1) in the orders' coding";
    EXPECT_EQ(user["age"], 23);
    EXPECT_EQ(user["status"], 0);
    EXPECT_EQ(user["needAccept"], 0);
    EXPECT_TRUE(user["orderId"].is_number_integer());
    EXPECT_TRUE(user["friendCount"].is_number_integer());
    EXPECT_TRUE(service->ordersOnPost(id + 1).empty());
}

TEST_F(StandinPostOrders, anOrderWithoutSessionOrOnNoPostIsRefusedAndNotKept) {
    const auto id = skillPost();
    const auto token = signIn("13800000001");
    const struct {
        std::string token, post, message;
    } cases[] = {
        {"nobody", std::to_string(id), "token错误"},
        {token, std::to_string(id + 1), "该发布不存在"},
        {token, "1 OR 1=1", "该发布不存在"},
        {token, "", "缺少参数"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.post);
        const auto reply = post("applyRequire.do", order(c.token, c.post));
        EXPECT_NE(reply["errorCode"], 0);
        EXPECT_EQ(reply["errormsg"], c.message);
    }
    EXPECT_TRUE(service->ordersOnPost(id).empty());
}

}  // namespace
}  // namespace muyou::standin
