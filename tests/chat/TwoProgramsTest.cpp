// Two people on two devices: two `muyou --headless` programs, each on a home folder of its own
// and running a script, against one separately started muyou-standin. Each step's outcome is
// checked by the script itself (waitFor), so a missed step fails its program.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "app/testing/AppProgram.h"
#include "app/testing/StandinProgram.h"
#include "platform/testing/Fixture.h"

namespace muyou::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSmsCode = "482913";
constexpr const char* kPhoneA = "13700000001";
constexpr const char* kPhoneB = "13700000002";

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

class TwoProgramsTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ASSERT_TRUE(StandinProgram::built()) << StandinProgram::path();
        ASSERT_TRUE(AppProgram::built()) << AppProgram::path();
        standin.emplace(std::vector<std::string>{"--port", "0"}, std::vector<std::string>{std::string("StandinSmsCode=") + kSmsCode},
                        home() / "standin.err");
        ASSERT_FALSE(standin->url().empty());
        a = standin->signUp(kPhoneA, kSmsCode);
        b = standin->signUp(kPhoneB, kSmsCode);
        ASSERT_FALSE(a.token.empty());
        ASSERT_FALSE(b.token.empty());
        ASSERT_EQ(standin->post("user/updateUserInfoNoPhoto", {{"token", a.token}, {"nickname", "安安"}})["errorCode"], 0);
        ASSERT_EQ(standin->post("user/updateUserInfoNoPhoto", {{"token", b.token}, {"nickname", "陈晨"}})["errorCode"], 0);
    }

    // Runs one script on a device to its end (`seconds` at most) and expects it to succeed.
    void run(const std::string& device, const std::string& script, double seconds = 120) {
        AppProgram app(*standin, home() / device, device + std::to_string(++runs), script);
        const auto status = app.wait(seconds);
        ASSERT_TRUE(status) << device << " did not finish its script\n" << app.output();
        ASSERT_EQ(*status, 0) << device << "'s script failed\n" << app.output();
    }

    std::optional<StandinProgram> standin;
    StandinProgram::ImIdentity a, b;
    int runs = 0;
};

}  // namespace

TEST_F(TwoProgramsTest, bothPeopleSignInOnTheirOwnDevices) {
    run("A", signIn(kPhoneA) + "quit\n");
    run("B", signIn(kPhoneB) + "quit\n");
}

}  // namespace muyou::test
