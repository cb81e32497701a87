// Reference pictures (375 x 667) of the friend requests with a row in each state and of the
// friend request form.

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "FriendRequestsFixture.h"
#include "app/testing/SeedPhotos.h"
#include "platform/core/ResourceFolder.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/WebImage.h"

namespace muyou::test {
namespace {

class FriendRequestSnapshots : public FriendRequestsFixture {
protected:
    // Serves a seeded photo of the stand-in as the API server's own file.
    void servePhoto(const std::string& name) {
        // The route has to match the path photoUrl puts after the base URL, or the rows would ask
        // for a photo nobody serves.
        api.route("photos/" + name, platform::test::Reply::text(seedPhoto(name), "image/jpeg"));
    }
    std::string photoUrl(const std::string& name) { return api.baseUrl() + "photos/" + name; }
};

TEST_F(FriendRequestSnapshots, theRequestsWithARowOfEachState) {
    for (const char* name : {"user1.jpg", "user2.jpg", "user3.jpg"}) servePhoto(name);
    // The doubled braces are literal JSON braces for fmt::format, and each single pair takes a
    // photo URL. The rows cover status 0, 1 and 2, then a status 0 row with a null nickname and an
    // empty photo URL.
    const std::string list = fmt::format(
        R"([{{"_id":4,"status":0,"userId":101,"nickname":"小柚","friendname":"你好，交个朋友吧","headPhotoUrl":"{}"}},)"
        R"({{"_id":3,"status":1,"userId":102,"nickname":"阿杰","friendname":"周末一起爬山","headPhotoUrl":"{}"}},)"
        R"({{"_id":2,"status":2,"userId":103,"nickname":"晴天","friendname":"","headPhotoUrl":"{}"}},)"
        R"({{"_id":1,"status":0,"userId":104,"nickname":null,"friendname":"图片还没到","headPhotoUrl":""}}])",
        photoUrl("user1.jpg"), photoUrl("user2.jpg"), photoUrl("user3.jpg"));
    api.route(kFindFriendListPath, accepted(list));
    auto screen = push(std::make_shared<friendApplicationViewController>());
    // Photos load apart from the list, so the picture waits for them. Only rows 0 to 2 are
    // checked, since the fourth has no URL to load. A row without a cell yet counts as not ready
    // and is asked again.
    ASSERT_TRUE(waitFor([&] {
        for (int row = 0; row < 3; ++row) {
            auto* cell = static_cast<FriendApplicationCell*>(screen->tableView()->cellForRow({0, row}));
            if (!cell || platform::isLoadingImage(cell->headImgView())) return false;
        }
        return true;
    }));
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("friend-requests"));
}

// Nothing is typed and no IM id is set, so the reference shows the form as it first opens.
TEST_F(FriendRequestSnapshots, theRequestForm) {
    auto form = std::make_shared<friendVerifyViewController>();
    form->setUserId("6");
    push(form);
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("friend-request-form"));
}

}  // namespace
}  // namespace muyou::test
