// The stand-in's template feedback page: a GET answered in the older request engine's shape.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// Starts a fresh service for each test and checks over real HTTP that the feedback page answers a
// GET with `code` and `msg`, while a POST to the same path gets a 404 carrying `errorCode`.
class StandinTemplateFeedback : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        service.start();
    }

    json get(const std::string& target) {
        httplib::Client client("127.0.0.1", service.port());
        const auto result = client.Get(target.c_str());
        if (!result) {
            ADD_FAILURE() << "no answer to " << target;
            return nullptr;
        }
        // With exceptions off, a body that is not JSON becomes a discarded value, which, like the
        // null above, fails the caller's is_object() check.
        return json::parse(result->body, nullptr, false);
    }

    StandinService service;
};

TEST_F(StandinTemplateFeedback, anOpinionIsAcceptedWithCode200AndAMissingOneIsRefused) {
    struct Case {
        const char* query;
        int code;
    };
    // An empty `desc` counts as missing even when the other fields are filled in; `a%26b%3Dc`
    // carries an escaped & and =, so it is one value, a&b=c.
    const Case cases[] = {
        {"?desc=%E5%A4%AA%E6%85%A2&email=a%40b.c&type=ios&action=gen", 200},
        {"?desc=a%26b%3Dc", 200},
        {"?desc=&email=a%40b.c&type=ios&action=gen", 1},
        {"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const json reply = get(std::string("/muyou/feedback/page") + c.query);
        ASSERT_TRUE(reply.is_object());
        // The default -1 matches neither expected code, so a reply without `code` fails.
        EXPECT_EQ(reply.value("code", -1), c.code);
        EXPECT_TRUE(reply.contains("msg"));
        EXPECT_FALSE(reply.contains("errorCode"));
    }
}

TEST_F(StandinTemplateFeedback, theEnvelopeRoadDoesNotServeThePage) {
    httplib::Client client("127.0.0.1", service.port());
    const auto result = client.Post("/muyou/feedback/page", httplib::Params{{"desc", "x"}});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
    EXPECT_EQ(json::parse(result->body).value("errorCode", 0), 404);
}

}  // namespace
}  // namespace muyou::standin
