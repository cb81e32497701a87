// The stand-in's post detail over HTTP: anyone reads a post, only its owner sees the orders it
// received and closes it, and a closed post takes no more orders.

#include <gtest/gtest.h>

#include "StandinHttpFixture.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// Both tests act as two signed-in accounts, an owner and a guest, and check each answer through
// the errorCode, errormsg and data of its JSON body.
class StandinPostDetail : public StandinHttpFixture {
protected:
    // The HTTP status is not looked at, only the body. With no answer at all the failure is
    // recorded here and a null JSON goes back to the caller; a body that is not JSON makes parse
    // throw, which ends the test as failed.
    json get(const std::string& path, const httplib::Params& query) {
        httplib::Client client("127.0.0.1", service->port());
        const auto result = client.Get(("/muyou/" + path).c_str(), query, httplib::Headers{});
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            return nullptr;
        }
        return json::parse(result->body);
    }
    // A post of the owner's: its id as text.
    std::string publish(const std::string& token, const char* struts) {
        const auto reply = post("updateRentInfo2.do", {{"token", token}, {"struts", struts}, {"rentalrange", "唱歌"},
                                                       {"price", "60"}, {"datetime", "周一"}, {"timequantum", "10:00~12:00"}});
        EXPECT_EQ(reply["errorCode"], 0) << reply.dump();
        // The reply carries the id as a number, while form and query values are text, so it is
        // converted once here; a test that needs the number again uses std::stoll.
        return std::to_string(reply["data"]["_id"].get<std::int64_t>());
    }
};

TEST_F(StandinPostDetail, anyoneReadsThePostAndOnlyItsOwnerSeesItsOrders) {
    const auto owner = signIn("13800000002"), guest = signIn("15800000003");
    const auto skill = publish(owner, "1");
    // Asserted, because the owner's list below is expected to hold exactly this one order.
    ASSERT_EQ(post("applyRequire.do", {{"token", guest}, {"jlendId", skill}, {"phone", "15800000003"}})["errorCode"], 0);

    const auto read = get("spellingask.do", {{"_id", skill}});
    ASSERT_EQ(read["data"]["spell"].size(), 1u) << read.dump();
    EXPECT_EQ(read["data"]["spell"][0]["rentalrange"], "唱歌");
    EXPECT_EQ(read["data"]["spell"][0]["type"], 1);
    // A well-formed id with no post, a value that starts with a digit, and plain text must all get
    // the same answer. Reading only the leading digits of the second would turn it into post 1.
    for (const char* id : {"999", "1 OR 1=1", "abc"}) {
        SCOPED_TRACE(id);
        const auto missing = get("spellingask.do", {{"_id", id}});
        EXPECT_NE(missing["errorCode"], 0) << missing.dump();
        EXPECT_EQ(missing["errormsg"], "该发布不存在");
    }

    const auto users = get("querySpellingask.do", {{"_id", skill}, {"token", owner}})["data"]["users"];
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0]["_id"], service->account("15800000003")->id);
    EXPECT_EQ(users[0]["status"], 0);
    // A valid token of someone else gets an empty list, not an error, even though the guest's own
    // order is on the post; an unknown token is an error.
    EXPECT_EQ(get("querySpellingask.do", {{"_id", skill}, {"token", guest}})["data"]["users"], json::array());
    EXPECT_EQ(get("querySpellingask.do", {{"_id", skill}, {"token", "nobody"}})["errormsg"], "token错误");

    const auto demand = publish(owner, "0");
    const auto detail = post("querydemandask.do", {{"token", owner}, {"_id", demand}});
    EXPECT_EQ(detail["data"]["demand"]["struts"], 0) << detail.dump();
    EXPECT_EQ(detail["data"]["users"], json::array());
    EXPECT_NE(post("querydemandask.do", {{"token", owner}, {"_id", "999"}})["errorCode"], 0);
}

TEST_F(StandinPostDetail, onlyTheOwnerClosesThePostWhichThenTakesNoOrders) {
    const auto owner = signIn("13800000002"), guest = signIn("15800000003");
    const auto skill = publish(owner, "1");
    const auto refused = get("letonclose.do", {{"_id", skill}, {"token", guest}});
    EXPECT_EQ(refused["errormsg"], "只能关闭自己的发布");
    // The message alone would not prove the refusal, so the stored post is read too: its type
    // stays 1 here and becomes 0 once the owner closes it.
    EXPECT_EQ(service->postOfForm(std::stoll(skill)).value()["type"], 1);
    EXPECT_EQ(get("letonclose.do", {{"_id", skill}, {"token", "nobody"}})["errormsg"], "token错误");
    EXPECT_NE(get("letonclose.do", {{"_id", "999"}, {"token", owner}})["errorCode"], 0);

    EXPECT_EQ(get("letonclose.do", {{"_id", skill}, {"token", owner}})["errorCode"], 0);
    EXPECT_EQ(service->postOfForm(std::stoll(skill)).value()["type"], 0);
    EXPECT_EQ(get("letonclose.do", {{"_id", skill}, {"token", owner}})["errorCode"], 0) << "closing twice is no error";
    EXPECT_EQ(post("applyRequire.do", {{"token", guest}, {"jlendId", skill}})["errormsg"], "该发布已关闭");
}

}  // namespace
}  // namespace muyou::standin
