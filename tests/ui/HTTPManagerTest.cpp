/*
 * Drives HTTPManager's form and image posts against a loopback server and checks what was sent,
 * which error kind comes back and what the user sees on the window. A test sets a route, calls
 * start() to post, and calls finish() to run the loop until the completion callback has filled the
 * shared result. Wire content is then read back from the server, and HUDs and toasts are followed
 * by advancing the clock. Since result lives as long as the fixture, a test that posts several
 * times has to clear it before each start(). The scaling test at the end needs neither window nor
 * server and calls the scaler directly.
 */
#include "net/HTTPManager.h"

#include <chrono>
#include <filesystem>
#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "net/FileUtil.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"
#include "ui/overlays/PostFeedbackViews.h"

namespace muyou {
namespace {

namespace fs = std::filesystem;
using platform::Color;
using platform::Image;
using platform::Size;
using platform::test::Reply;
using Fields = std::vector<std::pair<std::string, std::string>>;
using Kind = HTTPManagerError::Kind;

// Counts the callbacks as well as keeping the last outcome, so that a completion delivered twice
// is noticed. After a finished post exactly one of reply and error is set.
struct Result {
    int calls = 0;
    std::optional<Json> reply;
    std::optional<HTTPManagerError> error;
};

// The span only borrows the string's bytes, so the string has to stay alive for the whole call.
platform::ImageRef decode(const std::string& bytes) {
    return Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// The poster with the window feedback the app installs.
class HTTPManagerTest : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        installWindowPostFeedback();
    }
    // The timeout and the feedback are set through static calls and would carry over into the next
    // test, so both are put back here. Requests are cancelled first because their completion
    // lambda captures this fixture and writes to its result.
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        PostFeedback::install(nullptr);
        HTTPManager::setRequestTimeout(platform::Duration(60));
        UIFixture::TearDown();
    }

    // Starts a post; `images` none makes it a form post.
    void start(const std::string& path, const Json& parameters,
               const std::optional<std::vector<platform::ImageRef>>& images = std::nullopt,
               std::string base = {}) {
        // The path is appended as it stands and the tests give it without a leading slash, so the
        // base has to end with the separator. An empty base means the loopback server; another one
        // lets a test aim at a port where nobody listens.
        const std::string url = (base.empty() ? server.baseUrl() : base) + path;
        auto done = [this](const std::optional<Json>& reply, const std::optional<HTTPManagerError>& error) {
            ++result.calls;
            result.reply = reply;
            result.error = error;
        };
        // The test is for presence, not for content: an empty vector still takes the image route,
        // and only std::nullopt gives a form post.
        if (images) HTTPManager::create()->postImagesDataFromNetworkWithUrl(url, parameters, *images, done);
        else HTTPManager::create()->postDataFromNetworkWithUrl(url, parameters, done);
    }

    // Waits for the first callback, then drains the loop so that a second one would be counted
    // too. With calls left above zero from an earlier post the wait would end at once and the old
    // outcome would be checked.
    void finish() {
        ASSERT_TRUE(runUntil([&] { return result.calls > 0; }));
        loop().runUntilIdle();
        EXPECT_EQ(result.calls, 1);
        // Two booleans differ only when exactly one is true, so this rejects both "reply and
        // error" and "neither".
        EXPECT_NE(result.reply.has_value(), result.error.has_value());
    }

    platform::ProgressHUD* hud() { return platform::ProgressHUD::HUDForView(window()); }

    // Looks at the window's direct subviews only and returns the first toast in their order, or
    // null when there is none.
    platform::Toast* toast() {
        for (const auto& view : window().subviews()) {
            if (auto* t = dynamic_cast<platform::Toast*>(view.get())) return t;
        }
        return nullptr;
    }

    // GoogleTest builds a new fixture for each test, so routes and recorded requests never pass
    // from one test to the next.
    platform::test::LoopbackServer server;
    Result result;
};

