// The feedback screen: its checks in order, the 255-unit limit counted in UTF-16, what reaches the
// service, and a refusal or a lost connection that keeps what was typed.

#include <gtest/gtest.h>

#include <string>

#include "FormsFixture.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/TextField.h"
#include "settings/SuggestViewController.h"

namespace muyou::test {
namespace {

// Repeats a whole string, which the filling constructor of std::string cannot do: it takes a
// single char, and "字" is three bytes in UTF-8. A count of zero gives an empty string.
std::string repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

class FeedbackScreen : public FormsFixture {
protected:
    // A new controller for each call, so no text is carried over from one table case to the next.
    std::shared_ptr<SuggestViewController> openFeedback() { return open(std::make_shared<SuggestViewController>()); }

    // An empty argument leaves its field as it is and does not clear it, so a second call can
    // change one input and keep the other.
    void fill(SuggestViewController& screen, const std::string& contact, const std::string& opinion) {
        if (!contact.empty()) ui.replaceText(*screen.phone(), contact);
        if (!opinion.empty()) ui.replaceText(*screen.content(), opinion);
    }
};

TEST_F(FeedbackScreen, theOpinionIsLimitedTo255Utf16Units) {
    signIn();
    struct Case {
        const char* name;
        std::string opinion;
        bool sent;
    };
    // The emoji counts as two units, so 253 + 2 = 255 is sent and 254 + 2 = 256 is refused.
    const Case cases[] = {
        {"255 letters", repeat("a", 255), true},
        {"253 Chinese characters and an emoji make 255", repeat("字", 253) + "😀", true},
        {"256 letters", repeat("a", 256), false},
        {"254 Chinese characters and an emoji make 256", repeat("字", 254) + "😀", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = standin.feedbacks().size();
        auto screen = openFeedback();
        fill(*screen, "13800000000", c.opinion);
        ui.tap("提交");
        // Needed in the refused cases too: a form sent by mistake gets the time to arrive before
        // the count is checked.
        finishRequests();
        if (c.sent) {
            ASSERT_EQ(standin.feedbacks().size(), before + 1);
            EXPECT_EQ(standin.feedbacks().back().detail, c.opinion);
            EXPECT_EQ(ui.top<BaseViewController>(), root.get());
        } else {
            ui.expectToast("字数过长,限定255字以内");
            EXPECT_EQ(standin.feedbacks().size(), before);
            EXPECT_EQ(ui.top<SuggestViewController>(), screen.get());
            EXPECT_EQ(screen->content()->text(), c.opinion);
            // A refused form stays on the stack, so it is taken off here to let the next case open
            // above root.
            stack->popToRootViewController(false);
        }
        // Lets this case's message run out, so that the next case does not find it still on the
        // screen.
        advance(1.0);
        ui.settle();
    }
}

TEST_F(FeedbackScreen, theInputsAreCheckedInOrderAndOnlyTheFirstProblemShows) {
    signIn();
    auto screen = openFeedback();
    ui.tap("提交");
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"请输入您的手机号码或邮箱"});
    // The first toast has to go before the next tap, because the second comparison expects a list
    // with exactly one message in it.
    advance(0.8);
    ui.settle();
    EXPECT_TRUE(ui.toasts().empty());

    // With the contact filled in, the first check passes and the second one, for the opinion, is
    // reached.
    fill(*screen, "me@example.com", "");
    ui.tap("提交");
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"请输入您的意见或需要改进的地方"});
    finishRequests();
    EXPECT_TRUE(standin.feedbacks().empty());
    EXPECT_EQ(screen->phone()->text(), "me@example.com");
}

// The waiting icon stays up while the reply is on its way (a server that answers late, so the
// stand-in's quick answer cannot come within the tap).
TEST_F(FeedbackScreen, theWaitingIconShowsWhileTheFormIsOnItsWay) {
    signIn();
    platform::test::LoopbackServer late;
    platform::test::Reply reply = platform::test::Reply::json(R"({"errorCode": 0})");
    reply.delay = platform::Duration(30);
    late.route("feedback/findfeedbacksave", reply);
    pointAPI(late.baseUrl());
    auto screen = openFeedback();
    fill(*screen, "13800000000", "希望增加夜间模式");
    ui.tap("提交");
    // Waits until the server holds the request without having answered it. Checked earlier, the
    // icon would say nothing about a form under way.
    ASSERT_TRUE(runUntil([&] { return late.inFlight() == 1; }));
    ASSERT_NE(screen->waitingIcon(), nullptr);
    EXPECT_FALSE(screen->waitingIcon()->isHidden());
    // Drops the unanswered request before the local server is destroyed at the end of the test.
    platform::http::Client::shared().cancelAll();
}

