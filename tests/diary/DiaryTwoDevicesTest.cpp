// A diary post between two devices against one stand-in service (in process): the app runs on a
// home folder of each friend's own (the seeded 小柚 and 阿杰 are friends), and the test moves
// from one device to the other the way the person holding it would pick it up: the app starts
// again on that device's home and signs its user in with the credentials it keeps there.
//
// 小柚 writes a post of text and two photos from the album; 阿杰 sees it in the friends' moments
// feed, with both photos, and likes it; 小柚's diary shows the one like; 小柚 deletes it, and
// 阿杰's feed no longer has it after a pull.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/testing/AppFixture.h"
#include "diary/ChatFriendActionCell1.h"
#include "diary/ChatFriendActionController1.h"
#include "diary/HomeMoodDiaryModel.h"
#include "diary/MoodDiaryCell1.h"
#include "diary/MoodDiaryPubilshViewController.h"
#include "diary/MoodDiaryViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMKit.h"
#include "platform/media/MediaScript.h"
#include "platform/testing/TestImages.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/web/WebImage.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

namespace fs = std::filesystem;
namespace kits = platform::kits;

constexpr const char* kTwoDevicesPassword = "moment12";

// One friend's device: the home folder the app keeps its state in, and who uses it.
struct FriendDevice {
    std::string phone;
    std::int64_t userId = 0;
    fs::path home;
    bool signedInOnce = false;
};

class DiaryTwoDevices : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The stand-in stamps a post with the real time: the app's clock starts from it too, so a
        // post just written reads "刚刚".
        loop().clock().setManualWallTime(
            std::chrono::floor<platform::WallTime::duration>(std::chrono::system_clock::now()));
        platform::resetMediaScript();
        useStandin();
        poster = {.phone = "13800000001", .userId = 1, .home = home() / "device-xiaoyou"};  // 小柚
        reader = {.phone = "13800000002", .userId = 2, .home = home() / "device-ajie"};     // 阿杰
        for (const FriendDevice* device : {&poster, &reader}) {
            fs::create_directories(device->home);
            setStandinPassword(device->phone, kTwoDevicesPassword);
        }
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        kits::IMClient::shared().reset();
        platform::Settings::set("IMServiceURL", std::nullopt);
        platform::Sandbox::setHome(home());
        platform::resetMediaScript();
        AppFixture::TearDown();
    }

    // Picks up `device`: the app starts on its home folder and its user is signed in, through
    // the "我的" form the first time and by the app's own automatic sign-in after that.
    void pickUp(FriendDevice& device) {
        platform::Sandbox::setHome(device.home);
        // A new home drops the settings set in code: the device is pointed at the service again.
        useStandin();
        platform::Settings::set("IMServiceURL", standinService()->imBaseURL());
        if (launched) {
            relaunch();
        } else {
            launch();
            launched = true;
        }
        finishRequests();
        if (!device.signedInOnce) {
            signInOnMyTab(device.phone, kTwoDevicesPassword);
            finishRequests();
            device.signedInOnce = true;
        }
        ASSERT_TRUE(waitFor([] { return UserPersonalInfo::instance()->token.has_value(); })) << device.phone;
        ASSERT_EQ(UserPersonalInfo::instance()->_id, device.userId);
    }

    // The photo library of the device in front holds `colours.size()` photos of those colours.
    static void fillAlbum(const std::vector<platform::Color>& colours) {
        for (std::size_t i = 0; i < colours.size(); ++i) {
            const fs::path path = platform::photoLibraryFolder() / "相机胶卷" / ("IMG_000" + std::to_string(i + 1) + ".png");
            fs::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << platform::test::pngOf(colours[i], {480, 360});
        }
    }

    MoodDiaryViewController1& openOwnDiary() {
        EXPECT_TRUE(ui.tapTab("我的"));
        EXPECT_TRUE(ui.settle());
        EXPECT_TRUE(ui.tap("心情日记"));
        finishRequests();
        auto* diary = ui.top<MoodDiaryViewController1>();
        if (!diary) throw platform::test::DriverFailure("心情日记 did not open");
        return *diary;
    }

    ChatFriendActionController1& openFeed() {
        EXPECT_TRUE(ui.tapTab("租友"));
        finishRequests();
        auto* row = ui.findByAccessibilityLabel("好友动态");
        if (!row) throw platform::test::DriverFailure("no 好友动态 row");
        EXPECT_TRUE(ui.tap(*row));
        finishRequests();
        auto* feed = ui.top<ChatFriendActionController1>();
        if (!feed) throw platform::test::DriverFailure("好友动态 did not open the feed");
        return *feed;
    }

    // The feed's row of the post `id`, scrolled into view; none when the feed does not hold it.
    ChatFriendActionCell1* feedRow(ChatFriendActionController1& feed, const std::string& id) {
        const auto& rows = feed.dataSource;
        const auto found = std::find_if(rows.begin(), rows.end(), [&](const auto& post) { return post->photoid == id; });
        if (found == rows.end()) return nullptr;
        return dynamic_cast<ChatFriendActionCell1*>(
            ui.scrollToRow(*feed.mainTableView, {0, static_cast<int>(found - rows.begin())}));
    }

    // Whether `image` is, at its middle, about `colour` (the upload re-encodes the photo).
    static bool isAbout(const platform::ImageRef& image, const platform::Color& colour) {
        if (!image) return false;
        const std::uint32_t p =
            platform::test::pixel(image->surface(), image->pixelWidth() / 2, image->pixelHeight() / 2);
        const int got[3] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
        const int want[3] = {int(colour.r * 255 + 0.5), int(colour.g * 255 + 0.5), int(colour.b * 255 + 0.5)};
        for (int c = 0; c < 3; ++c) {
            if (std::abs(got[c] - want[c]) > 24) return false;
        }
        return true;
    }

    FriendDevice poster, reader;
    bool launched = false;
};

