// The stand-in's IM service on the wire: IM clients of the app's kit talking through it, in this
// process and through a separately started muyou-standin.

#include <httplib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

using namespace platform::kits;
using muyou::standin::StandinOptions;
using muyou::standin::StandinService;
namespace fs = std::filesystem;

namespace {

// What one IM client hears.
struct WireEar : IMClientDelegate {
    IMMessages received, offline, sent;
    std::vector<IMReceipt> receipts;
    std::vector<std::optional<IMError>> sendErrors;
    std::vector<IMError> reported;
    int kicked = 0;
    void didReceiveMessage(const IMMessageRef& m) override { received.push_back(m); }
    void didReceiveOfflineMessages(const IMMessages& list) override { offline.insert(offline.end(), list.begin(), list.end()); }
    void didSendMessage(const IMMessageRef& m, const std::optional<IMError>& e) override {
        sent.push_back(m);
        sendErrors.push_back(e);
    }
    void didReceiveMessageId(const std::string&, const std::string&, const IMError& e) override { reported.push_back(e); }
    void didReceiveHasReadResponse(const IMReceipt& r) override { receipts.push_back(r); }
    void didLoginFromOtherDevice() override { ++kicked; }
};

struct ImAccount {
    std::string imId, password;
};

std::string textOf(const IMMessageRef& message) {
    auto body = message ? std::dynamic_pointer_cast<IMTextMessageBody>(message->firstBody()) : nullptr;
    return body ? body->text : "<no text>";
}

IMMessageRef textTo(const std::string& to, const std::string& text) {
    return std::make_shared<IMMessage>(to, IMMessageBodies{std::make_shared<IMTextMessageBody>(IMChatText{text})});
}

// Two users' IM clients against one stand-in IM service.
class WireFixture : public platform::test::Fixture {
protected:
    struct Side {
        std::shared_ptr<IMClient> client;
        std::shared_ptr<WireEar> ear = std::make_shared<WireEar>();
        ImAccount account;
    };

    Side side(const std::string& imBase, const ImAccount& account) {
        Side s{IMClient::makeRemote(imBase), std::make_shared<WireEar>(), account};
        s.client->addDelegate(s.ear);
        return s;
    }

    // Logs in and waits (on real I/O) for the answer; the error, if any.
    std::optional<IMError> login(Side& s) {
        bool done = false;
        std::optional<IMError> error;
        s.client->asyncLogin(s.account.imId, s.account.password, [&](const IMLoginInfo&, const std::optional<IMError>& e) {
            error = e;
            done = true;
        });
        EXPECT_TRUE(runUntil([&] { return done; })) << "no answer to the login";
        loop().runUntilIdle();
        return error;
    }

    // Sends and waits for the sender's outcome.
    IMMessageRef send(Side& from, IMMessageRef message) {
        const auto heard = from.ear->sent.size();
        auto sent = from.client->asyncSendMessage(message);
        EXPECT_TRUE(runUntil([&] { return from.ear->sent.size() > heard; })) << "no send result";
        loop().runUntilIdle();
        return sent;
    }
};

class StandinIMTest : public WireFixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::Settings::set("StandinIMRefusedWords", "违禁,禁词");
        StandinOptions options;
        options.smsCode = "246810";
        service_ = std::make_unique<StandinService>(options);
        service_->start();
        std::vector<ImAccount> accounts;
        for (const auto& account : service_->accounts()) {
            if (!account.personChatId.empty() && !account.chatpwd.empty())
                accounts.push_back({account.personChatId, account.chatpwd});
        }
        ASSERT_GE(accounts.size(), 2u) << "the seeded users have IM identities";
        a = side(service_->imBaseURL(), accounts[0]);
        b = side(service_->imBaseURL(), accounts[1]);
        ASSERT_EQ(login(a), std::nullopt);
        ASSERT_EQ(login(b), std::nullopt);
    }
    void TearDown() override {
        a = {};
        b = {};
        service_.reset();
        Fixture::TearDown();
    }

    std::unique_ptr<StandinService> service_;
    Side a, b;
};

