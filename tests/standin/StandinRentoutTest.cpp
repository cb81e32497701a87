// The stand-in's rent-out form over HTTP: an offer kept as sent for the session's account, the
// offer's picture kept and served, and the tag catalogue with its icons.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

constexpr const char* kOfferPhone = "13800000001";
constexpr const char* kOfferPassword = "rent123";

class StandinRentout : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        StandinOptions options;
        options.smsCode = "246810";
        service_ = std::make_unique<StandinService>(options);
        service_->start();
        client_ = std::make_unique<httplib::Client>("127.0.0.1", service_->port());
    }
    void TearDown() override {
        client_.reset();
        service_.reset();
        Fixture::TearDown();
    }

    json post(const std::string& path, const httplib::Params& params) {
        const auto reply = client_->Post("/muyou/" + path, params);
        // No answer gives a null value, and a body that is not JSON gives a discarded value
        // instead of a parse exception.
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // The seeded phone starts without a password, so a reset by SMS code sets one before the
    // login. If the login's data has no token the result is empty, which the offer test checks.
    std::string signIn() {
        post("user/getphonecode", {{"phone", kOfferPhone}});
        post("user/findPwd", {{"phone", kOfferPhone}, {"phoneCode", "246810"}, {"pwd", kOfferPassword}});
        const auto login = post("user/login", {{"phone", kOfferPhone}, {"pwd", kOfferPassword}});
        return login["data"].value("token", "");
    }
    json upload(const std::string& token, const std::string& bytes) {
        httplib::MultipartFormDataItems items{{"token", token, "", ""}, {"photos", bytes, "0.png", "image/jpeg"}};
        const auto reply = client_->Post("/muyou/letoneself/updateLetphoto", items);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }

    std::unique_ptr<StandinService> service_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(StandinRentout, anOfferIsKeptAsSentForTheSessionsAccount) {
    EXPECT_EQ(post("letoneself/letsave", {{"token", "nobody"}, {"price", "100"}})["errormsg"], "token错误");
    const auto token = signIn();
    ASSERT_FALSE(token.empty());
    const auto saved = post("letoneself/letsave", {{"token", token},
                                                   {"skill", "遛狗"},
                                                   {"rentalrange", "101"},
                                                   {"price", "12000"},
                                                   {"starttime", "540"},
                                                   {"endtime", "1260"},
                                                   {"phone", kOfferPhone}});
    ASSERT_EQ(saved["errorCode"], 0) << saved.dump();
    // Account 1 is the one seeded with kOfferPhone, so this page must show the offer just saved,
    // although the seed gives that account an offer too.
    const auto page = post("letoneself/getRentoutUserInfo", {{"token", token}, {"rentoutid", "1"}});
    ASSERT_EQ(page["errorCode"], 0);
    const auto& offer = page["data"]["rentinfo"];
    EXPECT_EQ(offer["_id"], saved["data"]["_id"]);
    EXPECT_EQ(offer["skill"], "遛狗");
    // The form sends the price as the text "12000"; the page gives it back as a number.
    EXPECT_EQ(offer["price"], 12000);
    EXPECT_FALSE(offer.contains("token"));
}

TEST_F(StandinRentout, aPictureIsKeptServedAndAnsweredByItsAddress) {
    const auto token = signIn();
    const auto png = platform::Image::solid(platform::Color::rgb(1, 2, 3), {8, 8})->pngData();
    const std::string bytes(png.begin(), png.end());
    EXPECT_EQ(upload("nobody", bytes)["errormsg"], "token错误");
    // The token is valid here, so the refusal can only come from the bytes.
    EXPECT_NE(upload(token, "not a picture")["errorCode"], 0);
    const auto kept = upload(token, bytes);
    ASSERT_EQ(kept["errorCode"], 0) << kept.dump();
    const std::string url = kept["data"];
    const std::string prefix = "http://127.0.0.1:" + std::to_string(service_->port());
    ASSERT_TRUE(url.starts_with(prefix + "/standin/photos/offer-1-")) << url;
    // Cutting the origin off leaves the path, which is what the client asks for.
    const auto served = client_->Get(url.substr(prefix.size()));
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    EXPECT_EQ(served->body, bytes);
}

TEST_F(StandinRentout, theCatalogueHasSevenCategoriesAndItsOwnSpecialEntryWithIcons) {
    const auto tags = post("cacheData/getSkillTagList", {{"token", ""}});
    ASSERT_EQ(tags["errorCode"], 0);
    ASSERT_EQ(tags["data"].size(), 8u);
    ASSERT_TRUE(tags["data"].contains("特殊技能"));
    for (const auto& [name, category] : tags["data"].items()) {
        SCOPED_TRACE(name);
        EXPECT_EQ(category["classes"], name);
        const std::string icon = category["imgurl"];
        ASSERT_TRUE(icon.starts_with("http://127.0.0.1:")) << icon;
        const auto served = client_->Get(icon.substr(icon.find('/', 7)));
        ASSERT_TRUE(served);
        EXPECT_EQ(served->status, 200);
    }
    const auto own = client_->Get("/image/skillimg1/jinengdaren.png");
    ASSERT_TRUE(own);
    EXPECT_EQ(own->status, 200);
}

}  // namespace
}  // namespace muyou::standin
