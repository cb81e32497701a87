// The user page as a person sees it at 375 x 667, against reference pictures: the normal page,
// the friend-request mode, the open menu, the enlarged head image with its save panel and the
// share sheet. The photos come from the stand-in's seed, served by the loopback server.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "UserPageFixture.h"
#include "app/testing/SeedPhotos.h"
#include "home/CityList.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserFooterView.h"
#include "home/HomeUserHeadView.h"
#include "home/UserHeaderImageView.h"
#include "platform/core/ResourceFolder.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/WebImage.h"

namespace muyou::test {
namespace {

using platform::test::Reply;

// Compares whole screens with stored reference pictures. SetUp scripts the city list, the photos
// and both page replies, so that each picture is drawn from fixed data. The tests open the page
// through openLoaded, bring it into one state, let the animations settle and then compare; the
// footer, which is tested without a page, goes straight onto the root view. A test that opens the
// shared photo viewer also has to close it again.
class UserPageSnapshot : public UserPageFixture {
protected:
    // The base class goes first, since the routes and URLs below need its running server.
    void SetUp() override {
        UserPageFixture::SetUp();
        writeCityFile(platform::Json::parse(R"([{"_id":110100,"areaName":"北京市"}])"));
        // These photos are really served, because their pixels are part of the reference pictures.
        for (const char* name : {"user6.jpg", "user9.jpg", "user12.jpg", "user15.jpg"}) {
            api.route(std::string("photos/") + name, Reply::text(seedPhoto(name), "image/jpeg"));
        }
        const std::string photos = "photos/";
        // The pieces are the offer, the person and the photo list. The URLs carry the server's own
        // address, so they are put together at run time. The first photo is the head image, the
        // other three fill the strip.
        api.route("letoneself/getRentoutUserInfo",
                  pageOf(6, R"("price":6050,"starttime":540,"endtime":1305,"rentalrange":"101,3,5","skill":"拍照,夜跑","ask":"工作日晚上和周末都可以，请提前一天预约")",
                         R"("nickname":"小满","gender":1,"age":23,"area":110100,"type":2,"friendCount":3,"mivuid":100006,"height":165,"vocation":3,"horoscope":"5","introduction":"喜欢跑步和看电影，周末常去公园拍照。","headPhotoUrl":")" +
                             api.baseUrl() + photos + R"(user6.jpg")",
                         "[\"" + api.baseUrl() + photos + "user9.jpg\",\"" + api.baseUrl() + photos + "user12.jpg\",\"" +
                             api.baseUrl() + photos + "user15.jpg\"]"));
        // The friend-request mode asks another address. Its record differs on purpose, for
        // instance in type 0, which removes the verification from the head view.
        api.route("user/queryUserInfoByUser",
                  ok(R"({"user":{"_id":6,"nickname":"小满","gender":1,"age":23,"area":110100,"type":0,"mivuid":100006,"vocation":7,"horoscope":10,"introduction":"想认识一起跑步的朋友。","headPhotoUrl":")" +
                     api.baseUrl() + photos + R"(user6.jpg"},"photos":[")" + api.baseUrl() + photos + R"(user9.jpg"]})"));
    }

    // Opens the page and waits for every picture it shows.
    std::shared_ptr<UserViewController> openLoaded(bool friendMode) {
        auto page = openPage("6", friendMode);
        // A picture still loading would make the comparison depend on timing. The head image is
        // asked first, then each thumbnail; while the photo row has no cell yet, the answer is
        // "not ready".
        EXPECT_TRUE(runUntil([&] {
            if (platform::isLoadingImage(*page->headView()->imageView)) return false;
            // Gives null until the table has made the cell, and looking at its thumbnails before
            // that would fail.
            auto* strip = dynamic_cast<HomeUserImageCell*>(page->mainTabkeView()->cellForRow({0, 0}));
            if (!strip) return false;
            for (const auto& thumbnail : strip->thumbnails()) {
                if (platform::isLoadingImage(*thumbnail)) return false;
            }
            return true;
        }));
        finishRequests();
        return page;
    }
};

TEST_F(UserPageSnapshot, theNormalPage) {
    openLoaded(false);
    EXPECT_TRUE(ui.matchesReference("user-page"));
}

TEST_F(UserPageSnapshot, theEndOfThePageWithItsFooterAndButtons) {
    auto page = openLoaded(false);
    // Scrolled by its content, so the table itself shows its end above the fixed buttons.
    ui.swipe(*page->mainTabkeView(), 0, -500);
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("user-page-end"));
}

TEST_F(UserPageSnapshot, theFooterViewWithItsTwoButtons) {
    // Made as wide as the screen and 160 high, enough for two buttons of 40 points at 40 and 100.
    auto footer = HomeUserFooterView::create(platform::Rect(0, 0, 375, 160));
    footer->setBackgroundColor(platform::Color::whiteColor());
    root->view()->addSubview(footer);
    EXPECT_TRUE(ui.matchesReference("user-footer-view"));
}

TEST_F(UserPageSnapshot, theFriendRequestMode) {
    openLoaded(true);
    EXPECT_TRUE(ui.matchesReference("user-page-friend-request"));
}

TEST_F(UserPageSnapshot, theOpenMenu) {
    auto page = openLoaded(false);
    // Called directly, so the picture depends on the open menu and not on finding its button.
    page->MenuShowAndMiss1();
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("user-page-menu"));
}

TEST_F(UserPageSnapshot, theViewerWithItsPanel) {
    auto page = openLoaded(false);
    ui.tap(*page->headView()->imageView);
    ui.settle();
    ui.longPress(UserHeaderImageView::shared()->headImgView());
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("user-page-viewer"));
    // The viewer is shared and outlives the page, so the panel and then the picture are closed
    // here; otherwise both would still lie over the screen of a later test.
    UserHeaderImageView::shared()->touchBackMenuViewAction();
    UserHeaderImageView::shared()->dismiss();
    ui.settle();
}

TEST_F(UserPageSnapshot, theShareSheet) {
    // Set before the sheet opens, because its height and rows depend on which apps are there; with
    // both it has its full height.
    platform::kits::WeChatKit::setWXAppInstalled(true);
    platform::kits::WeChatKit::setWXAppSupportApi(true);
    platform::kits::QQKit::setQQInstalled(true);
    platform::kits::QQKit::setQQSupportApi(true);
    auto page = openLoaded(false);
    page->showMenu();
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("user-page-share"));
}

}  // namespace
}  // namespace muyou::test