TEST_F(HTTPManagerTest, acceptsOnlySuccessStatusesTheFourContentTypesAndJson) {
    struct Case {
        const char* name;
        Reply reply;
        std::optional<Kind> error;  // none: the reply is handed over
    };
    // The same well-formed refusal serves accepted and rejected rows, so in the status and content
    // type rows the body cannot be what decides.
    const char* refused = R"({"errorCode": 1, "errormsg": "不行"})";
    // The last two rows have an accepted content type and fail only at parsing. An empty body
    // counts as undecodable too, not as an empty reply.
    const Case cases[] = {
        {"JSON", Reply::json(refused), std::nullopt},
        {"text/json", Reply::text(refused, "text/json"), std::nullopt},
        {"text/javascript", Reply::text(refused, "text/javascript"), std::nullopt},
        {"HTML with a charset", Reply::text(refused, "text/html; charset=utf-8"), std::nullopt},
        {"201", Reply::json(refused, 201), std::nullopt},
        {"500", Reply::json(refused, 500), Kind::Status},
        {"302 without a place to go", Reply::json(refused, 302), Kind::Status},
        {"text/plain", Reply::text(refused, "text/plain"), Kind::ContentType},
        {"not JSON", Reply::text("<html>ok</html>", "text/html"), Kind::Undecodable},
        {"empty", Reply::json(""), Kind::Undecodable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the call count along with the outcome; otherwise finish() would return on the
        // previous round's callback.
        result = {};
        server.route("photo/findPhotoList", c.reply);
        start("photo/findPhotoList", {{"pageNum", "1"}});
        finish();
        if (c.error) {
            ASSERT_TRUE(result.error);
            EXPECT_EQ(result.error->kind, *c.error);
        } else {
            ASSERT_TRUE(result.reply);
            EXPECT_EQ((*result.reply)["errorCode"], 1);  // a refusal is the caller's to read
        }
        // A failed form post leaves its error on screen for a second, which would reach into the
        // next round.
        platform::StatusHUD::dismiss();
    }
}

TEST_F(HTTPManagerTest, formPostSendsTheKeysInAscendingOrderAndHidesItsHud) {
    server.route("photo/photosave", Reply::json(R"({"errorCode": 0})"));
    // The keys are given out of order on purpose, and cuserId as a number: the server must see
    // address, content, cuserId, token, with 42 as the text "42".
    start("photo/photosave", {{"token", "T"}, {"content", "今天"}, {"cuserId", 42}, {"address", "上海"}});
    // The HUD has to be up as soon as the post is started, before the loop has run.
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->frame(), window().bounds());
    EXPECT_TRUE(hud()->labelText().empty());
    finish();

    const auto sent = server.last("photo/photosave");
    EXPECT_THAT(sent.contentType, ::testing::StartsWith("application/x-www-form-urlencoded"));
    EXPECT_EQ(sent.form, (Fields{{"address", "上海"}, {"content", "今天"}, {"cuserId", "42"}, {"token", "T"}}));
    ASSERT_TRUE(hud());  // fading out
    advance(platform::ProgressHUD::animationDuration);
    EXPECT_FALSE(hud());
    EXPECT_FALSE(platform::StatusHUD::visible());
}

TEST_F(HTTPManagerTest, failedFormPostShowsRequestFailedForOneSecond) {
    server.route("order/queryZuOrder", Reply::json("{}", 500));
    // Has to exist before the post starts to catch the line logged on failure.
    platform::LogCapture log;
    start("order/queryZuOrder", {{"token", "T"}});
    finish();

    EXPECT_TRUE(log.contains("Error: "));
    auto* status = platform::StatusHUD::visible();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->kind(), platform::StatusHUD::Kind::Error);
    EXPECT_EQ(status->text(), "请求失败");
    EXPECT_FALSE(toast());
    // The two steps straddle the limit: at 0.99 seconds the message is still up, at 1.01 it is
    // gone.
    advance(0.99);
    EXPECT_TRUE(platform::StatusHUD::visible());
    EXPECT_FALSE(hud());
    advance(0.02);
    EXPECT_FALSE(platform::StatusHUD::visible());
}

