// The rules every post row shares: the relative post time and the like rule.

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "diary/PostLikeRule.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Calendar.h"
#include "platform/core/DateSettings.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"
#include "ui/texts/PostTimeText.h"

using namespace muyou;
using platform::WallTime;
using platform::test::Reply;

namespace {

// The clock time is read in the zone given, so the same numbers name different instants in
// Shanghai and New York.
WallTime postMoment(const char* zone, int year, int month, int day, int hour, int minute, int second = 0) {
    return platform::Calendar::gregorian(zone).date(
        {.year = year, .month = month, .day = day, .hour = hour, .minute = minute, .second = second});
}

// Gives the time since the epoch in milliseconds as a double, the form in which
// relativePostTimeText() takes a post's time.
double postMillis(WallTime moment) {
    return double(std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count());
}

class PostTimeText : public platform::test::Fixture {
protected:
    void TearDown() override {
        // The zone set by a test belongs to the whole process, so it is put back before later
        // tests run.
        platform::DateSettings::reset();
        Fixture::TearDown();
    }
};

}  // namespace

TEST_F(PostTimeText, readsTheRunLoopsClockInTheDevicesZoneByCalendarDates) {
    struct Case {
        const char* what;
        const char* zone;
        WallTime made, now;
        std::string expected;
    };
    const char* sh = "Asia/Shanghai";
    const char* ny = "America/New_York";
    const WallTime afternoon = postMoment(sh, 2026, 6, 15, 16, 15);
    // Whole units are cut, not rounded: 16:09:01 seen at 16:15:00 is 5 minutes 59 seconds and
    // reads as 5 minutes. The change of year outranks "yesterday", so 31 December seen on 1
    // January gets its full date. In New York, 12 hours behind Shanghai in June, 10:00 on the 15th
    // is 22:00 on the 14th.
    const std::vector<Case> cases = {
        {"30 seconds ago", sh, postMoment(sh, 2026, 6, 15, 16, 14, 30), afternoon, "刚刚"},
        {"5 minutes 59 seconds ago", sh, postMoment(sh, 2026, 6, 15, 16, 9, 1), afternoon, "5分钟前"},
        {"2 hours 10 minutes ago", sh, postMoment(sh, 2026, 6, 15, 14, 5), afternoon, "2小时前"},
        {"later than now the same day", sh, postMoment(sh, 2026, 6, 15, 22, 0), afternoon, "刚刚"},
        {"yesterday 23:50 seen at 00:10", sh, postMoment(sh, 2026, 6, 14, 23, 50), postMoment(sh, 2026, 6, 15, 0, 10),
         "昨天 23:50"},
        // 29 December 2024 already belongs to the first week of 2025.
        {"yesterday across a week-year change", sh, postMoment(sh, 2024, 12, 28, 23, 50),
         postMoment(sh, 2024, 12, 29, 0, 10), "昨天 23:50"},
        {"an earlier day this year", sh, postMoment(sh, 2026, 3, 7, 14, 5), afternoon, "03月07日 14:05"},
        {"a day of last year", sh, postMoment(sh, 2015, 3, 7, 14, 5), postMoment(sh, 2016, 5, 1, 9, 0),
         "2015年03月07日 14:05"},
        {"yesterday seen on 1 January", sh, postMoment(sh, 2025, 12, 31, 23, 50), postMoment(sh, 2026, 1, 1, 0, 10),
         "2025年12月31日 23:50"},
        // The same instants seen in another zone fall on other days.
        {"the zone decides the day", ny, postMoment(sh, 2026, 6, 15, 10, 0), postMoment(sh, 2026, 6, 15, 13, 0),
         "昨天 22:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::DateSettings::setTimeZone(c.zone);
        // The short form of the function takes neither a clock nor a zone, so both must be set
        // before the call. A fixed clock keeps the result independent of when the test runs.
        loop().clock().setManualWallTime(c.now);
        EXPECT_EQ(relativePostTimeText(postMillis(c.made)), c.expected);
    }
}

TEST_F(PostTimeText, cutsTheMillisecondsAndNeverFailsOnTimesNoDateHolds) {
    const auto calendar = platform::Calendar::gregorian("Asia/Shanghai");
    const WallTime now = postMoment("Asia/Shanghai", 2026, 6, 15, 14, 0);
    EXPECT_EQ(relativePostTimeText(postMillis(now) - 59000, now, calendar), "刚刚");
    // The post's own time is cut to whole seconds before subtracting. 59.5 seconds before 14:00:00
    // is 13:59:00.5, which becomes 13:59:00, so the difference is 60 seconds and a full minute.
    EXPECT_EQ(relativePostTimeText(postMillis(now) - 59500, now, calendar), "1分钟前");
    // Turning a double into an integer that cannot hold it is undefined in C++, and neither
    // infinity nor a value that is not a number fits any. The test asks only for some text, not
    // for a particular one.
    for (double wild : {-1e300, 1e300, std::nan(""), 1.0 / 0.0}) {
        SCOPED_TRACE(wild);
        EXPECT_FALSE(relativePostTimeText(wild, now, calendar).empty());
    }
}

// Checks the steps of a like on the record: the flag picks like or unlike, that picks the path,
// and a success turns the flag and moves the count by one.
TEST(PostLikeRule, aMissingOrZeroIsPraiseLikesAndASuccessMovesTheRecord) {
    struct Case {
        const char* what;
        int isPraise;
        std::string path;
        int isPraiseAfter;
        std::int64_t countAfter;  // from 7
    };
    const std::vector<Case> cases = {
        {"not liked", 0, "photo/readCount", 1, 8},
        {"liked", 1, "photo/readCountdel", 0, 6},
        {"an unexpected value counts as liked", 2, "photo/readCountdel", 0, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PostLike like = postLikeFor(c.isPraise);
        EXPECT_EQ(postLikePath(like), c.path);
        int isPraise = c.isPraise;
        std::int64_t count = 7;
        // Both values are changed in place through references. The flag ends as exactly 0 or 1, so
        // the unexpected 2 becomes 0 and the count goes from 7 to 6.
        applyPostLike(like, isPraise, count);
        EXPECT_EQ(isPraise, c.isPraiseAfter);
        EXPECT_EQ(count, c.countAfter);
    }
    EXPECT_EQ(likeImageForPraise(1), "zan-dianji");
    EXPECT_EQ(likeImageForPraise(0), "zan-weidianji");
    // The picture and the tap read a flag of 2 differently: only exactly 1 shows the liked
    // picture, while any value but 0 makes the tap an unlike.
    EXPECT_EQ(likeImageForPraise(2), "zan-weidianji");
}

TEST(PostLikeRule, theRowsStepAddsToTheShownCount) {
    struct Case {
        std::string shown;
        int step;
        std::string count, image;
    };
    // The row works on the text it shows, so the text must be read as a number: 9 and 1 give 10.
    // An empty label counts as 0 and becomes 1.
    const std::vector<Case> cases = {
        {"7", 1, "8", "zan-dianji"},
        {"7", -1, "6", "zan-weidianji"},
        {"9", 1, "10", "zan-dianji"},
        {"", 1, "1", "zan-dianji"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown + " " + std::to_string(c.step));
        EXPECT_EQ(likeCountTextAfterStep(c.shown, c.step), c.count);
        EXPECT_EQ(likeImageAfterStep(c.step), c.image);
    }
}

namespace {

// Sends real requests to a local server. The address and the token live in shared settings, so
// SetUp() fills them before a request is made and TearDown() clears the user record for the next
// test.
class PostLikeRequestsTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        platform::Settings::set("APIBaseURL", api.baseUrl());
        UserPersonalInfo::instance()->token = "token-1";
    }
    void TearDown() override {
        // Requests still open are cancelled first, and the loop then runs until idle so that their
        // endings are handled while the fixture still exists.
        platform::http::Client::shared().cancelAll();
        loop().runUntilIdle();
        UserPersonalInfo::instance()->clearData();
        Fixture::TearDown();
    }
    platform::test::LoopbackServer api;
};

}  // namespace

