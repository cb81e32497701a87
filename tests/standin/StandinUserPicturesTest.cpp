// The stand-in's head and personal image over HTTP: the picture kept under either path and
// either part name, served with its thumbnail forms, carried by the next sign-in; refusals of a
// bad session, of what is no picture, and scripted per path.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/media/Image.h"
#include "platform/testing/Fixture.h"
#include "standin/StandinService.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

constexpr const char* kPicturePhone = "13800000001";
constexpr const char* kPicturePassword = "pict123";
constexpr const char* kHeadPath = "user/updatePersonHeardPhoto";
constexpr const char* kPersonalPath = "user/updatePersonalimage";

class StandinUserPictures : public platform::test::Fixture {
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
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    json signIn() {
        post("user/getphonecode", {{"phone", kPicturePhone}});
        post("user/findPwd", {{"phone", kPicturePhone}, {"phoneCode", "246810"}, {"pwd", kPicturePassword}});
        return post("user/login", {{"phone", kPicturePhone}, {"pwd", kPicturePassword}})["data"];
    }
    json upload(const std::string& path, const std::string& token, const std::string& part, const std::string& bytes) {
        httplib::MultipartFormDataItems items{{"token", token, "", ""}, {part, bytes, "0.png", "image/jpg/png/jpeg"}};
        const auto reply = client_->Post("/muyou/" + path, items);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // The picture at a URL of the service, decoded; none when it is not served.
    platform::ImageRef fetch(const std::string& url) {
        const auto served = client_->Get(url.substr(url.find('/', 7)));
        if (!served || served->status != 200) return nullptr;
        return platform::Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(served->body.data()), served->body.size()));
    }
    static std::string photo() {
        const auto jpeg = platform::Image::solid(platform::Color::rgb(90, 160, 220), {800, 600})->jpegData(0.1);
        return {jpeg.begin(), jpeg.end()};
    }

    std::unique_ptr<StandinService> service_;
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(StandinUserPictures, aPictureBecomesTheHeadAndPersonalImageWithItsThumbnails) {
    struct Case {
        const char* path;
        const char* part;
    };
    const Case cases[] = {{kHeadPath, "photos"}, {kHeadPath, "photo"}, {kPersonalPath, "photos"}, {kPersonalPath, "photo"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.part);
        const std::string token = signIn().value("token", "");
        ASSERT_FALSE(token.empty());
        const auto kept = upload(c.path, token, c.part, photo());
        ASSERT_EQ(kept["errorCode"], 0) << kept.dump();
        EXPECT_TRUE(kept["errormsg"].is_string());
        const std::string url = kept["data"];
        ASSERT_TRUE(url.starts_with("http://127.0.0.1:" + std::to_string(service_->port()) + "/standin/photos/")) << url;

        struct Form {
            const char* suffix;
            double width, height;
        };
        for (const Form& form : {Form{"", 800, 600}, Form{"@!p160x", 160, 120}, Form{"@!p640x", 640, 480}, Form{"@!p8080", 80, 80}}) {
            SCOPED_TRACE(form.suffix);
            const auto image = fetch(url + form.suffix);
            ASSERT_TRUE(image);
            EXPECT_EQ(image->size().width, form.width);
            EXPECT_EQ(image->size().height, form.height);
        }
        const auto record = signIn();
        EXPECT_EQ(record["headPhotoUrl"], url);
        EXPECT_EQ(record["personalimages"], url);
    }
}

TEST_F(StandinUserPictures, aBadSessionOrSomethingThatIsNoPictureIsRefusedAndNothingIsKept) {
    // A sign-in here resets the password first, which ends the sessions before it.
    const auto before = signIn();
    const std::string token = before.value("token", "");
    ASSERT_FALSE(token.empty());
    EXPECT_EQ(upload(kHeadPath, "nobody", "photos", photo())["errormsg"], "token错误");
    const auto notAPicture = upload(kHeadPath, token, "photos", "not a picture");
    EXPECT_NE(notAPicture["errorCode"], 0);
    EXPECT_NE(notAPicture["errormsg"], "token错误");
    const auto noPart = upload(kPersonalPath, token, "picture", photo());
    EXPECT_NE(noPart["errorCode"], 0);
    EXPECT_NE(noPart["errormsg"], "token错误");
    const auto after = signIn();
    EXPECT_EQ(after.value("headPhotoUrl", json()), before.value("headPhotoUrl", json()));
    EXPECT_EQ(after.value("personalimages", json()), before.value("personalimages", json()));
}

TEST_F(StandinUserPictures, aRefusalScriptedForAPathAnswersItUntilTakenBack) {
    const auto before = signIn();
    service_->refusePath(kHeadPath, "图片太大");
    const auto refused = upload(kHeadPath, before.value("token", ""), "photos", photo());
    EXPECT_EQ(refused["errorCode"], 1);
    EXPECT_EQ(refused["errormsg"], "图片太大");
    EXPECT_TRUE(refused["data"].is_null());
    const auto again = signIn();  // a new session: the sign-in resets the password first
    EXPECT_EQ(again.value("headPhotoUrl", json()), before.value("headPhotoUrl", json()));
    const std::string token = again.value("token", "");
    EXPECT_EQ(upload(kPersonalPath, token, "photos", photo())["errorCode"], 0) << "other paths answer as before";
    service_->refusePath(kHeadPath, std::nullopt);
    EXPECT_EQ(upload(kHeadPath, token, "photos", photo())["errorCode"], 0);
}

TEST_F(StandinUserPictures, theOptionsRefusePathsFromTheStart) {
    StandinOptions options;
    options.refusedPaths = {{"user/login", "停服维护"}};
    StandinService service(options);
    service.start();
    httplib::Client client("127.0.0.1", service.port());
    const auto reply = client.Post("/muyou/user/login", httplib::Params{{"phone", kPicturePhone}, {"pwd", "x"}});
    ASSERT_TRUE(reply);
    const auto answer = json::parse(reply->body, nullptr, false);
    EXPECT_EQ(answer["errorCode"], 1);
    EXPECT_EQ(answer["errormsg"], "停服维护");
}

}  // namespace
}  // namespace muyou::standin
