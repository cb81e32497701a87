// The image downloader over the loopback server: where each load is served from (memory, disk,
// network), overlapping loads sharing one download, the disk cache's measure and clean-up, the
// failures, and images loaded into image views and buttons.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/views/render/Render.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/TestImages.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/ImageDownloader.h"
#include "platform/views/web/WebImage.h"

using namespace platform;
using platform::test::LoopbackServer;
using platform::test::Reply;

namespace {

using platform::test::pngOf;

Reply imageReply(const std::string& bytes, double delay = 0) {
    Reply reply = Reply::text(bytes, "image/png");
    reply.delay = Duration(delay);
    return reply;
}

// What a load reported, and whether it came inside the load call.
struct Reported {
    std::optional<ImageLoad> load;
    int calls = 0;
};

class ImageDownloaderTest : public platform::test::UIFixture {
protected:
    ImageDownloader& downloader() { return ImageDownloader::shared(); }
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    std::shared_ptr<Reported> load(const std::string& address) {
        auto reported = std::make_shared<Reported>();
        downloader().load(address, [reported](const ImageLoad& load) {
            reported->load = load;
            ++reported->calls;
        });
        return reported;
    }
    bool waitFor(const std::vector<std::shared_ptr<Reported>>& loads) {
        return runUntil([&] {
            for (const auto& r : loads) {
                if (!r->calls) return false;
            }
            return true;
        });
    }