TEST_F(PostLikeRequestsTest, sendsIdAndTokenAndIgnoresTapsOnThePostWhileItsRequestRuns) {
    api.route("photo/readCount", Reply::json(R"({"errorCode":0,"data":null})"));
    api.route("photo/readCountdel", Reply::json(R"({"errorCode":1,"errormsg":"取消失败"})"));
    PostLikeRequests likes;
    std::vector<std::string> outcomes;
    // Joins path, status and reason into one line for each reply. It keeps a reference to
    // outcomes, so the test waits for the requests before that vector goes away.
    const auto record = [&](PostLike like, const StatusManager& status) {
        outcomes.push_back(std::string(postLikePath(like)) + " " + std::to_string(status.networkStatus) + " " +
                           status.errDesc.value_or(""));
    };
    EXPECT_TRUE(likes.send("41", 0, record));
    // The return value tells the caller whether a request was sent. The guard goes by post id,
    // which is why post 42 can start while 41 is still waiting.
    EXPECT_FALSE(likes.send("41", 0, record));  // a second tap before the reply
    EXPECT_TRUE(likes.send("42", 1, record));   // another post is not held up
    EXPECT_TRUE(likes.running("41"));
    ASSERT_TRUE(waitForRequests());
    EXPECT_FALSE(likes.running("41"));
    // The two requests run side by side and may end in either order, so the lines are sorted
    // before they are compared.
    std::sort(outcomes.begin(), outcomes.end());
    // A success has status 0 and no reason, which leaves the space at the end of the first line.
    // The reply with errorCode 1 arrives as status 2 together with the server's words.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"photo/readCount 0 ", "photo/readCountdel 2 取消失败"}));
    ASSERT_EQ(api.requestsTo("photo/readCount").size(), 1u);
    const auto sent = api.last("photo/readCount");
    EXPECT_EQ(sent.field("id"), "41");
    EXPECT_EQ(sent.field("token"), "token-1");
    EXPECT_EQ(api.last("photo/readCountdel").field("id"), "42");
    // Once the reply is in, the post takes taps again.
    EXPECT_TRUE(likes.send("41", 1, record));
    ASSERT_TRUE(waitForRequests());
    // One of the two is the unlike of post 42 above, the other the new one of post 41. The refused
    // unlike of 42 did not stop later requests.
    EXPECT_EQ(api.requestsTo("photo/readCountdel").size(), 2u);
}
