// The stand-in's log of requests: one line per request with its method, path, status, outcome
// and time, and never what travels in a query or a body (tokens, passwords, codes).

#include <httplib.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

// The secrets the requests below carry; none may reach the log.
constexpr const char* kPassword = "pw-Secret-77";
constexpr const char* kToken = "tok-Secret-88";
constexpr const char* kAccessToken = "wx-Secret-99";
constexpr const char* kSmsCode = "135790";

class StandinRequestLogTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        StandinOptions options;
        options.smsCode = kSmsCode;
        options.maxBodyBytes = 4096;
        service_ = std::make_unique<StandinService>(std::move(options));
        service_->start();
    }
    void TearDown() override {
        service_.reset();
        Fixture::TearDown();
    }

    // The lines that are request lines ("standin: METHOD PATH -> STATUS...").
    static std::vector<std::string> requestLines(const platform::LogCapture& log) {
        static const std::regex shape(R"(^standin: [A-Z]+ .+ -> \d{3}.*)");
        std::vector<std::string> found;
        for (const auto& line : log.lines()) {
            if (std::regex_match(line, shape)) found.push_back(line);
        }
        return found;
    }

    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinRequestLogTest, eachRequestIsOneLineWithoutItsQueryOrBody) {
    struct Case {
        const char* what;
        std::function<httplib::Result(httplib::Client&)> send;
        const char* line;  // a regular expression of the whole line
    };
    const std::string bigBody(8192, 'x');
    const std::vector<Case> cases{
        {"a sign-in's form carries the password",
         [](httplib::Client& c) {
             return c.Post("/muyou/user/login", httplib::Params{{"phone", "13800000001"}, {"pwd", kPassword}});
         },
         R"(standin: POST /muyou/user/login -> 200, errorCode \d+ \(\d+ ms\))"},
        {"a password reset carries the SMS code and the new password",
         [](httplib::Client& c) {
             return c.Post("/muyou/user/findPwd",
                           httplib::Params{{"phone", "13800000001"}, {"phoneCode", kSmsCode}, {"pwd", kPassword}});
         },
         R"(standin: POST /muyou/user/findPwd -> 200, errorCode \d+ \(\d+ ms\))"},
        {"a report's query carries the session token",
         [](httplib::Client& c) {
             return c.Get((std::string("/muyou/complain/findcomplainsave?beComplainUser=2&token=") + kToken).c_str());
         },
         R"(standin: GET /muyou/complain/findcomplainsave -> 200, errorCode 9 \(\d+ ms\))"},
        {"an open platform's query carries the access token",
         [](httplib::Client& c) {
             return c.Get((std::string("/wechat/sns/userinfo?openid=someone&access_token=") + kAccessToken).c_str());
         },
         R"(standin: GET /wechat/sns/userinfo -> 200, error \d+ \(\d+ ms\))"},
        {"a body over the limit is refused before it is read",
         [&bigBody](httplib::Client& c) {
             return c.Post("/muyou/user/login", bigBody + "&pwd=" + kPassword, "application/x-www-form-urlencoded");
         },
         R"(standin: POST /muyou/user/login -> 413 \(\d+ ms\))"},
        {"a thumbnail of a seeded photo",
         [](httplib::Client& c) { return c.Get("/standin/photos/user2.jpg@!p160x"); },
         R"(standin: GET /standin/photos/user2\.jpg@!p160x -> 200 \(\d+ ms\))"},
        {"control characters in a path cannot forge a line",
         [](httplib::Client& c) { return c.Get("/standin/photos/a%0Astandin:%20forged%1B[2J"); },
         R"(standin: GET /standin/photos/a\?standin: forged\?\[2J -> 404 \(\d+ ms\))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::LogCapture log;
        httplib::Client client("127.0.0.1", service_->port());
        ASSERT_TRUE(c.send(client));
        const auto lines = requestLines(log);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.lines());
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(c.line))) << lines[0];
        for (const auto& line : log.lines()) {
            for (const char* secret : {kPassword, kToken, kAccessToken, kSmsCode}) {
                EXPECT_EQ(line.find(secret), std::string::npos) << line;
            }
        }
    }
}

// The SMS code is the one secret the log shows, on the line that stands for the message sent.
TEST_F(StandinRequestLogTest, theSmsCodeIsPrintedAsItIsSentAndTheRequestLineLeavesItOut) {
    platform::LogCapture log;
    httplib::Client client("127.0.0.1", service_->port());
    ASSERT_TRUE(client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", "13912345678"}, {"isSingn", "1"}}));
    EXPECT_EQ(log.lines().size(), 2u) << ::testing::PrintToString(log.lines());
    EXPECT_TRUE(log.contains(std::string("standin: SMS code ") + kSmsCode + " sent to 13912345678"));
    const auto lines = requestLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find(kSmsCode), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace muyou::standin
