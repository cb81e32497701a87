// The post detail as a person sees it, compared with its reference pictures: the owner's open
// post scrolled to its orders, and a closed post under its stamp.

#include <gtest/gtest.h>

#include "PostDetailFixture.h"
#include "app/testing/SeedPhotos.h"
#include "platform/testing/LoopbackServer.h"

namespace muyou::test {
namespace {

using platform::Json;

class PostDetailSnapshot : public PostDetailFixture {};

TEST_F(PostDetailSnapshot, theOwnersOpenPostWithItsOrders) {
    api.route("pics/head1.jpg", platform::test::Reply::text(seedPhoto("user3.jpg"), "image/jpeg"));
    api.route("pics/head2.jpg", platform::test::Reply::text(seedPhoto("user8.jpg"), "image/jpeg"));
    Json first = order(11, 0, "小雨"), second = order(12, 3, "阿杰"), third = order(13, 4, "林林");
    first["headPhotoUrl"] = api.baseUrl() + "pics/head1.jpg";
    second["headPhotoUrl"] = api.baseUrl() + "pics/head2.jpg";
    second["gender"] = 1;
    third["needAccept"] = 1;
    routeSkillPost(Json::array({post()}), Json::array({first, second, third}));
    auto detail = open(true);
    ASSERT_TRUE(ui.scrollToRow(*detail->tableView(), {1, 1}));
    ui.settle();
    finishRequests();
    EXPECT_TRUE(ui.matchesReference("post-detail-orders"));
}

TEST_F(PostDetailSnapshot, aClosedPostUnderItsStamp) {
    routeSkillPost(Json::array({post(0)}), Json::array());
    open(true, "7");
    EXPECT_TRUE(ui.matchesReference("post-detail-closed"));
}

}  // namespace
}  // namespace muyou::test