TEST_F(DiaryTwoDevices, aPostWithTwoPhotosIsSeenAndLikedByTheFriendAndOnceDeletedLeavesTheFeed) {
    const std::vector<platform::Color> colours = {platform::Color::rgb(230, 120, 60), platform::Color::rgb(60, 140, 230)};

    // 小柚 writes the post with two photos picked from the album.
    pickUp(poster);
    fillAlbum(colours);
    auto& diary = openOwnDiary();
    ASSERT_TRUE(diary.dataSource().empty());
    ASSERT_TRUE(ui.tap("添加"));
    ASSERT_TRUE(ui.settle());
    auto* compose = ui.top<MoodDiaryPubilshViewController>();
    ASSERT_NE(compose, nullptr);
    for (const char* asset : {"相机胶卷/IMG_0001.png", "相机胶卷/IMG_0002.png"}) {
        SCOPED_TRACE(asset);
        ASSERT_TRUE(ui.tap(compose->publishView().addButton()));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.tapAlertButton("从相册中选取"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.pickPhoto(asset));
        ASSERT_TRUE(ui.settle());
    }
    ASSERT_TRUE(ui.typeInto(compose->publishView().textView(), "周末去看海"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"发布成功"});
    finishRequests(1.2);
    ASSERT_EQ(ui.topController(), &diary);
    ASSERT_EQ(diary.dataSource().size(), 1u);
    const std::string id = diary.dataSource()[0]->_id.value_or("");
    ASSERT_FALSE(id.empty());
    const auto urls = diaryImageUrls(diary.dataSource()[0]->images);
    ASSERT_EQ(urls.size(), 2u);

    // 阿杰 sees it among the friends' moments, as 小柚's, with both photos, and likes it.
    pickUp(reader);
    auto& feed = openFeed();
    ASSERT_TRUE(ui.pullToRefresh(*feed.mainTableView));
    finishRequests();
    auto* row = feedRow(feed, id);
    ASSERT_NE(row, nullptr) << "the friend's post is in the feed";
    EXPECT_EQ(row->nameLabel->text(), "小柚");
    EXPECT_EQ(row->contentLabel->text(), "周末去看海");
    EXPECT_EQ(row->imagesArray(), (std::vector<std::string>{urls[0], urls[1]}));
    EXPECT_EQ(row->supportLabel->text(), "0");
    EXPECT_EQ(row->timeLabel->text(), "刚刚");
    ASSERT_TRUE(waitFor([&] {
        return !platform::isLoadingImage(*row->btnArray()[0]) && !platform::isLoadingImage(*row->btnArray()[1]);
    }));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(ui.isOnScreen(*row->btnArray()[i]));
        EXPECT_TRUE(isAbout(row->btnArray()[i]->imageForState(platform::ControlStateNormal), colours[i]))
            << "the photo came down as it went up";
    }
    ASSERT_TRUE(ui.tap(*row->supportBtn));
    finishRequests();
    row = feedRow(feed, id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->supportLabel->text(), "1");
    EXPECT_EQ(row->supportBtn->currentImage()->name(), "zan-dianji");
    // The service keeps the like as 阿杰's: a pull reads it back.
    ASSERT_TRUE(ui.pullToRefresh(*feed.mainTableView));
    finishRequests();
    row = feedRow(feed, id);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->supportLabel->text(), "1");
    EXPECT_EQ(row->supportBtn->currentImage()->name(), "zan-dianji");

    // 小柚's diary shows the one like (not 小柚's own: the button stays unliked), and 小柚
    // deletes the post.
    pickUp(poster);
    auto& ownDiary = openOwnDiary();
    ASSERT_EQ(ownDiary.dataSource().size(), 1u);
    ASSERT_EQ(ownDiary.dataSource()[0]->_id, id);
    auto* cell = dynamic_cast<MoodDiaryCell1*>(ui.scrollToRow(ownDiary.mainTableView(), {0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->supportLabel().text(), "1");
    EXPECT_EQ(cell->supportBtn().currentImage()->name(), "zan-weidianji");
    EXPECT_EQ(cell->timeLabel().text(), "刚刚");
    ASSERT_TRUE(ui.tap(cell->delButton()));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    ASSERT_TRUE(ui.settle());  // the alert goes, then its action asks for the delete
    finishRequests();
    ui.expectToast("删除成功");
    EXPECT_TRUE(ownDiary.dataSource().empty());

    // 阿杰's next pull no longer has it.
    pickUp(reader);
    auto& laterFeed = openFeed();
    ASSERT_TRUE(ui.pullToRefresh(*laterFeed.mainTableView));
    finishRequests();
    EXPECT_EQ(feedRow(laterFeed, id), nullptr);
    EXPECT_FALSE(ui.shows("周末去看海"));
}

}  // namespace
}  // namespace muyou::test