    LoopbackServer server;
};

TEST_F(ImageDownloaderTest, aSecondLoadComesFromMemoryAndAThirdAfterAMemoryClearFromDisk) {
    server.route("red.png", imageReply(pngOf(Color::rgb(255, 0, 0))));

    auto first = load(url("red.png"));
    EXPECT_EQ(first->calls, 0) << "a download never completes inside the call";
    ASSERT_TRUE(waitFor({first}));
    ASSERT_TRUE(first->load->loaded());
    EXPECT_EQ(first->load->source, ImageSource::Network);
    EXPECT_EQ(first->load->url, url("red.png"));
    EXPECT_EQ(first->load->image->size(), (Size{8, 6}));

    auto second = load(url("red.png"));
    ASSERT_EQ(second->calls, 1) << "an image in memory completes at once";
    EXPECT_EQ(second->load->source, ImageSource::Memory);
    EXPECT_EQ(second->load->image, first->load->image);

    downloader().clearMemory();
    EXPECT_EQ(downloader().memoryImage(url("red.png")), nullptr);
    auto third = load(url("red.png"));
    EXPECT_EQ(third->calls, 0);
    loop().runUntilIdle();
    ASSERT_EQ(third->calls, 1);
    ASSERT_TRUE(third->load->loaded());
    EXPECT_EQ(third->load->source, ImageSource::Disk);
    EXPECT_EQ(pixelAt(*third->load->image, {4, 3}).rgba8(), Color::rgb(255, 0, 0).rgba8());
    EXPECT_NE(downloader().memoryImage(url("red.png")), nullptr) << "what the disk gave is in memory again";

    EXPECT_EQ(server.requestsTo("red.png").size(), 1u);
}

TEST_F(ImageDownloaderTest, pastItsLimitTheMemoryLetsTheLeastRecentlyUsedImageGoAndTheDiskKeepsIt) {
    const std::vector<std::string> names{"red.png", "green.png", "blue.png"};
    const Color colors[] = {Color::rgb(255, 0, 0), Color::rgb(0, 255, 0), Color::rgb(0, 0, 255)};
    for (std::size_t i = 0; i < names.size(); ++i) server.route(names[i], imageReply(pngOf(colors[i])));
    downloader().setMemoryLimit(2 * 8 * 6 * 4);  // two of the 8 x 6 images

    for (const auto& name : names) ASSERT_TRUE(waitFor({load(url(name))}));
    EXPECT_EQ(downloader().memoryCount(), 2u);
    EXPECT_EQ(downloader().memoryImage(url("red.png")), nullptr);
    EXPECT_NE(downloader().memoryImage(url("blue.png")), nullptr);

    auto again = load(url("red.png"));
    loop().runUntilIdle();
    ASSERT_EQ(again->calls, 1);
    EXPECT_EQ(again->load->source, ImageSource::Disk);
    EXPECT_EQ(server.requestsTo("red.png").size(), 1u);
}

TEST_F(ImageDownloaderTest, twoLoadsAtOnceDownloadOnce) {
    server.route("slow.png", imageReply(pngOf(Color::rgb(0, 0, 255)), 0.3));
    auto first = load(url("slow.png"));
    ASSERT_TRUE(runUntil([&] { return server.inFlight() == 1; })) << "the download has reached the server";
    auto second = load(url("slow.png"));
    EXPECT_EQ(downloader().pendingCount(), 1u);

    ASSERT_TRUE(waitFor({first, second}));
    EXPECT_EQ(server.requestsTo("slow.png").size(), 1u);
    ASSERT_TRUE(first->load->loaded() && second->load->loaded());
    EXPECT_EQ(first->load->image, second->load->image);
    EXPECT_EQ(second->load->source, ImageSource::Network);
    EXPECT_EQ(downloader().pendingCount(), 0u);
}

TEST_F(ImageDownloaderTest, theMeasuredDiskSizeIsTheBytesDownloadedAndDropsToZeroAfterClearing) {
    const std::string red = pngOf(Color::rgb(255, 0, 0)), green = pngOf(Color::rgb(0, 255, 0), {40, 30});
    server.route("red.png", imageReply(red));
    server.route("green.png", imageReply(green));
    EXPECT_EQ(downloader().diskCachePath(), Sandbox::caches() / ImageDownloader::folderName);
    EXPECT_EQ(downloader().diskSize(), 0u) << "no folder yet";

    ASSERT_TRUE(waitFor({load(url("red.png")), load(url("green.png"))}));
    EXPECT_EQ(downloader().diskFileCount(), 2u);
    EXPECT_EQ(downloader().diskSize(), red.size() + green.size());
    EXPECT_TRUE(std::filesystem::exists(downloader().diskPathForURL(url("green.png"))));

    downloader().clearDisk();
    EXPECT_EQ(downloader().diskSize(), 0u);
    EXPECT_EQ(downloader().diskFileCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(downloader().diskCachePath()));
    EXPECT_NE(downloader().memoryImage(url("red.png")), nullptr) << "clearing the disk leaves memory alone";

    // With both caches empty the next load downloads again and fills the disk anew.
    downloader().clearMemory();
    auto again = load(url("red.png"));
    ASSERT_TRUE(waitFor({again}));
    EXPECT_EQ(again->load->source, ImageSource::Network);
    EXPECT_EQ(downloader().diskSize(), red.size());
}

TEST_F(ImageDownloaderTest, cleaningTheDiskRemovesOnlyFilesPastTheMaximumAge) {
    server.route("old.png", imageReply(pngOf(Color::rgb(255, 0, 0))));
    server.route("new.png", imageReply(pngOf(Color::rgb(0, 255, 0))));
    ASSERT_TRUE(waitFor({load(url("old.png"))}));
    advance(3 * 24 * 3600);
    ASSERT_TRUE(waitFor({load(url("new.png"))}));
    advance(4 * 24 * 3600 + 60);  // old.png is 7 days and a minute old, new.png 4 days

    downloader().cleanDisk();
    EXPECT_FALSE(std::filesystem::exists(downloader().diskPathForURL(url("old.png"))));
    EXPECT_TRUE(std::filesystem::exists(downloader().diskPathForURL(url("new.png"))));

    downloader().setMaxCacheAge(Duration(3600));
    downloader().cleanDisk();
    EXPECT_EQ(downloader().diskFileCount(), 0u);

    // Between tests the settings go back to their first values.
    downloader().setDownloadTimeout(Duration(1));
    downloader().reset();
    EXPECT_EQ(downloader().maxCacheAge(), Duration(7 * 24 * 3600));
    EXPECT_EQ(downloader().downloadTimeout(), Duration(15));
}

TEST_F(ImageDownloaderTest, failedLoadsSayWhyAndCacheNothing) {
    server.route("missing.png", Reply::text("<html>not here</html>", "text/html", 404));
    server.route("notes.txt", Reply::text("plain words", "text/plain"));
    server.route("broken.png", imageReply(pngOf(Color::rgb(1, 2, 3)).substr(0, 30)));
    const struct {
        std::string address;
        ImageLoadOutcome outcome;
    } cases[] = {
        {url("missing.png"), ImageLoadOutcome::HttpError},
        {url("notes.txt"), ImageLoadOutcome::NotAnImage},
        {url("broken.png"), ImageLoadOutcome::NotAnImage},
        {"http://127.0.0.1:1/nobody-listens.png", ImageLoadOutcome::Failed},
        {"ftp://127.0.0.1/a.png", ImageLoadOutcome::InvalidURL},
        {"", ImageLoadOutcome::InvalidURL},
        {"http://", ImageLoadOutcome::InvalidURL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        auto reported = load(c.address);
        EXPECT_EQ(reported->calls, 0);
        ASSERT_TRUE(waitFor({reported}));
        EXPECT_EQ(reported->calls, 1);
        EXPECT_EQ(reported->load->outcome, c.outcome);
        EXPECT_EQ(reported->load->image, nullptr);
        EXPECT_FALSE(reported->load->detail.empty());
        EXPECT_EQ(downloader().memoryImage(c.address), nullptr);
    }
    EXPECT_EQ(downloader().diskFileCount(), 0u);
    EXPECT_EQ(downloader().pendingCount(), 0u);
}

TEST_F(ImageDownloaderTest, cancelledLoadsNeverCompleteAndTheLastOneDropsTheDownload) {
    server.route("slow.png", imageReply(pngOf(Color::rgb(0, 0, 255)), 0.3));
    int firstCalls = 0;
    auto first = downloader().load(url("slow.png"), [&](const ImageLoad&) { ++firstCalls; });
    auto second = load(url("slow.png"));
    ASSERT_TRUE(runUntil([&] { return server.inFlight() == 1; }));

    first->cancel();
    EXPECT_TRUE(first->isCancelled());
    EXPECT_EQ(downloader().pendingCount(), 1u) << "the second load still waits for the download";
    ASSERT_TRUE(waitFor({second}));
    EXPECT_TRUE(second->load->loaded());
    EXPECT_EQ(firstCalls, 0);

    // Alone, a cancelled load takes its download with it.
    downloader().clearMemory();
    downloader().clearDisk();
    int thirdCalls = 0;
    auto third = downloader().load(url("slow.png"), [&](const ImageLoad&) { ++thirdCalls; });
    ASSERT_TRUE(runUntil([&] { return server.inFlight() == 1; }));
    third->cancel();
    EXPECT_EQ(downloader().pendingCount(), 0u);
    loop().runUntilIdle();
    EXPECT_EQ(thirdCalls, 0);
    EXPECT_EQ(downloader().memoryImage(url("slow.png")), nullptr);
}

TEST_F(ImageDownloaderTest, aPictureShownSmallIsDecodedToCoverItsBoxAndKeptBySizeFromOneDownload) {
    // Whole, this JPEG is more pixels than a decoder may make; at its shown size it is a fraction.
    Settings::set("MaxImagePixels", "1500000");
    const auto jpeg = test::threeBands({2400, 800})->jpegData(0.5);
    server.route("big.jpg", Reply::text(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    auto view = View::make<ImageView>(Rect(0, 0, 100, 100));  // 200 x 200 pixels at scale 2
    view->setContentMode(ContentMode::ScaleAspectFill);
    view->setClipsToBounds(true);
    window().addSubview(view);

    std::optional<ImageLoad> shown;
    setImageWithURL(*view, url("big.jpg"), nullptr, [&](const ImageLoad& load) { shown = load; }, ImageDecoding::ShownSize);
    auto whole = load(url("big.jpg"));
    ASSERT_TRUE(runUntil([&] { return shown.has_value() && whole->calls; }));
    EXPECT_EQ(server.requestsTo("big.jpg").size(), 1u) << "both sizes from one download";
    ASSERT_TRUE(shown->loaded()) << shown->detail;
    EXPECT_EQ(view->image(), shown->image);
    EXPECT_EQ(shown->image->pixelWidth(), 600) << "the smallest size that covers 200 x 200, proportions kept";
    EXPECT_EQ(shown->image->pixelHeight(), 200);
    EXPECT_EQ(downloader().memoryImage(url("big.jpg"), {200, 200}), shown->image);
    EXPECT_EQ(whole->load->outcome, ImageLoadOutcome::NotAnImage) << "whole, it is over the limit";
    EXPECT_EQ(downloader().memoryImage(url("big.jpg")), nullptr);
    // The middle third fills the view: green at both edges, as the whole picture aspect-filled shows it.
    const auto drawn = renderToImage(*view);
    for (const double x : {5.0, 50.0, 95.0}) {
        SCOPED_TRACE(x);
        const Color c = pixelAt(*drawn, {x, 50});
        EXPECT_LT(c.r, 0.2);
        EXPECT_GT(c.g, 0.8);
        EXPECT_LT(c.b, 0.2);
    }

    // After a memory clear, a new shown-size load reads the disk, which kept the bytes once.
    downloader().clearMemory();
    std::optional<ImageLoad> again;
    setImageWithURL(*view, url("big.jpg"), nullptr, [&](const ImageLoad& load) { again = load; }, ImageDecoding::ShownSize);
    ASSERT_TRUE(runUntil([&] { return again.has_value(); }));
    EXPECT_EQ(again->source, ImageSource::Disk);
    ASSERT_TRUE(again->loaded());
    EXPECT_EQ(again->image->pixelHeight(), 200);
    EXPECT_EQ(server.requestsTo("big.jpg").size(), 1u);
    Settings::set("MaxImagePixels", std::nullopt);
}

TEST_F(ImageDownloaderTest, anImageViewShowsThePlaceholderThenOnlyItsLastURL) {
    server.route("late.png", imageReply(pngOf(Color::rgb(255, 0, 0)), 0.3));
    server.route("soon.png", imageReply(pngOf(Color::rgb(0, 0, 255))));
    auto view = View::make<ImageView>(Rect(0, 0, 80, 60));
    window().addSubview(view);
    const auto placeholder = Image::solid(Color::rgb(200, 200, 200), {8, 6});

    int lateCalls = 0;
    setImageWithURL(*view, url("late.png"), placeholder, [&](const ImageLoad&) { ++lateCalls; });
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_TRUE(isLoadingImage(*view));
    ASSERT_TRUE(runUntil([&] { return server.inFlight() == 1; }));

    // The view is reused for another row before the first image arrives.
    std::optional<ImageLoad> soon;
    setImageWithURL(*view, url("soon.png"), placeholder, [&](const ImageLoad& load) { soon = load; });
    ASSERT_TRUE(runUntil([&] { return soon.has_value(); }));
    ASSERT_TRUE(soon->loaded());
    EXPECT_EQ(view->image(), soon->image);
    EXPECT_FALSE(isLoadingImage(*view));
    EXPECT_EQ(lateCalls, 0);
    EXPECT_EQ(pixelAt(*renderToImage(*view), {40, 30}).rgba8(), Color::rgb(0, 0, 255).rgba8());

    // Shown again later, the image comes from memory at once.
    setImageWithURL(*view, url("soon.png"), placeholder);
    EXPECT_EQ(view->image(), soon->image);
    EXPECT_FALSE(isLoadingImage(*view));
}

TEST_F(ImageDownloaderTest, aButtonLoadsItsImageAndBackgroundPerStateAndAFailureKeepsThePlaceholder) {
    server.route("icon.png", imageReply(pngOf(Color::rgb(0, 255, 0))));
    server.route("gone.png", Reply::text("", "image/png", 404));
    auto button = View::make<Button>(Rect(0, 0, 44, 44));
    window().addSubview(button);
    const auto placeholder = Image::named("约单头像加载");

    std::vector<ImageLoad> loads;
    const auto note = [&](const ImageLoad& load) { loads.push_back(load); };
    setImageWithURL(*button, url("icon.png"), ControlStateSelected, placeholder, note);
    setBackgroundImageWithURL(*button, url("gone.png"), ControlStateNormal, placeholder, note);
    EXPECT_EQ(button->imageForState(ControlStateSelected), placeholder);
    EXPECT_EQ(button->backgroundImageForState(ControlStateNormal), placeholder);
    ASSERT_TRUE(runUntil([&] { return loads.size() == 2; }));

    EXPECT_NE(button->imageForState(ControlStateSelected), placeholder);
    EXPECT_EQ(button->imageForState(ControlStateSelected)->size(), (Size{8, 6}));
    EXPECT_EQ(button->imageForState(ControlStateNormal), nullptr) << "the normal state's image is another place";
    EXPECT_EQ(button->backgroundImageForState(ControlStateNormal), placeholder);
}

TEST_F(ImageDownloaderTest, aViewThatGoesAwayBeforeItsImageArrivesIsLeftAlone) {
    server.route("slow.png", imageReply(pngOf(Color::rgb(0, 0, 255)), 0.2));
    auto view = View::make<ImageView>(Rect(0, 0, 10, 10));
    int calls = 0;
    setImageWithURL(*view, url("slow.png"), nullptr, [&](const ImageLoad&) { ++calls; });
    view.reset();
    ASSERT_TRUE(runUntil([&] { return downloader().pendingCount() == 0; }));
    EXPECT_EQ(calls, 0) << "the completion belongs to the view";
    EXPECT_NE(downloader().memoryImage(url("slow.png")), nullptr) << "the download itself was kept";
}

}  // namespace
