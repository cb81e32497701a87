// The moments feed end to end against the stand-in: a friend's post shows with the friend's
// name, a like reaches the friend's diary, and a post the friend deleted is gone at the next pull.

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "MomentsFixture.h"
#include "diary/ChatFriendActionController1.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

using nlohmann::json;

class MomentsAgainstStandin : public MomentsFixture {
protected:
    json call(const std::string& path, const httplib::Params& params) {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto reply = client.Post("/muyou/" + path, params);
        return reply ? json::parse(reply->body, nullptr, false) : json();
    }
    // Sets a password for the seeded phone and signs in; answers the sign-in's record.
    json account(const std::string& phone) {
        call("user/getphonecode", {{"phone", phone}});
        const auto code = standinService()->issuedCodes().at(phone).code;
        EXPECT_EQ(call("user/findPwd", {{"phone", phone}, {"phoneCode", code}, {"pwd", "moments1"}})["errorCode"], 0);
        return call("user/login", {{"phone", phone}, {"pwd", "moments1"}})["data"];
    }
};

TEST_F(MomentsAgainstStandin, aFriendsPostIsShownLikedAndGoneOnceDeleted) {
    useStandin();
    // The seeded 小柚 (13800000001) and 阿杰 (13800000002) are friends.
    const auto friendToken = account("13800000002").value("token", "");
    ASSERT_EQ(call("photo/photosave", {{"token", friendToken}, {"dyname", "阿杰的周末"}})["errorCode"], 0);
    const auto me = account("13800000001");
    ASSERT_TRUE(me.is_object());
    UserPersonalInfo::instance()->setValuesForKeysWithDictionary(me);
    launch();
    finishRequests();

    auto& feed = push(std::make_shared<ChatFriendActionController1>());
    finishRequests();
    ASSERT_EQ(feed.dataSource.size(), 1u);
    auto* cell = dynamic_cast<ChatFriendActionCell1*>(ui.scrollToRow(*feed.mainTableView, {0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nameLabel->text(), "阿杰");
    EXPECT_EQ(cell->contentLabel->text(), "阿杰的周末");
    EXPECT_EQ(cell->sexImg->image()->name(), "icon_men");

    ASSERT_TRUE(ui.tap(*cell->supportBtn));
    finishRequests();
    EXPECT_EQ(cell->supportLabel->text(), "1");
    const auto diary = call("photo/findPhotoList", {{"token", friendToken}});
    ASSERT_EQ(diary["data"].size(), 1u);
    EXPECT_EQ(diary["data"][0]["readCount"], 1);

    const auto id = diary["data"][0]["_id"].dump();
    ASSERT_EQ(call("photo/photodel", {{"token", friendToken}, {"id", id}})["errorCode"], 0);
    ASSERT_TRUE(ui.pullToRefresh(*feed.mainTableView));
    finishRequests();
    EXPECT_TRUE(feed.dataSource.empty());
}

}  // namespace
}  // namespace muyou::test