TEST_F(HTTPManagerTest, imagePostSendsEachImageScaledAsPhotosPartsAfterTheSortedParameters) {
    server.route("photo/updateWasPhoto", Reply::json(R"({"errorCode": 0, "data": ["u1", "u2", "u3"]})"));
    const std::vector<platform::ImageRef> images = {Image::solid(Color::red(), {400, 300}),
                                                    Image::solid(Color::green(), {1600, 1200}),
                                                    Image::solid(Color::blue(), {200, 100})};
    start("photo/updateWasPhoto", {{"token", "T"}, {"cuserId", "42"}}, images);
    ASSERT_TRUE(hud());
    finish();
    EXPECT_FALSE(hud());  // removed at once

    const auto sent = server.last("photo/updateWasPhoto");
    EXPECT_THAT(sent.contentType, ::testing::StartsWith("multipart/form-data"));
    EXPECT_EQ(sent.form, (Fields{{"cuserId", "42"}, {"token", "T"}}));
    ASSERT_EQ(sent.files.size(), 3u);
    // Width always becomes 800 and height follows: 400 x 300 is doubled, 1600 x 1200 is halved,
    // and 200 x 100 is enlarged four times to 800 x 400.
    const Size sizes[] = {{800, 600}, {800, 600}, {800, 400}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent.files[i].name, "photos");
        // Names count from zero in the order of the images: "0.png", "1.png", "2.png".
        EXPECT_EQ(sent.files[i].fileName, std::to_string(i) + ".png");
        EXPECT_EQ(sent.files[i].contentType, "image/jpg/png/jpeg");
        EXPECT_TRUE(sent.files[i].content.starts_with("\xff\xd8"));  // JPEG, whatever the name says
        const auto image = decode(sent.files[i].content);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), sizes[i]);
    }
    // "headimage.png" holds the last image, as PNG.
    const auto head = FileUtil::readFile((platform::Sandbox::documents() / "Caches/headimage.png").string());
    ASSERT_TRUE(head);
    EXPECT_TRUE(std::string(head->begin(), head->end()).starts_with("\x89PNG"));
    // This is the scaled size of the third image, not its original 200 x 100. Either of the others
    // would read 800 x 600.
    EXPECT_EQ(Image::decode(*head)->size(), (Size{800, 400}));
}

TEST_F(HTTPManagerTest, anImageTallerThanOneBitmapIsStillSentWhole) {
    // 100 x 5000 at width 800 is 800 x 40000: more rows than one drawing may have.
    server.route("photo/updateWasPhoto", Reply::json(R"({"errorCode": 0})"));
    start("photo/updateWasPhoto", {{"token", "T"}}, std::vector{Image::solid(Color::red(), {100, 5000})});
    finish();
    ASSERT_TRUE(result.reply);
    const auto sent = server.last("photo/updateWasPhoto");
    ASSERT_EQ(sent.files.size(), 1u);
    const auto& jpeg = sent.files[0].content;
    // Asking for no more than a minimum width lets the decoder reduce the very tall picture
    // instead of building all 40000 rows.
    const auto image = Image::decode(std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()),
                                     1, /*minPixelWidth=*/100);
    ASSERT_TRUE(image);
    // The factor is 40000 / 800 = 50, so a picture decoded 100 wide has to be 5000 high. A cut-off
    // image would break the ratio.
    EXPECT_EQ(image->size().width * 40000 / 800, image->size().height);  // decoded small, same shape
}

TEST_F(HTTPManagerTest, anImageThatCannotBePreparedFailsThePostAndSendsNothing) {
    // 1 x 100 at width 800 would be 800 x 80000, beyond what a JPEG can hold.
    server.route("photo/updateWasPhoto", Reply::json(R"({"errorCode": 0})"));
    // The first image is fine and only the second cannot be prepared, which shows that one bad
    // image stops the whole post and is not just left out.
    start("photo/updateWasPhoto", {{"token", "T"}},
          std::vector{Image::solid(Color::red(), {40, 30}), Image::solid(Color::red(), {1, 100})});
    finish();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->kind, Kind::ImageUnprepared);
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(hud());
    ASSERT_TRUE(toast());
    EXPECT_EQ(toast()->text(), "连接超时,请检查网络");
}

TEST_F(HTTPManagerTest, imagePostWithoutImagesSendsTheParametersOnly) {
    server.route("user/updatePersonalimage", Reply::json(R"({"errorCode": 0})"));
    // An empty vector, not std::nullopt, so this goes through the image post with nothing to
    // attach.
    start("user/updatePersonalimage", {{"token", "T"}}, std::vector<platform::ImageRef>{});
    finish();
    EXPECT_EQ(server.last("user/updatePersonalimage").form, (Fields{{"token", "T"}}));
    EXPECT_TRUE(server.last("user/updatePersonalimage").files.empty());
    // The head image is written from the last image, and here there is none.
    EXPECT_FALSE(fs::exists(platform::Sandbox::documents() / "Caches/headimage.png"));
}

