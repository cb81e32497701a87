// The stand-in's real-name accreditation over HTTP: identity photos kept and served by their
// address, the application refused without a session or a field, and once accepted the account
// under review ("type" 1) in every later sign-in, also after the service restarts on its data.

#include <httplib.h>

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
    void startService() {
        StandinOptions options;
        options.smsCode = "246810";
        options.dataDir = dataDir;
        service_ = std::make_unique<StandinService>(options);
        service_->start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
    }
    void stopService() {
        client_.reset();
        service_.reset();
    }

    json post(const std::string& path, const httplib::Params& params) {
        const auto reply = client_->Post("/muyou/" + path, params);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    json signIn() {
        return post("user/login", {{"phone", kApplicantPhone}, {"pwd", kApplicantPassword}});
    }
    std::string firstSignIn() {
        post("user/getphonecode", {{"phone", kApplicantPhone}});
        post("user/findPwd", {{"phone", kApplicantPhone}, {"phoneCode", "246810"}, {"pwd", kApplicantPassword}});
        return signIn()["data"].value("token", "");
    }
    json upload(const std::string& token, const std::string& bytes) {
        httplib::MultipartFormDataItems items{{"token", token, "", ""}, {"photos", bytes, "0.png", "image/jpeg"}};
        const auto reply = client_->Post("/muyou/realname/uploadRealname", items);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    httplib::Params application(const std::string& token) {
        return {{"token", token},        {"realname", " 张三 "},          {"idnumber", "11010519491231002X"},
                {"identitycard", "a"}, {"identitycardnegative", "b"}, {"personalphoto", "c"}};
    }

    std::filesystem::path dataDir;
    std::unique_ptr<StandinService> service_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(StandinRealname, anIdentityPhotoIsKeptAndServedByItsAddress) {
    const auto png = platform::Image::solid(platform::Color::rgb(1, 2, 3), {8, 8})->pngData();
    const std::string bytes(png.begin(), png.end());
    EXPECT_EQ(upload("nobody", bytes)["errormsg"], "token错误");
    const auto token = firstSignIn();
    ASSERT_FALSE(token.empty());
    const auto reply = upload(token, bytes);
    ASSERT_EQ(reply["errorCode"], 0) << reply.dump();
    const std::string url = reply["data"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(service_->port());
    ASSERT_TRUE(url.starts_with(prefix)) << url;
    const auto served = client_->Get(url.substr(prefix.size()));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, bytes);
}

TEST_F(StandinRealname, anApplicationPutsTheAccountUnderReviewForEverySignInAfter) {
    const auto token = firstSignIn();
    EXPECT_EQ(signIn()["data"]["type"], 0);
    EXPECT_EQ(post("realname/realnameInsert", application("nobody"))["errormsg"], "token错误");
    auto missing = application(token);
    missing.erase("personalphoto");
    EXPECT_NE(post("realname/realnameInsert", missing)["errorCode"], 0);
    EXPECT_EQ(signIn()["data"]["type"], 0) << "a refused application changes nothing";

    const auto accepted = post("realname/realnameInsert", application(token));
    ASSERT_EQ(accepted["errorCode"], 0) << accepted.dump();
    EXPECT_EQ(accepted["errormsg"], "提交成功,请等待审核");
    EXPECT_EQ(signIn()["data"]["type"], 1);

    stopService();
    startService();
    EXPECT_EQ(signIn()["data"]["type"], 1) << "kept over a restart";
}

}  // namespace
}  // namespace muyou::standin
