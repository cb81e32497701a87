// The stand-in's feedback (a form post) and reports on users (a GET with a query): kept only from
// a signed-in session, each with its sender, refused with an envelope otherwise.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

// Signs one account up and in over real HTTP before a test, then sends feedback and report forms
// and judges them twice: by the error code of the reply and by what the service itself has kept.
// Setting up needs its order: the code is asked for first, the sign-up quotes it, and the login
// gives the token that the tests put in their fields. The service lives for one test, so both of
// its lists start empty and a test can count them.
class StandinFormsTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        StandinOptions options;
        // Fixing the code lets the sign-up below quote "246810" without reading it from anywhere.
        options.smsCode = "246810";
        service = std::make_unique<StandinService>(options);
        service->start();
        httplib::Client client("127.0.0.1", service->port());
        // These assertions see only that an answer came, not its error code. A refused sign-up
        // would show at the login, where no token could be read.
        ASSERT_TRUE(client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", kPhone}, {"isSingn", "1"}}));
        ASSERT_TRUE(client.Post("/muyou/user/signup",
                                httplib::Params{{"phone", kPhone}, {"pwd", "secret1"}, {"phoneCode", "246810"}}));
        const auto login = client.Post("/muyou/user/login", httplib::Params{{"phone", kPhone}, {"pwd", "secret1"}});
        ASSERT_TRUE(login);
        // get throws when the reply carries no token, so a test does not run on with an empty one.
        token = json::parse(login->body)["data"]["token"].get<std::string>();
    }
    void TearDown() override {
        service.reset();
        Fixture::TearDown();
    }

    // The envelope's "errorCode" of a form post or a GET with the fields in the query.
    int send(bool get, const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", service->port());
        // The same fields become the query of a GET or the body of a POST, encoded by httplib. The
        // empty Headers picks the Get overload that takes parameters.
        const auto result = get ? client.Get("/muyou/" + path, fields, httplib::Headers{})
                                : client.Post("/muyou/" + path, fields);
        if (!result) {
            ADD_FAILURE() << "no answer from " << path;
            // No case expects -1, so the caller's comparison fails as well.
            return -1;
        }
        // With exceptions off, a body that is not JSON parses to a discarded value. That is no
        // object, so it is reported below with its text instead of throwing.
        const auto reply = json::parse(result->body, nullptr, false);
        if (!reply.is_object() || !reply["errorCode"].is_number_integer()) {
            ADD_FAILURE() << "no envelope from " << path << ": " << result->body;
            return -1;
        }
        return reply["errorCode"].get<int>();
    }

    static constexpr const char* kPhone = "13912345678";
    std::unique_ptr<StandinService> service;
    std::string token;
};

TEST_F(StandinFormsTest, withoutASessionOrAFieldNothingIsKept) {
    struct Case {
        const char* name;
        bool get;
        const char* path;
        httplib::Params fields;
        int code;
    };
    // 9 answers a missing or unknown session, 1 a missing field and 404 the wrong method. The 404
    // is read from the envelope like the others, since send() does not look at the HTTP status.
    const Case cases[] = {
        {"feedback without a token", false, "feedback/findfeedbacksave", {{"title", "a"}, {"detail", "b"}}, 9},
        {"feedback with an unknown token", false, "feedback/findfeedbacksave",
         {{"token", "nobody"}, {"title", "a"}, {"detail", "b"}}, 9},
        {"feedback without its opinion", false, "feedback/findfeedbacksave", {{"token", token}, {"title", "a"}}, 1},
        {"feedback asked with a GET", true, "feedback/findfeedbacksave",
         {{"token", token}, {"title", "a"}, {"detail", "b"}}, 404},
        {"a report without a token", true, "complain/findcomplainsave", {{"beComplainUser", "2"}, {"reason", "暴力"}}, 9},
        {"a report with an unknown token", true, "complain/findcomplainsave",
         {{"token", "nobody"}, {"beComplainUser", "2"}, {"reason", "暴力"}}, 9},
        {"a report on nobody", true, "complain/findcomplainsave", {{"token", token}, {"reason", "暴力"}}, 1},
        {"a report posted as a form", false, "complain/findcomplainsave",
         {{"token", token}, {"beComplainUser", "2"}, {"reason", "暴力"}}, 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(c.get, c.path, c.fields), c.code);
    }
    // One accepted case would leave an entry here, even if its reply carried the right refusal
    // code.
    EXPECT_TRUE(service->feedbacks().empty());
    EXPECT_TRUE(service->complaints().empty());
}

TEST_F(StandinFormsTest, whatASessionSendsIsKeptWholeWithItsSender) {
    const auto id = service->account(kPhone)->id;
    // A title of blanks counts as given and is kept untrimmed. The & and = in the detail would
    // split the form if they were not encoded.
    EXPECT_EQ(send(false, "feedback/findfeedbacksave", {{"token", token}, {"title", "  "}, {"detail", "a&b=c"}}), 0);
    // In a query a bare # would end it, + could be read as a space and & would start another
    // field, so this text proves the round trip. The empty reason is accepted because the field is
    // present.
    EXPECT_EQ(send(true, "complain/findcomplainsave",
                   {{"descript", "x#y+z&w=v"}, {"beComplainUser", "2"}, {"reason", ""}, {"token", token}}),
              0);
    const auto feedbacks = service->feedbacks();
    ASSERT_EQ(feedbacks.size(), 1u);
    EXPECT_EQ(feedbacks[0].from, id);
    EXPECT_EQ(feedbacks[0].title, "  ");
    EXPECT_EQ(feedbacks[0].detail, "a&b=c");
    const auto complaints = service->complaints();
    ASSERT_EQ(complaints.size(), 1u);
    EXPECT_EQ(complaints[0].from, id);
    EXPECT_EQ(complaints[0].beComplainUser, "2");
    EXPECT_EQ(complaints[0].reason, "");
    EXPECT_EQ(complaints[0].descript, "x#y+z&w=v");
}

}  // namespace
}  // namespace muyou::standin
