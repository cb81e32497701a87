// Two people on two devices: two `muyou --headless` programs, each on a home folder of its own
// and running a script, against one separately started muyou-standin. Each step's outcome is
// checked by the script itself (waitFor), so a missed step fails its program. A device runs a
// process per part of the story and keeps its session between them; both run at once where one
// waits for the other (a message read while its writer watches). A device's home folder copied
// to another folder is another device: the app opened later keeps the account.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/AppProgram.h"
#include "app/testing/StandinProgram.h"
#include "platform/kits/IMKit.h"
#include "platform/testing/Fixture.h"

namespace muyou::test {
namespace {

namespace fs = std::filesystem;
namespace kits = platform::kits;

constexpr const char* kSmsCode = "482913";
constexpr const char* kPhoneA = "13700000001";
constexpr const char* kPhoneB = "13700000002";

// Two people of the stand-in's seed, with head images of their own: 小满, and 小野, who is
// starred and so comes first on the home list.
constexpr const char* kSeedPhoneA = "13900000006";
constexpr const char* kSeedPhoneB = "13900000031";

// The start of a script on a device whose person signed in before: the tab bar, and the time the
// automatic sign-in takes (nothing on screen tells when it has ended; a tab opened before it has
// asks to sign in).
constexpr const char* kOpen = "waitFor 我的 30\nwait 3\n";

// The start of every script: the tab bar, and a person signed in on this device once.
std::string signIn(const std::string& phone) {
    return "waitFor 我的 30\n"
           "wait 2\n"
           "tapTab 我的\n"
           "waitFor 登录 20\n"
           "typeInto 请输入手机号码 " + phone + "\n"
           "typeInto 请输入6-12位密码 secret1\n"
           "tap 登录\n"
           "waitFor 实名认证 20\n";
}

// What the app shows on a device that another device signed out.
constexpr const char* kSignedOutElsewhere = "您的账号在别的手机登陆,已被迫下线,请修改密码!";

std::string contentsOf(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class TwoProgramsTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ASSERT_TRUE(StandinProgram::built()) << StandinProgram::path();
        ASSERT_TRUE(AppProgram::built()) << AppProgram::path();
        standin.emplace(std::vector<std::string>{"--port", "0"}, std::vector<std::string>{std::string("StandinSmsCode=") + kSmsCode},
                        home() / "standin.err");
        ASSERT_FALSE(standin->url().empty());
    }

    void TearDown() override {
        if (peer) peer->reset();
        peer.reset();
        Fixture::TearDown();
    }

    // Two new people, 安安 and 陈晨.
    void signUpBoth() {
        a = standin->signUp(kPhoneA, kSmsCode);
        b = standin->signUp(kPhoneB, kSmsCode);
        ASSERT_FALSE(a.token.empty());
        ASSERT_FALSE(b.token.empty());
        ASSERT_EQ(standin->post("user/updateUserInfoNoPhoto", {{"token", a.token}, {"nickname", "安安"}})["errorCode"], 0);
        ASSERT_EQ(standin->post("user/updateUserInfoNoPhoto", {{"token", b.token}, {"nickname", "陈晨"}})["errorCode"], 0);
    }

    // A seeded person's password, set through the stand-in's reset with its SMS code.
    void givePassword(const std::string& phone) {
        ASSERT_EQ(standin->post("user/getphonecode", {{"phone", phone}, {"isSingn", "0"}})["errorCode"], 0) << phone;
        ASSERT_EQ(standin->post("user/findPwd", {{"phone", phone}, {"phoneCode", kSmsCode}, {"pwd", "secret1"}})["errorCode"], 0)
            << phone;
    }

    std::unique_ptr<AppProgram> start(const std::string& device, const std::string& script) {
        return std::make_unique<AppProgram>(*standin, home() / device, device + std::to_string(++runs), script);
    }

    // Lets the app run its script to its end (`seconds` at most) and expects it to succeed.
    static void finish(const std::string& device, AppProgram& app, double seconds = 120) {
        const auto status = app.wait(seconds);
        ASSERT_TRUE(status) << device << " did not finish its script\n" << app.output();
        ASSERT_EQ(*status, 0) << device << "'s script failed\n" << app.output();
    }

    // Runs one script on a device to its end and expects it to succeed.
    void run(const std::string& device, const std::string& script, double seconds = 120) {
        finish(device, *start(device, script), seconds);
    }