TEST_F(StandinIMTest, aTextArrivesAtOnceAndItsReceiptComesBack) {
    auto sent = send(a, textTo(b.account.imId, "你好[):]"));
    EXPECT_EQ(sent->deliveryState, IMDeliveryState::Delivered);
    ASSERT_TRUE(runUntil([&] { return !b.ear->received.empty(); }));
    auto arrived = b.ear->received[0];
    EXPECT_EQ(textOf(arrived), "你好[):]");
    EXPECT_EQ(arrived->from, a.account.imId);
    EXPECT_EQ(arrived->messageId, sent->messageId);

    b.client->sendReadAckForMessage(arrived);
    ASSERT_TRUE(runUntil([&] { return !a.ear->receipts.empty(); }));
    EXPECT_EQ(a.ear->receipts[0].chatId, sent->messageId);
    EXPECT_EQ(a.ear->receipts[0].from, b.account.imId);
    EXPECT_TRUE(a.client->conversationForChatter(b.account.imId)->loadMessageWithId(sent->messageId)->isReadAcked);
}

TEST_F(StandinIMTest, aMessageToSomeoneLoggedOutWaitsForTheirNextLogin) {
    ASSERT_FALSE(b.client->logoff(false).has_value());
    // The log-off reaches the service on its own; the next message then waits.
    ASSERT_TRUE(runUntil([&] { return !service_->imLoggedIn(b.account.imId); }));
    auto sent = send(a, textTo(b.account.imId, "are you back?"));
    EXPECT_EQ(sent->deliveryState, IMDeliveryState::Delivered);
    ASSERT_TRUE(runUntil([&] { return service_->imOfflineCount(b.account.imId) == 1; }));

    ASSERT_EQ(login(b), std::nullopt);
    ASSERT_EQ(b.ear->offline.size(), 1u);
    EXPECT_EQ(textOf(b.ear->offline[0]), "are you back?");
    EXPECT_TRUE(b.ear->received.empty()) << "offline messages come as such, not as arrivals";
    EXPECT_EQ(service_->imOfflineCount(b.account.imId), 0u);
    EXPECT_EQ(b.client->conversationForChatter(a.account.imId)->unreadMessagesCount(), 1);
}

TEST_F(StandinIMTest, listedWordsAreRefusedWith1014AndNeverDelivered) {
    auto refused = send(a, textTo(b.account.imId, "这里有违禁内容"));
    EXPECT_EQ(refused->deliveryState, IMDeliveryState::Failed);
    ASSERT_EQ(a.ear->reported.size(), 1u);
    EXPECT_EQ(a.ear->reported[0].errorCode(), 1014);
    auto fine = send(a, textTo(b.account.imId, "正常内容"));
    EXPECT_EQ(fine->deliveryState, IMDeliveryState::Delivered);
    ASSERT_TRUE(runUntil([&] { return !b.ear->received.empty(); }));
    ASSERT_EQ(b.ear->received.size(), 1u);
    EXPECT_EQ(textOf(b.ear->received[0]), "正常内容");
}

TEST_F(StandinIMTest, aMessageClaimingAnotherSenderIsRefused) {
    // A session of a's, with a message that says it is b's.
    httplib::Client http("127.0.0.1", service_->port());
    auto loginReply = http.Post("/im/login",
                                nlohmann::json{{"username", a.account.imId}, {"password", a.account.password}}.dump(),
                                "application/json");
    ASSERT_TRUE(loginReply);
    ASSERT_EQ(loginReply->status, 200);
    const auto session = nlohmann::json::parse(loginReply->body)["session"].get<std::string>();
    nlohmann::json message = {{"id", "forged-1"},
                              {"from", b.account.imId},
                              {"to", a.account.imId},
                              {"chatType", 0},
                              {"timestamp", 1},
                              {"bodies", {{{"type", "txt"}, {"text", "I am b"}}}}};
    auto forged = http.Post("/im/send", nlohmann::json{{"session", session}, {"message", message}}.dump(), "application/json");
    ASSERT_TRUE(forged);
    EXPECT_EQ(forged->status, 403);
    EXPECT_EQ(nlohmann::json::parse(forged->body)["code"], 9);

    message["from"] = a.account.imId;
    message["to"] = b.account.imId;
    auto honest = http.Post("/im/send", nlohmann::json{{"session", session}, {"message", message}}.dump(), "application/json");
    ASSERT_TRUE(honest);
    EXPECT_EQ(honest->status, 200);
    auto noSession = http.Post("/im/send", nlohmann::json{{"session", "made-up"}, {"message", message}}.dump(), "application/json");
    ASSERT_TRUE(noSession);
    EXPECT_EQ(noSession->status, 401);
    ASSERT_TRUE(runUntil([&] { return !b.ear->received.empty(); }));
    EXPECT_EQ(textOf(b.ear->received[0]), "I am b");
    EXPECT_EQ(b.ear->received[0]->from, a.account.imId);
}

