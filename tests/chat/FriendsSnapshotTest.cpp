// The friend list and a friend's detail as a person sees them at 375 x 667, against reference
// pictures: the list with its sections and index bar, the detail with its menu open. The head
// images and photos come from the stand-in's seed, served by the loopback server.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "FriendsFixture.h"
#include "app/testing/SeedPhotos.h"
#include "home/CityList.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "platform/core/ResourceFolder.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/WebImage.h"
#include "ui/lists/ListTableViewCell1.h"

namespace muyou::test {
namespace {

using platform::test::Reply;

class FriendsSnapshot : public FriendsFixture {
protected:
    void SetUp() override {
        FriendsFixture::SetUp();
        for (int i = 1; i <= 12; ++i) {
            const std::string name = "user" + std::to_string(i) + ".jpg";
            api.route("photos/" + name, Reply::text(seedPhoto(name), "image/jpeg"));
        }
    }
    std::string photo(int i) const { return api.baseUrl() + "photos/user" + std::to_string(i) + ".jpg"; }
    std::string entry(int id, const std::string& nickname) const {
        return R"({"_id":)" + std::to_string(id) + R"(,"nickname":")" + nickname + R"(","headPhotoUrl":")" + photo(id) +
               R"(","personChatId":"im)" + std::to_string(id) + R"("})";
    }
    // Lets every image in view arrive.
    void waitForImages() {
        EXPECT_TRUE(runUntil([&] {
            for (auto* image : ui.findAll<platform::ImageView>()) {
                if (platform::isLoadingImage(*image)) return false;
            }
            return true;
        }));
        finishRequests();
    }
};

TEST_F(FriendsSnapshot, theListWithSectionsAndIndex) {
    openList(friendsOf({entry(1, "安然"), entry(2, "阿福"), entry(3, "Amy"), entry(4, "白露"), entry(5, "Bob"),
                        entry(6, "陈晨"), entry(7, "丁香"), entry(8, "小满"), entry(9, "中秋"), entry(10, "周周")}));
    waitForImages();
    EXPECT_TRUE(ui.matchesReference("friend-list"));
}

TEST_F(FriendsSnapshot, theDetailWithItsMenuOpen) {
    writeCityFile(platform::Json::parse(R"([{"_id":110100,"areaName":"北京市"}])"));
    auto detail = openDetail(
        "6", platform::Json::parse(entry(6, "小满")),
        ok(R"({"user":{"_id":6,"nickname":"小满","gender":1,"age":23,"area":110100,"type":2,"friendCount":3,"mivuid":100006,"height":165,"vocation":3,"horoscope":5,"introduction":"喜欢跑步和看电影，周末常去公园拍照。","headPhotoUrl":")" +
           photo(6) + R"("},"photos":[")" + photo(9) + R"(",")" + photo(12) + R"("]})"));
    waitForImages();
    detail->menuButtonAction();
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("friend-detail-menu"));
}

}  // namespace
}  // namespace muyou::test