    // 陈晨 logs in to the IM service from this process, to text 安安.
    void logInThePeer() {
        peer = kits::IMClient::makeRemote(standin->imUrl());
        bool answered = false;
        peer->asyncLogin(b.imId, b.imPassword, [&](const auto&, const auto& error) {
            EXPECT_FALSE(error.has_value());
            answered = true;
        });
        ASSERT_TRUE(runUntil([&] { return answered && peer->isLoggedIn(); }));
    }

    // 陈晨 texts 安安, and the service has taken every text.
    void textA(const std::vector<std::string>& texts) {
        std::vector<kits::IMMessageRef> sent;
        for (const auto& text : texts) {
            sent.push_back(peer->asyncSendMessage(std::make_shared<kits::IMMessage>(
                a.imId, kits::IMMessageBodies{std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{text})})));
        }
        ASSERT_TRUE(runUntil([&] {
            return std::ranges::all_of(sent, [](const auto& message) {
                return message->deliveryState == kits::IMDeliveryState::Delivered;
            });
        }));
    }

    // 安安 signed in on device A, whose home folder was then copied to "A-copy" (everything but
    // the log, which stays with its app), as a backup restored elsewhere is. `earlier` (one of
    // the two) is opened and gets a text of 陈晨's; `later` is opened while it runs. The later one
    // keeps the account and gets 陈晨's next ten texts; the earlier one shows why it was signed
    // out, once, and stays signed out.
    void openTheCopiesOneAfterTheOther(const std::string& earlier, const std::string& later) {
        ASSERT_NO_FATAL_FAILURE(signUpBoth());
        ASSERT_NO_FATAL_FAILURE(logInThePeer());
        ASSERT_NO_FATAL_FAILURE(run("A", signIn(kPhoneA) + "quit\n"));
        fs::copy(home() / "A", home() / "A-copy", fs::copy_options::recursive);
        fs::remove_all(home() / "A-copy" / "Library/Logs");

        const fs::path ready = home() / "earlier-ready.txt", alerted = home() / "earlier-alerted.txt";
        const fs::path earlierEnd = home() / "earlier-end.txt", laterEnd = home() / "later-end.txt";
        auto first = start(earlier, std::string(kOpen) + "tapTab 租友\n"
                                    "waitForIn 租友 1 60\n"
                                    "dump " + ready.string() + "\n"
                                    "waitFor " + kSignedOutElsewhere + " 90\n"
                                    "tapAlert 确定\n"
                                    "dump " + alerted.string() + "\n"
                                    // Whatever would sign it in again has its time to.
                                    "wait 5\n"
                                    "tapTab 我的\n"
                                    "waitFor 登录 20\n"
                                    "dump " + earlierEnd.string() + "\n"
                                    "quit\n");
        ASSERT_NO_FATAL_FAILURE(textA({"在吗"}));
        // Each wait ends early when the app waited for has ended its script (a step of it failed).
        const auto ended = [](AppProgram& app) { return app.wait(0).has_value(); };
        ASSERT_TRUE(runUntil([&] { return fs::exists(ready) || ended(*first); }, 120) && fs::exists(ready))
            << earlier << " did not get the text\n" << first->output();

        auto second = start(later, std::string(kOpen) + "tapTab 租友\n"
                                   "waitForIn 租友 10 120\n"
                                   "wait 5\n"
                                   "dump " + laterEnd.string() + "\n"
                                   "quit\n");
        ASSERT_TRUE(runUntil([&] { return fs::exists(alerted) || ended(*first); }, 150) && fs::exists(alerted))
            << earlier << " was not told it was signed out\n" << first->output() << "\n" << later << ":\n" << second->output();
        std::vector<std::string> texts;
        for (int n = 1; n <= 10; ++n) texts.push_back("第" + std::to_string(n) + "条");
        ASSERT_NO_FATAL_FAILURE(textA(texts));
        ASSERT_NO_FATAL_FAILURE(finish(later, *second));
        ASSERT_NO_FATAL_FAILURE(finish(earlier, *first));
        EXPECT_EQ(contentsOf(laterEnd).find(kSignedOutElsewhere), std::string::npos) << later << " was signed out";
        EXPECT_EQ(contentsOf(earlierEnd).find(kSignedOutElsewhere), std::string::npos) << earlier << " was told twice";
    }

    std::optional<StandinProgram> standin;
    StandinProgram::ImIdentity a, b;
    std::shared_ptr<kits::IMClient> peer;
    int runs = 0;
};

}  // namespace