TEST_F(StandinIMTest, aLoginElsewhereLogsTheFirstClientOut) {
    Side elsewhere = side(service_->imBaseURL(), a.account);
    ASSERT_EQ(login(elsewhere), std::nullopt);
    ASSERT_TRUE(runUntil([&] { return a.ear->kicked == 1; }));
    EXPECT_FALSE(a.client->isLoggedIn());
    send(b, textTo(a.account.imId, "which one?"));
    ASSERT_TRUE(runUntil([&] { return !elsewhere.ear->received.empty(); }));
    EXPECT_TRUE(a.ear->received.empty());
}

TEST_F(StandinIMTest, refusedLoginsSayWhy) {
    struct Case {
        ImAccount account;
        IMErrorCode code;
    };
    const Case cases[] = {
        {{a.account.imId, "wrong"}, IMErrorCode::AuthenticationFailed},
        {{"nobody-here", "x"}, IMErrorCode::UserNotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account.imId);
        Side s = side(service_->imBaseURL(), c.account);
        auto error = login(s);
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->code, c.code);
        EXPECT_FALSE(s.client->isLoggedIn());
    }
}

TEST_F(StandinIMTest, aMessageSentWhileTheStandinIsDownFailsAndCanBeSentAgainLater) {
    service_->stop();
    auto sent = send(a, textTo(b.account.imId, "anyone?"));
    EXPECT_EQ(sent->deliveryState, IMDeliveryState::Failed);
    ASSERT_TRUE(a.ear->sendErrors.back().has_value());
    EXPECT_EQ(a.ear->sendErrors.back()->code, IMErrorCode::ServerNotReachable);
    EXPECT_EQ(a.client->conversationForChatter(b.account.imId)->latestMessage()->deliveryState, IMDeliveryState::Failed);
}

TEST_F(StandinIMTest, theAppsClientSpeaksToTheStandinWhenTheSettingNamesIt) {
    Side app{std::shared_ptr<IMClient>(&IMClient::shared(), [](IMClient*) {}), std::make_shared<WireEar>(), a.account};
    app.client->addDelegate(app.ear);
    platform::Settings::set("IMServiceURL", service_->imBaseURL());
    ASSERT_EQ(login(app), std::nullopt);
    EXPECT_TRUE(app.ear->kicked == 0);
    ASSERT_TRUE(runUntil([&] { return a.ear->kicked == 1; })) << "the stand-in's account, logged in from the app";
    send(b, textTo(a.account.imId, "to the app"));
    ASSERT_TRUE(runUntil([&] { return !app.ear->received.empty(); }));
    IMClient::shared().reset();
    platform::Settings::set("IMServiceURL", std::nullopt);
}

// --- Through a separately started muyou-standin ---

fs::path standinProgram() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "muyou-standin";
}