// Three spaces count as a contact, because the check asks only whether the text is empty. They
// must arrive untrimmed as the title, while the opinion arrives as the detail.
TEST_F(FeedbackScreen, aSentFormCarriesTheContactAsTypedAndThenReturnsToTheOpener) {
    signIn();
    auto screen = openFeedback();
    fill(*screen, "   ", "希望增加夜间模式");
    ui.tap("提交");
    finishRequests();

    ASSERT_EQ(standin.feedbacks().size(), 1u);
    EXPECT_EQ(standin.feedbacks()[0].title, "   ");
    EXPECT_EQ(standin.feedbacks()[0].detail, "希望增加夜间模式");
    // The form is tied to the account that is signed in, by its id and not by the contact that was
    // typed.
    EXPECT_EQ(standin.feedbacks()[0].from, standin.account("15900000001")->id);
    // The confirmation is a HUD, while refusals and problems appear as toasts. The tests read the
    // two lists separately.
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"提交成功"});
    // The local pointer keeps the screen alive, so its icon can still be read although the form is
    // closing.
    EXPECT_TRUE(screen->waitingIcon()->isHidden());
    ui.settle();
    EXPECT_EQ(ui.top<BaseViewController>(), root.get());
    advance(1.0);
    ui.settle();
    EXPECT_TRUE(ui.huds().empty());
}

TEST_F(FeedbackScreen, aRefusalOrALostConnectionShowsWhyAndKeepsTheText) {
    struct Case {
        const char* name;
        bool signedIn;
        bool reachable;
        std::string toast;
    };
    const Case cases[] = {
        {"signed out: the service refuses", false, true, "token错误"},
        {"no service", true, false, "当前网络不好，请稍后再试一试"},
    };
    signIn();
    // Kept aside because the first case clears the shared user's token and the second needs it
    // back.
    const auto token = UserPersonalInfo::instance()->token;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserPersonalInfo::instance()->token = c.signedIn ? token : std::nullopt;
        pointAPI(c.reachable ? standin.baseURL() : deadAPI());
        auto screen = openFeedback();
        fill(*screen, "13800000000", "有个建议");
        ui.tap("提交");
        finishRequests();
        EXPECT_EQ(ui.toasts(), std::vector<std::string>{c.toast});
        EXPECT_TRUE(ui.huds().empty());
        EXPECT_TRUE(screen->waitingIcon()->isHidden());
        EXPECT_EQ(ui.top<SuggestViewController>(), screen.get());
        EXPECT_EQ(screen->phone()->text(), "13800000000");
        EXPECT_EQ(screen->content()->text(), "有个建议");
        // Empties the toast list, since the next case compares the whole list with its own single
        // message.
        advance(0.5);
        ui.settle();
        EXPECT_TRUE(ui.toasts().empty());
        stack->popToRootViewController(false);
    }
    // Covers both cases at once: neither the service's refusal nor the lost connection may leave a
    // record behind.
    EXPECT_TRUE(standin.feedbacks().empty());
}

// No sign-in is needed, because nothing is sent. Typing adds to what is there, so "键盘" followed by
// "!" also shows that moving the focus away and back keeps the text.
TEST_F(FeedbackScreen, aTapOnTheScreenPutsTheKeyboardAwayButATapOnTheOpinionEditsIt) {
    auto screen = openFeedback();
    ui.typeInto(*screen->content(), "键盘");
    EXPECT_TRUE(screen->content()->isFirstResponder());
    // The grey band between the contact bar and the opinion panel.
    ui.tapAt(screen->view()->convertPointTo({187, 43}, nullptr));
    EXPECT_FALSE(screen->content()->isFirstResponder());
    EXPECT_EQ(screen->content()->text(), "键盘");
    ui.typeInto(*screen->phone(), "1");
    EXPECT_TRUE(screen->phone()->isFirstResponder());
    // A tap on the opinion while the contact is edited moves the editing there.
    ui.typeInto(*screen->content(), "!");
    EXPECT_TRUE(screen->content()->isFirstResponder());
    EXPECT_EQ(screen->content()->text(), "键盘!");
}

TEST_F(FeedbackScreen, looksAsItsReferencePicture) {
    openFeedback();
    // The picture is compared only after the opening has settled, or it could catch the screen on
    // its way in.
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("feedback"));
}

}  // namespace
}  // namespace muyou::test