TEST_F(HTTPManagerTest, failedImagePostShowsTheTimeoutToastAboveTheBottomForThreeSeconds) {
    struct Case {
        const char* name;
        bool reachable;
    };
    for (const Case c : {Case{"status 500", true}, Case{"nobody listening", false}}) {
        SCOPED_TRACE(c.name);
        result = {};
        const platform::test::ClosedPort closed;
        const std::string base = c.reachable ? std::string() : closed.baseUrl();
        // The body claims success, but status 500 has to win over it.
        server.route("user/updatePersonHeardPhoto", Reply::json(R"({"errorCode": 0})", 500));
        platform::LogCapture log;
        start("user/updatePersonHeardPhoto", {{"token", "T"}}, std::vector{Image::solid(Color::red(), {40, 30})},
              base);
        finish();

        EXPECT_EQ(result.error->kind, c.reachable ? Kind::Status : Kind::Transport);
        EXPECT_FALSE(hud());
        // Unlike a failed form post, a failed image post shows no status HUD and logs no error
        // line; the toast is its only sign.
        EXPECT_FALSE(platform::StatusHUD::visible());
        EXPECT_FALSE(log.contains("Error: "));
        ui.expectToast("连接超时,请检查网络");
        const auto bounds = window().bounds();
        // The gap below the toast grows with the window: 70 points at width 320, about 82 at width
        // 375.
        EXPECT_DOUBLE_EQ(ui.find<platform::Toast>().frame().maxY(), bounds.maxY() - bounds.width() * 70 / 320);
        advance(2.99);
        EXPECT_TRUE(toast());
        // Passes the three seconds by a hundredth and then lets the whole fade-out run, since the
        // toast stays on the window while it fades.
        advance(0.02 + platform::Toast::fadeDuration);
        EXPECT_FALSE(toast());
    }
}

// The poster's limit is its own, with no grace for a small body: a silent server fails a form
// or an image post after exactly the limit, not one and a half times it.
TEST_F(HTTPManagerTest, silentServerFailsAPostAfterExactlyItsLimit) {
    // Long enough that a busy machine's scheduling cannot blur one limit into one and a half.
    const double limit = 2.0;
    HTTPManager::setRequestTimeout(platform::Duration(limit));
    Reply silent;
    silent.silent = true;
    server.route("photo/photosave", silent);
    for (const bool withImage : {false, true}) {
        SCOPED_TRACE(withImage ? "image post" : "form post");
        result = {};
        // The limit runs in real time, not on the clock that advance() moves, so it is measured
        // with a steady clock.
        const auto begun = std::chrono::steady_clock::now();
        if (withImage) {
            start("photo/photosave", {{"token", "T"}}, std::vector{Image::solid(Color::red(), {40, 30})});
        } else {
            start("photo/photosave", {{"token", "T"}});
        }
        finish();
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->kind, Kind::TimedOut);
        EXPECT_GE(elapsed, limit);
        // With a limit of 2 seconds the bound is 2.9, just under the 3.0 that one and a half times
        // would take.
        EXPECT_LT(elapsed, limit * 1.45);  // short of the one and a half times of the request service
        platform::StatusHUD::dismiss();
    }
}

TEST_F(HTTPManagerTest, aReplyTooLongToReadFailsThePost) {
    platform::Settings::set("MaxReplyBytes", "64");
    // The doubled braces are fmt's escape for single ones. The hundred filler characters alone
    // exceed the 64 bytes allowed, and the JSON is otherwise valid, so only the length can fail
    // the post.
    server.route("photo/findPhotoList", Reply::json(fmt::format(R"({{"errorCode": 0, "data": "{}"}})", std::string(100, 'x'))));
    start("photo/findPhotoList", {{"token", "T"}});
    finish();
    ASSERT_TRUE(result.error);
    // Reported as a transport failure, not as undecodable: the reply never gets as far as parsing.
    EXPECT_EQ(result.error->kind, Kind::Transport);
    auto* status = platform::StatusHUD::visible();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), "请求失败");
}

TEST(HTTPManagerScaling, scalesToTheTargetWidthKeepingTheAspect) {
    const std::pair<Size, Size> cases[] = {{{400, 300}, {800, 600}}, {{1600, 1200}, {800, 600}}, {{800, 1}, {800, 1}}};
    for (const auto& [from, to] : cases) {
        // The source has scale 2, so 400 x 300 points are already 800 x 600 pixels. The result
        // must count 800 in points and in pixels alike, which needs scale 1.
        const auto scaled = HTTPManager::imageCompressForWidth(Image::solid(Color::red(), from, 2), 800);
        ASSERT_TRUE(scaled);
        EXPECT_EQ(scaled->size(), to);
        EXPECT_EQ(scaled->scale(), 1);
        EXPECT_EQ(scaled->pixelWidth(), 800);
    }
    EXPECT_FALSE(HTTPManager::imageCompressForWidth(nullptr, 800));
}

}  // namespace
}  // namespace muyou
