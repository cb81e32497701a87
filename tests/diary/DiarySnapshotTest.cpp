// The own mood diary as a person sees it at 375 x 667, against a reference picture: a post of
// text and four photos (the stand-in's seed portraits, served by the loopback server), then a
// post of text alone, each with its time, views and likes.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "DiaryFixture.h"
#include "app/testing/SeedPhotos.h"
#include "platform/core/DateSettings.h"
#include "platform/core/ResourceFolder.h"
#include "platform/views/web/WebImage.h"

namespace muyou::test {
namespace {

class DiarySnapshot : public DiaryFixture {
protected:
    void TearDown() override {
        platform::DateSettings::reset();
        DiaryFixture::TearDown();
    }
};

TEST_F(DiarySnapshot, theOwnDiaryWithAFourPhotoPost) {
    platform::DateSettings::setTimeZone("Asia/Shanghai");
    // 2023-11-15 09:00 in Shanghai; the posts were made at 06:13 and the evening before.
    loop().clock().setManualWallTime(platform::test::shanghai(2023, 11, 15, 9, 0));
    std::string images;
    for (const char* name : {"user6.jpg", "user9.jpg", "user12.jpg", "user15.jpg"}) {
        api.route(std::string("photos/") + name, platform::test::Reply::text(seedPhoto(name), "image/jpeg"));
        images += api.baseUrl() + "photos/" + name + ",";
    }
    api.route("photo/findPhotoList",
              ok("[" + post(1, "周末和朋友去公园跑步，拍了几张照片，天气真好。", images, R"("readCount":12,"praiseCount":48,"isPraise":1)") +
                 "," +
                 R"({"_id":2,"dyname":"今天学会了做红烧肉。","images":"","createTime":1699970000000,"readCount":3,"praiseCount":20,"isPraise":0})" +
                 "]"));
    auto diary = openDiary();
    auto& first = row(*diary, 0);
    ASSERT_TRUE(runUntil([&] {
        for (const auto& button : first.btnArray()) {
            if (platform::isLoadingImage(*button)) return false;
        }
        return true;
    }));
    ASSERT_TRUE(ui.settle());
    EXPECT_EQ(first.timeLabel().text(), "2小时前");
    EXPECT_EQ(row(*diary, 1).timeLabel().text(), "昨天 21:53");
    EXPECT_TRUE(ui.matchesReference("diary_own_four_photos"));
}

}  // namespace
}  // namespace muyou::test
