// The stand-in's real-name accreditation over HTTP: identity photos kept and served to their
// owner's session alone, the application refused without a session or a field, and once accepted the account
// under review ("type" 1) in every later sign-in, also after the service restarts on its data.

#include <httplib.h>

#include <optional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

constexpr const char* kApplicantPhone = "13800000001";
constexpr const char* kApplicantPassword = "real123";
constexpr const char* kOtherPhone = "13800000002";

// Owns the service and its client directly, so that a test can stop the service and start another
// on the same data folder.
class StandinRealname : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        dataDir = home() / "standin-realname";
        startService();
    }
    void TearDown() override {
        stopService();
        Fixture::TearDown();
    }
    // The fixed SMS code lets the tests complete a password reset. The client is built last
    // because the port is known only once the service has started, and a restart may bring another
    // port.
    void startService() {
        StandinOptions options;
        options.smsCode = "246810";
        options.dataDir = dataDir;
        service_ = std::make_unique<StandinService>(options);
        service_->start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
    }
    // Taken down in the reverse order of the start: the client goes before the service it talks
    // to.
    void stopService() {
        client_.reset();
        service_.reset();
    }

    // A missing answer gives null and an unreadable body a discarded value, so neither raises a
    // parse exception.
    json post(const std::string& path, const httplib::Params& params) {
        const auto reply = client_->Post("/muyou/" + path, params);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // Returns the whole reply, as tests read both the token and the account's "type" from it. It
    // works only after firstSignIn has set the password.
    json signIn() {
        return post("user/login", {{"phone", kApplicantPhone}, {"pwd", kApplicantPassword}});
    }
    // The seeded account gets a known password through the reset: request a code, set the password
    // with it, then log in. The order matters, since each step uses the one before. A login record
    // without a token gives an empty string, which tests check for.
    std::string firstSignIn() {
        post("user/getphonecode", {{"phone", kApplicantPhone}});
        post("user/findPwd", {{"phone", kApplicantPhone}, {"phoneCode", "246810"}, {"pwd", kApplicantPassword}});
        return signIn()["data"].value("token", "");
    }
    // A second account's session.
    std::string signInOther() {
        post("user/getphonecode", {{"phone", kOtherPhone}});
        post("user/findPwd", {{"phone", kOtherPhone}, {"phoneCode", "246810"}, {"pwd", kApplicantPassword}});
        return post("user/login", {{"phone", kOtherPhone}, {"pwd", kApplicantPassword}})["data"].value("token", "");
    }
    // The part is labelled image/jpeg although the test sends PNG bytes; what counts later is that
    // the same bytes come back.
    json upload(const std::string& token, const std::string& bytes) {
        httplib::MultipartFormDataItems items{{"token", token, "", ""}, {"photos", bytes, "0.png", "image/jpeg"}};
        const auto reply = client_->Post("/muyou/realname/uploadRealname", items);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // A complete application; a test erases one field to get an incomplete one. The three photo
    // fields hold plain letters, so acceptance here does not depend on an earlier upload.
    httplib::Params application(const std::string& token) {
        return {{"token", token},        {"realname", " 张三 "},          {"idnumber", "11010519491231002X"},
                {"identitycard", "a"}, {"identitycardnegative", "b"}, {"personalphoto", "c"}};
    }

    std::filesystem::path dataDir;
    std::unique_ptr<StandinService> service_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(StandinRealname, anIdentityPhotoIsServedOnlyWithItsOwnersSessionUnderANameNoOneCanGuess) {
    const auto png = platform::Image::solid(platform::Color::rgb(1, 2, 3), {8, 8})->pngData();
    const std::string bytes(png.begin(), png.end());
    // The photo is a good one, so the token alone causes the refusal.
    EXPECT_EQ(upload("nobody", bytes)["errormsg"], "token错误");
    const auto token = firstSignIn();
    ASSERT_FALSE(token.empty());
    // This is a real session, so when it gets a 404 below the reason is whose photo it is and not
    // a bad token.
    const auto other = signInOther();
    ASSERT_FALSE(other.empty());
    const auto reply = upload(token, bytes);
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    const std::string url = reply["data"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(service_->port());
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    // The client takes a path and not a full URL, so scheme, host and port are cut off.
    const auto path = url.substr(prefix.size());

    // The name holds 32 random hex digits: another upload of the same photo gets another name.
    const std::string again = upload(token, bytes)["data"];
    EXPECT_NE(again, url);
    const auto stem = path.substr(path.rfind('-') + 1);
    // What follows the last dash is 32 digits and the 4 characters of ".png", 36 in all.
    EXPECT_EQ(stem.size(), 32u + 4u) << path;

    struct Case {
        const char* what;
        std::string path;
        // No value means that no header is sent at all, which is a different case from a wrong
        // token.
        std::optional<std::string> token;  // sent in the header "token"
        int status;
    };
    // Refusals answer 404, so they do not tell that the photo exists. The thumbnail suffixes must
    // not get around the owner check, and the last row shows that the path itself is right, so the
    // refusals before it mean something.
    const Case cases[] = {
        {"without a session", path, std::nullopt, 404},
        {"with a token never issued", path, "abc", 404},
        {"with another user's session", path, other, 404},
        {"a thumbnail with another user's session", path + "@!p8080", other, 404},
        {"a thumbnail without a session", path + "@!p160x", std::nullopt, 404},
        {"the owner's name of old", "/standin/photos/realname-1-1.png", token, 404},
        {"with the owner's session", path, token, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto served = c.token ? client_->Get(c.path, httplib::Headers{{"token", *c.token}}) : client_->Get(c.path);
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(served->body, bytes);
        } else {
            // A PNG file carries the letters "PNG" in its signature, so their absence shows that
            // no image came along with the 404.
            EXPECT_EQ(served->body.find("PNG"), std::string::npos);
        }
    }
}

// Each check signs in anew, because "type" is read from the login reply and not from the session
// already open.
TEST_F(StandinRealname, anApplicationPutsTheAccountUnderReviewForEverySignInAfter) {
    const auto token = firstSignIn();
    EXPECT_EQ(signIn()["data"]["type"], 0);
    EXPECT_EQ(post("realname/realnameInsert", application("nobody"))["errormsg"], "token错误");
    auto missing = application(token);
    // The session is valid here, so the missing photo is what gets this application refused.
    missing.erase("personalphoto");
    EXPECT_NE(post("realname/realnameInsert", missing)["errorCode"], 0);
    EXPECT_EQ(signIn()["data"]["type"], 0) << "a refused application changes nothing";

    const auto accepted = post("realname/realnameInsert", application(token));
    ASSERT_EQ(accepted["errorCode"], 0) << accepted.dump();
    EXPECT_EQ(accepted["errormsg"], "提交成功,请等待审核");
    EXPECT_EQ(signIn()["data"]["type"], 1);

    // The new service opens the same folder, so the sign-in after it needs both the password and
    // the review state to have been stored.
    stopService();
    startService();
    EXPECT_EQ(signIn()["data"]["type"], 1) << "kept over a restart";
}

}  // namespace
}  // namespace muyou::standin