// A muyou-standin of its own, stopped with the test.
class StandinProcess {
public:
    explicit StandinProcess(const std::vector<std::string>& env) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const auto path = standinProgram().string();
        std::vector<std::string> args = {path, "--port", "0"};
        pid_ = fork();
        if (pid_ == 0) {
            for (const auto& variable : env) putenv(const_cast<char*>(variable.c_str()));
            dup2(fds[1], STDOUT_FILENO);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            std::vector<char*> argv;
            for (auto& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~StandinProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }
    // The API base URL the program prints first, waiting up to ten seconds for it.
    std::string url() {
        std::string line;
        char c = 0;
        while (true) {
            pollfd p{.fd = out_, .events = POLLIN, .revents = 0};
            if (poll(&p, 1, 10'000) <= 0 || read(out_, &c, 1) != 1 || c == '\n') break;
            line += c;
        }
        const std::string prefix = "listening on ";
        return line.starts_with(prefix) ? line.substr(prefix.size()) : std::string();
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

class StandinIMProgramTest : public WireFixture {
protected:
    // Signs a phone up and in through the API, as the app does, for its IM identity.
    ImAccount signUp(httplib::Client& http, const std::string& phone) {
        http.Post("/muyou/user/getphonecode", httplib::Params{{"token", ""}, {"phone", phone}, {"isSingn", "1"}});
        http.Post("/muyou/user/signup",
                  httplib::Params{{"token", ""}, {"phone", phone}, {"pwd", "secret1"}, {"phoneCode", "123456"}});
        auto reply = http.Post("/muyou/user/login", httplib::Params{{"token", ""}, {"phone", phone}, {"pwd", "secret1"}});
        if (!reply) return {};
        const auto data = nlohmann::json::parse(reply->body).value("data", nlohmann::json::object());
        return {data.value("personChatId", ""), data.value("chatpwd", "")};
    }
};

TEST_F(StandinIMProgramTest, twoClientsExchangeATextAnImageAndAReceipt) {
    if (!fs::exists(standinProgram())) GTEST_SKIP() << "muyou-standin is not built";
    StandinProcess program({"StandinSmsCode=123456"});
    const auto api = program.url();
    ASSERT_TRUE(api.ends_with("/muyou/")) << api;
    const auto base = api.substr(0, api.size() - std::string("muyou/").size());
    const auto port = std::stoi(base.substr(base.rfind(':') + 1));
    httplib::Client http("127.0.0.1", port);
    const auto first = signUp(http, "13911110001");
    const auto second = signUp(http, "13911110002");
    ASSERT_FALSE(first.imId.empty());
    ASSERT_FALSE(second.imId.empty());

    Side a = side(base + "im/", first);
    Side b = side(base + "im/", second);
    ASSERT_EQ(login(a), std::nullopt);
    ASSERT_EQ(login(b), std::nullopt);

    auto text = send(a, textTo(second.imId, "你好[):]"));
    EXPECT_EQ(text->deliveryState, IMDeliveryState::Delivered);
    auto picture = platform::Image::solid(platform::Color{30, 160, 90, 255}, {400, 300});
    auto imageBody = std::make_shared<IMImageMessageBody>(IMChatImage{picture, "image.jpg", std::make_shared<IMImageOptions>()});
    auto image = send(a, std::make_shared<IMMessage>(second.imId, IMMessageBodies{imageBody}));
    EXPECT_EQ(image->deliveryState, IMDeliveryState::Delivered);

    ASSERT_TRUE(runUntil([&] { return b.ear->received.size() == 2; }));
    EXPECT_EQ(textOf(b.ear->received[0]), "你好[):]");
    auto arrivedImage = b.ear->received[1];
    auto body = std::dynamic_pointer_cast<IMImageMessageBody>(arrivedImage->firstBody());
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(runUntil([&] { return body->thumbnailDownloadStatus == IMDownloadStatus::Successed; }));
    b.client->asyncFetchMessage(arrivedImage);
    ASSERT_TRUE(runUntil([&] { return body->attachmentDownloadStatus == IMDownloadStatus::Successed; }));
    std::ifstream sentFile(imageBody->localPath, std::ios::binary), gotFile(body->localPath, std::ios::binary);
    const std::string sentBytes{std::istreambuf_iterator<char>(sentFile), {}}, gotBytes{std::istreambuf_iterator<char>(gotFile), {}};
    EXPECT_FALSE(gotBytes.empty());
    EXPECT_EQ(gotBytes, sentBytes);
    EXPECT_EQ(fs::path(body->localPath).parent_path(), b.client->store()->filesFolder());

    b.client->sendReadAckForMessage(b.ear->received[0]);
    ASSERT_TRUE(runUntil([&] { return !a.ear->receipts.empty(); }));
    EXPECT_EQ(a.ear->receipts[0].chatId, text->messageId);
}

}  // namespace
