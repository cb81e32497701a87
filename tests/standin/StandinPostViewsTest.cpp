// A diary post's views in the stand-in: "addReadCount.do" counts one view of the post each time
// a viewer opens on it, which every list of the post shows as its "praiseCount"; a report that
// names no post, or one of no post, counts nothing.

#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "StandinHttpFixture.h"
#include "standin/StandinState.h"

namespace muyou::standin {
namespace {

using nlohmann::json;

class StandinPostViews : public StandinHttpFixture {
protected:
    void SetUp() override {
        StandinHttpFixture::SetUp();
        author = signIn("13800000001");  // 小柚
        reader = signIn("13800000002");  // 阿杰, her friend
        ASSERT_EQ(post("photo/photosave", {{"token", author}, {"dyname", "看海"}})["errorCode"], 0);
        id = std::to_string(ownPost()["_id"].get<std::int64_t>());
    }

    json ownPost() { return post("photo/findPhotoList", {{"token", author}})["data"][0]; }

    std::string author, reader, id;
};

TEST_F(StandinPostViews, eachReportIsOneMoreViewShownInTheDiaryAndTheFriendsFeed) {
    EXPECT_EQ(ownPost()["praiseCount"], 0);
    EXPECT_EQ(post("addReadCount.do", {{"token", reader}, {"photoId", id}})["errorCode"], 0);
    EXPECT_EQ(post("addReadCount.do", {{"token", reader}, {"photoId", id}})["errorCode"], 0);
    EXPECT_EQ(post("addReadCount.do", {{"token", author}, {"photoId", id}})["errorCode"], 0);

    EXPECT_EQ(ownPost()["praiseCount"], 3);
    EXPECT_EQ(ownPost()["readCount"], 0) << "a view is no like";
    const auto feed = post("friendlist/findfriendList", {{"token", reader}});
    ASSERT_EQ(feed["data"].size(), 1u) << feed.dump();
    EXPECT_EQ(feed["data"][0]["praiseCount"], 3);

    // A post written after a deleted one starts from no views.
    ASSERT_EQ(post("photo/photodel", {{"token", author}, {"id", id}})["errorCode"], 0);
    ASSERT_EQ(post("photo/photosave", {{"token", author}, {"dyname", "又去看海"}})["errorCode"], 0);
    EXPECT_EQ(ownPost()["praiseCount"], 0);
}

TEST_F(StandinPostViews, aReportWithoutAPostOrSessionIsRefusedAndCountsNothing) {
    struct Case {
        const char* what;
        httplib::Params fields;
        Outcome outcome;
    };
    const Case cases[] = {
        {"the token only, no post id", {{"token", reader}}, Outcome::MissingField},
        {"an empty post id", {{"token", reader}, {"photoId", ""}}, Outcome::MissingField},
        {"an id of no post", {{"token", reader}, {"photoId", "424242"}}, Outcome::UnknownPost},
        {"an id that is no number", {{"token", reader}, {"photoId", id + " OR 1=1"}}, Outcome::UnknownPost},
        {"no session", {{"token", "nobody"}, {"photoId", id}}, Outcome::BadToken},
        {"no token at all", {{"photoId", id}}, Outcome::BadToken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto reply = post("addReadCount.do", c.fields);
        EXPECT_EQ(reply["errorCode"], errorCode(c.outcome)) << reply.dump();
        EXPECT_EQ(reply["errormsg"], refusalText(c.outcome));
    }
    EXPECT_EQ(ownPost()["praiseCount"], 0);
}

}  // namespace
}  // namespace muyou::standin