TEST_F(TwoProgramsTest, bothPeopleSignInOnTheirOwnDevices) {
    signUpBoth();
    run("A", signIn(kPhoneA) + "quit\n");
    run("B", signIn(kPhoneB) + "quit\n");
}

TEST_F(TwoProgramsTest, twoPeopleBefriendChatReadAndOnceDeletedCannotWriteAnyMore) {
    givePassword(kSeedPhoneA);
    givePassword(kSeedPhoneB);
    const std::string faceOfA = standin->root() + "standin/photos/user6.jpg";

    // A asks B to be friends from B's page, opened from the home list.
    run("A", signIn(kSeedPhoneA) +
                 "tapTab 发现\n"
                 "scrollTo 小野\n"
                 "tap 小野\n"
                 "waitFor 加租友 30\n"
                 "tap 加租友\n"
                 "typeInto 嗨，说点什么吧！ 你好\n"
                 "tap 发送\n"
                 "waitFor 申请发送成功 30\n");

    // B finds the request under the friends' requests and agrees.
    run("B", signIn(kSeedPhoneB) +
                 "tapTab 租友\n"
                 "waitFor 好友动态 30\n"
                 "tapBar 租友\n"
                 "waitFor 租友自荐 30\n"
                 "tap 租友自荐\n"
                 "waitForIn 小满 你好 30\n"
                 "tap 同意\n"
                 "waitForIn 小满 已同意 30\n");

    // A finds B among the friends, and writes from B's detail; B, online, reads it.
    const fs::path friends = home() / "friends.txt";
    auto writer = start("A", std::string(kOpen) + "tapTab 租友\n"
                             "waitFor 好友动态 30\n"
                             "tapBar 租友\n"
                             "waitFor 小野 30\n"
                             "dump " + friends.string() + "\n"
                             "tap 小野\n"
                             "waitFor 发消息 30\n"
                             "tap 发消息\n"
                             "typeInto 请输入文字 \"你好😊\\n\"\n"
                             "waitForIn 你好😊 已读 90\n");
    auto reader = start("B", std::string(kOpen) + "tapTab 租友\n"
                             "waitForIn 小满 你好😊 90\n"
                             "waitForIn 小满 1 30\n"
                             "waitForIn 租友 1 30\n"
                             "waitForPicture 小满 " + faceOfA + " 30\n"
                             "tap 小满\n"
                             "waitFor 你好😊 30\n"
                             // On the chat until the writer has seen its message read.
                             "waitGone 你好😊 600\n");
    const auto written = writer->wait(150);
    // The reader's script ends by itself only when one of its steps fails.
    const auto readerEnded = reader->wait(0);
    reader->stop();
    ASSERT_TRUE(reader->wait(30)) << reader->output();
    ASSERT_FALSE(readerEnded) << "B's script failed\n" << reader->output();
    ASSERT_TRUE(written) << "A did not finish its script\n" << writer->output() << "\nB:\n" << reader->output();
    ASSERT_EQ(*written, 0) << "A's script failed\n" << writer->output() << "\nB:\n" << reader->output();
    {
        // B under the initial of 小野: the list's only section header, drawn before the index, is "X".
        std::ifstream in(friends);
        std::stringstream tree;
        tree << in.rdbuf();
        const std::string list = tree.str().substr(0, tree.str().find("SectionIndexView"));
        EXPECT_NE(list.find("\"X\""), std::string::npos) << tree.str();
        EXPECT_NE(list.find("\"小野\""), std::string::npos) << tree.str();
    }

    // A deletes B; B's next message fails and offers its resend button.
    run("A", std::string(kOpen) + "tapTab 租友\n"
             "waitFor 好友动态 30\n"
             "tapBar 租友\n"
             "waitFor 小野 30\n"
             "swipeRow 小野\n"
             "tap 删除\n"
             "waitGone 小野 30\n");
    run("B", std::string(kOpen) + "tapTab 租友\n"
             "waitFor 小满 30\n"
             "tap 小满\n"
             "waitFor 你好😊 30\n"
             "typeInto 请输入文字 \"在吗\\n\"\n"
             "waitForPicture 在吗 messageSendFail 60\n");
}

TEST_F(TwoProgramsTest, aCopiedHomeOpenedWhileTheFirstRunsSignsTheFirstOutOnce) {
    openTheCopiesOneAfterTheOther("A", "A-copy");
}

TEST_F(TwoProgramsTest, theFirstOpenedAfterItsRunningCopySignsTheCopyOutOnce) {
    openTheCopiesOneAfterTheOther("A-copy", "A");
}

}  // namespace muyou::test
