// The stand-in's log of requests: one line per request with its method, path, status, outcome
// and time, and never what travels in a query or a body (tokens, passwords, codes).

#include <fmt/format.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

// The line with its time, the digits of its closing "(N ms)", written "#".
std::string withoutTime(const std::string& line) {
    const auto open = line.rfind(" (");
    if (open == std::string::npos || !line.ends_with(" ms)")) return line;
    return line.substr(0, open) + " (# ms)";
}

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

    // The lines that are request lines ("standin: METHOD PATH -> STATUS... (N ms)").
    static std::vector<std::string> requestLines(const platform::LogCapture& log) {
        std::vector<std::string> found;
        for (const auto& line : log.lines()) {
            if (line.starts_with("standin: ") && line.find(" -> ") != std::string::npos && line.ends_with(" ms)")) {
                found.push_back(line);
            }
        }
        return found;
    }

    // Sends `request` on a connection of its own and reads the answer until the server closes it.
    std::string sendHeadersOnly(const std::string& request) const {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(service_->port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string reply;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
            char buffer[4096];
            for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
        return reply;
    }

    std::unique_ptr<StandinService> service_;
};

TEST_F(StandinRequestLogTest, eachRequestIsOneLineWithoutItsQueryOrBody) {
    struct Case {
        const char* what;
        std::function<bool(httplib::Client&)> send;  // true when answered
        const char* line;  // the whole line, its time written "#"
    };
    const std::vector<Case> cases{
        {"a sign-in's form carries the password (5: no password set for the seeded phone)",
         [](httplib::Client& c) {
             return static_cast<bool>(
                 c.Post("/muyou/user/login", httplib::Params{{"phone", "13800000001"}, {"pwd", kPassword}}));
         },
         R"(standin: POST /muyou/user/login -> 200, errorCode 5 (# ms))"},
        {"a password reset carries the SMS code and the new password (6: no code was asked for)",
         [](httplib::Client& c) {
             return static_cast<bool>(c.Post(
                 "/muyou/user/findPwd", httplib::Params{{"phone", "13800000001"}, {"phoneCode", kSmsCode}, {"pwd", kPassword}}));
         },
         R"(standin: POST /muyou/user/findPwd -> 200, errorCode 6 (# ms))"},
        {"a report's query carries the session token",
         [](httplib::Client& c) {
             return static_cast<bool>(
                 c.Get(fmt::format("/muyou/complain/findcomplainsave?beComplainUser=2&token={}", kToken)));
         },
         R"(standin: GET /muyou/complain/findcomplainsave -> 200, errorCode 9 (# ms))"},
        {"an open platform's query carries the access token",
         [](httplib::Client& c) {
             return static_cast<bool>(
                 c.Get(fmt::format("/wechat/sns/userinfo?openid=someone&access_token={}", kAccessToken)));
         },
         R"(standin: GET /wechat/sns/userinfo -> 200, error 40001 (# ms))"},
        {"a body over the limit is refused before it is read",
         [this](httplib::Client&) {
             // Only the headers go: the refusal comes before the body would be read.
             return sendHeadersOnly("POST /muyou/user/login?pwd=" + std::string(kPassword) +
                                    " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1048576\r\n\r\n")
                        .starts_with("HTTP/1.1 413");
         },
         R"(standin: POST /muyou/user/login -> 413 (# ms))"},
        {"a thumbnail of a seeded photo",
         [](httplib::Client& c) { return static_cast<bool>(c.Get("/standin/photos/user2.jpg@!p160x")); },
         R"(standin: GET /standin/photos/user2.jpg@!p160x -> 200 (# ms))"},
        {"control characters in a path cannot forge a line",
         [](httplib::Client& c) { return static_cast<bool>(c.Get("/standin/photos/a%0Astandin:%20forged%1B[2J")); },
         R"(standin: GET /standin/photos/a?standin: forged?[2J -> 404 (# ms))"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::LogCapture log;
        httplib::Client client("127.0.0.1", service_->port());
        ASSERT_TRUE(c.send(client));
        const auto lines = requestLines(log);
        ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(log.lines());
        EXPECT_EQ(withoutTime(lines[0]), c.line);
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
    EXPECT_TRUE(log.contains(fmt::format("standin: SMS code {} sent to 13912345678", kSmsCode)));
    const auto lines = requestLines(log);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find(kSmsCode), std::string::npos) << lines[0];
}

}  // namespace
}  // namespace muyou::standin
