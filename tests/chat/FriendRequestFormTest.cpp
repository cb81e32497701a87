// The friend request form as a person fills it: what "发送" sends for each message, what a
// success and a failure show, and a second tap while the request is under way.

#include <gtest/gtest.h>

#include "FriendRequestsFixture.h"
#include "ReconnectingIM.h"
#include "platform/views/controls/PlaceholderTextView.h"

namespace muyou::test {
namespace {

constexpr const char* kFriendSavePath = "addfriendlist/addfriendlistsave";

class FriendRequestForm : public FriendRequestsFixture {
protected:
    // The caller holds the returned pointer past the pop, so the form stays alive and its address
    // can't be reused. That makes the later comparisons of ui.top with form.get() reliable. The
    // user id is always "6", the friendid the cases expect.
    std::shared_ptr<friendVerifyViewController> open(const std::string& personChatId = "muyou6") {
        auto form = std::make_shared<friendVerifyViewController>();
        form->setUserId("6");
        form->setPersonChatId(personChatId);
        return push(form);
    }
    // An empty message leaves the text view untouched instead of typing nothing into it, so that
    // case sends from a form never edited. Callers check the success mark or the toast straight
    // after this returns and count their seconds from there.
    void send(const std::string& message) {
        if (!message.empty()) ui.typeInto(ui.find<platform::PlaceholderTextView>(), message);
        ui.tap("发送");
        finishRequests(0);
    }
};

// An empty text leaves the friendname field out altogether, while three spaces still count as a
// message and go untrimmed, as do the spaces around " 你好😊 ".
TEST_F(FriendRequestForm, theMessageGoesAsTypedAndOnlyWhenThereIsOne) {
    struct Case {
        const char* typed;
        std::vector<std::pair<std::string, std::string>> form;
    };
    const Case cases[] = {
        {"", {{"token", kToken}, {"friendid", "6"}}},
        {"   ", {{"token", kToken}, {"friendid", "6"}, {"friendname", "   "}}},
        {" 你好😊 ", {{"token", kToken}, {"friendid", "6"}, {"friendname", " 你好😊 "}}},
    };
    // A refusal keeps the form on the stack, so each case has to leave it with the back button
    // before the next one opens its own.
    api.route(kFriendSavePath, refused("稍后再试"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        auto form = open();
        EXPECT_EQ(form->titleLabelString(), "租友验证");
        send(c.typed);
        EXPECT_EQ(api.last(kFriendSavePath).form, c.form);
        // The refusal's toast lasts about a second, so 1.5 s clears it before the next case
        // starts.
        ui.advance(1.5);
        ui.tapBack();
        ui.settle();
    }
}

TEST_F(FriendRequestForm, aSentRequestMarksForASecondPopsTheFormAndLiftsTheBlockOnThePersonsImId) {
    struct Case {
        const char* personChatId;  // "": the opener has none
        platform::kits::IMBlockWay after;
    };
    // With "muyou6" the form knows whose block to lift, so the way goes from BothWays to None.
    // With an empty id it has nobody to name, and the block must stay BothWays although the
    // request itself succeeded.
    const Case cases[] = {{"muyou6", platform::kits::IMBlockWay::None}, {"", platform::kits::IMBlockWay::BothWays}};
    signInToImBlocking({"muyou6"});
    api.route(kFriendSavePath, accepted());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.personChatId);
        // Guards the start of each pass: without a block in place, the None expected by the first
        // case would hold even if the form lifted nothing.
        ASSERT_EQ(blockWay("muyou6"), platform::kits::IMBlockWay::BothWays);
        auto form = open(c.personChatId);
        send("你好");
        EXPECT_EQ(ui.huds(), std::vector<std::string>{"申请发送成功"});
        ui.settle();
        EXPECT_NE(ui.top<friendVerifyViewController>(), form.get());
        EXPECT_EQ(blockWay("muyou6"), c.after);
        ui.advance(1.0);
        ui.settle();
        EXPECT_TRUE(ui.huds().empty());
        // The first case has lifted the block, so it is set again for the second, whose opening
        // assertion needs BothWays. blockUser returns an optional error, and no value means it
        // worked.
        if (c.after == platform::kits::IMBlockWay::None) {
            ASSERT_FALSE(platform::kits::IMClient::shared().blockUser("muyou6", true).has_value());
        }
    }
}

// The request is sent while the IM client is logging in again: the lift of the block waits for
// the session and goes on it; when the session does not come back in time, the user is told.
TEST_F(FriendRequestForm, aLiftAskedWhileTheIMSessionIsAwayGoesOnceItIsBackOrSaysItFailed) {
    api.route(kFriendSavePath, accepted());
    for (const bool comesBack : {true, false}) {
        SCOPED_TRACE(comesBack ? "the session comes back" : "it does not come back in time");
        // Built inside the loop, so each pass logs in with its own setting of comesBack and the
        // two outcomes don't share one object.
        ReconnectingIM im(comesBack);
        im.logIn(kOwnImId);
        open("muyou6");
        send("你好");
        ui.settle();
        if (comesBack) {
            // The form's success mark may have let the clock on past the next login already.
            advance(1);
            ASSERT_TRUE(waitFor([&] { return im.service.requestsTo("unblock").size() == 1; }));
            EXPECT_NE(im.service.last("unblock").body.find("muyou6"), std::string::npos);
            EXPECT_NE(im.service.last("unblock").body.find("s2"), std::string::npos) << "on the session that came back";
            ui.settle();
            EXPECT_FALSE(ui.shows("操作失败，请稍后再试"));
        } else {
            ASSERT_TRUE(waitFor([&] { return ui.shows("操作失败，请稍后再试"); }));
            // The words alone would not prove the lift was dropped, so this also checks that no
            // unblock request reached the service.
            EXPECT_TRUE(im.service.requestsTo("unblock").empty());
        }
        ui.advance(3);
        ui.settle();
    }
}

TEST_F(FriendRequestForm, aFailureShowsItsWordsForASecondAndKeepsTheText) {
    struct Case {
        const char* name;
        platform::test::Reply reply;
        const char* toast;
    };
    const Case cases[] = {
        {"a refusal", refused("不能加自己为好友"), "不能加自己为好友"},
        {"an expired session", refused("token错误"), "token错误"},
        {"not JSON", platform::test::Reply::text("<html>", "text/html"), ""},
    };
    // One form serves all the cases and the text is typed only once. Each later case therefore
    // also shows that the form can send again after the failure before it.
    auto form = open();
    ui.typeInto(*form->messageView(), "你好");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route(kFriendSavePath, c.reply);
        ui.tap("发送");
        finishRequests(0);
        // An empty toast stands for a failure that shows no words: the reply that isn't JSON skips
        // the timing and must leave no toast at all.
        if (*c.toast) {
            EXPECT_EQ(ui.toasts(), std::vector<std::string>{c.toast});
            // The two steps bracket the second: the toast is still there at 0.9 s and gone at 0.9
            // + 0.4 = 1.3 s.
            ui.advance(0.9);
            EXPECT_EQ(ui.toasts().size(), 1u);
            ui.advance(0.4);
        }
        EXPECT_TRUE(ui.toasts().empty());
        EXPECT_TRUE(ui.huds().empty());
        EXPECT_EQ(ui.top<friendVerifyViewController>(), form.get());
        EXPECT_EQ(form->messageView()->text(), "你好");
    }
}

TEST_F(FriendRequestForm, twoQuickTapsSendOneRequest) {
    auto held = holdNext(kFriendSavePath, accepted(), accepted());
    auto form = open();
    ui.tap("发送");
    // The second tap has to land while the first request is still unanswered. Waiting for one
    // request in flight makes sure of that before tapping again.
    ASSERT_TRUE(waitFor([&] { return api.inFlight() == 1; }));
    ui.tap("发送");
    held->release();
    finishRequests();
    // Counted after the held reply is released and the requests have ended, so a request started
    // by the second tap would be included.
    EXPECT_EQ(api.requestsTo(kFriendSavePath).size(), 1u);
    EXPECT_NE(ui.top<friendVerifyViewController>(), form.get());
}

}  // namespace
}  // namespace muyou::test
