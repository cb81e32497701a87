// The template feedback form against a loopback page: what it refuses before sending, the GET it
// sends (every field whole, whatever it holds), the confirmation only after a success, the
// failures that keep the screen and what was typed, and the lift above the keyboard.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Settings.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/overlays/Keyboard.h"
#include "settings/FeedbackViewController.h"
#include "standin/StandinService.h"
#include "ui/base/BaseNavigationViewController.h"

using namespace muyou;
using namespace platform;
using platform::test::Reply;

namespace {

using Query = std::vector<std::pair<std::string, std::string>>;

// The form is pushed above root, so a form that closes itself leaves root on top and one that
// stays is still found there. A test that expects an answer sets the route on the loopback server
// before it submits, then waits for the toast, which ends a success and a failure alike.
class TemplateFeedback : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        platform::Settings::set("APIBaseURL", server.baseUrl());
        root = std::make_shared<BaseViewController>();
        // Root lies beneath the form, which gives the form something to return to after a success
        // or a tap on back.
        show(std::make_shared<BaseNavigationViewController>(root))->pushViewController(form, false);
        ui.settle();
    }

    // Types into both inputs as a person would and taps "提交".
    void fillAndSubmit(const std::string& opinion, const std::string& contact) {
        // An empty argument leaves its input untouched. The opinion is typed first, so a contact
        // typed after it holds the focus when "提交" is tapped.
        if (!opinion.empty()) ui.typeInto(*form->contentTextView, opinion);
        if (!contact.empty()) ui.typeInto(*form->contactInfoTextfield, contact);
        ui.tap("提交");
    }

    bool waitForToast() {
        // Gives false when no toast comes in time, so callers assert the result before they look
        // at the text. A toast left from an earlier submit would end the wait at once.
        return runUntil([&] { return !ui.toasts().empty(); });
    }

    // Declared before the form, so it is destroyed after it.
    platform::test::LoopbackServer server;
    std::shared_ptr<BaseViewController> root;
    // Built together with the fixture, before SetUp stores the base address. The address therefore
    // has to be read later than the form's construction.
    std::shared_ptr<FeedbackViewController> form = std::make_shared<FeedbackViewController>();
};

TEST_F(TemplateFeedback, laysOutTheOpinionFieldAndTheContactBar) {
    const double width = form->view()->bounds().size.width;
    EXPECT_EQ(form->navigationItem().title(), "用户反馈");
    EXPECT_EQ(form->scrollView->frame(), form->view()->bounds());
    // Starting half a point left of the view and one point wider, the field has its side edges
    // just outside the view. The contact bar does the same. Its top of 130 is the field's bottom
    // at 15 + 100 plus another gap of 15.
    EXPECT_EQ(form->contentTextView->frame(), (Rect{-0.5, 15, width + 1, 100}));
    EXPECT_EQ(form->contentTextView->placeholder(), "请输入反馈内容");
    EXPECT_EQ(form->contactBar()->frame(), (Rect{-0.5, 130, width + 1, 44}));
    // Measured inside the bar, which is width + 1 wide: the field ends at 5 + width - 9 = width -
    // 4, so 5 points stay free on both sides.
    EXPECT_EQ(form->contactInfoTextfield->frame(), (Rect{5, 0, width - 9, 44}));
    EXPECT_TRUE(ui.shows("请输入您的联系方式: 邮箱或者手机"));
    EXPECT_TRUE(ui.shows("提交"));
}

TEST_F(TemplateFeedback, anEmptyOpinionIsRefusedWithTheFocusOnItAndNothingSent) {
    // Typing the contact leaves the focus there, so finding it on the opinion afterwards shows
    // that the form moved it.
    fillAndSubmit("", "me@example.com");
    ui.expectToast("请输入反馈内容");
    EXPECT_TRUE(form->contentTextView->isFirstResponder());
    // Runs what is waiting on the loop, so a request started by mistake would have been seen by
    // the server.
    loop().runUntilIdle();
    EXPECT_TRUE(server.requests().empty());
    // The icon is made only on the way to sending, so a refusal before that leaves it null. Code
    // that touches it has to allow for this.
    EXPECT_EQ(form->waitingIcon(), nullptr);
    EXPECT_EQ(ui.top<FeedbackViewController>(), form.get());
}

TEST_F(TemplateFeedback, aSuccessSendsEveryFieldWholeThenConfirmsAndCloses) {
    server.route("feedback/page", Reply::json(R"({"code":200,"msg":"ok","result":null})"));
    // Each sign would damage an unescaped query: "&" starts a new field, "=" ends a name, "#" cuts
    // off the rest, "+" can be read as a space and "%" opens an escape.
    fillAndSubmit("a&b=c#d+e 100% 好", "x+y@example.com");
    ASSERT_TRUE(waitForToast());
    ASSERT_NE(form->waitingIcon(), nullptr);  // it was shown while the page answered

    ASSERT_EQ(server.requestsTo("feedback/page").size(), 1u);
    const auto request = server.last("feedback/page");
    EXPECT_EQ(request.method, "GET");
    // The fields are compared decoded and in order, so an extra, lost or moved field fails as
    // well.
    EXPECT_EQ(request.query, (Query{{"desc", "a&b=c#d+e 100% 好"},
                                    {"email", "x+y@example.com"},
                                    {"type", "ios"},
                                    {"action", "gen"}}));
    // The confirmation is the form's own text, not the "ok" that came in the reply.
    ui.expectToast("提交成功");
    EXPECT_TRUE(form->waitingIcon()->isHidden());
    ui.settle();
    EXPECT_EQ(ui.top<BaseViewController>(), root.get());
}

TEST_F(TemplateFeedback, aFailureShowsTheEngineTextAndKeepsTheScreenAndTheText) {
    struct Case {
        const char* name;
        Reply reply;
        const char* shown;
    };
    // A message in the reply is shown as it is. Without one, code 401 has its own text, while an
    // unreadable body and an HTTP error share the general one.
    const Case cases[] = {
        {"a refusal with its message", Reply::json(R"({"code":500,"msg":"反馈太频繁"})"), "反馈太频繁"},
        {"a refusal without one", Reply::json(R"({"code":401})"), "登录超时，请重新登录"},
        {"a reply that is not the page's", Reply::text("<html>busy</html>", "text/html"), "请求失败，请重试"},
        {"an HTTP error", Reply::text("", "text/plain", 503), "请求失败，请重试"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("feedback/page", c.reply);
        // The same form serves all the cases and typing adds to the text, so both inputs are
        // emptied first. Otherwise the second case would hold "太慢了" twice.
        form->contentTextView->setText("");
        form->contactInfoTextfield->setText("");
        fillAndSubmit("太慢了", "13800000000");
        ASSERT_TRUE(waitForToast());
        EXPECT_EQ(ui.toasts(), (std::vector<std::string>{c.shown}));
        EXPECT_TRUE(form->waitingIcon()->isHidden());
        ui.settle();
        EXPECT_EQ(ui.top<FeedbackViewController>(), form.get());
        EXPECT_EQ(form->contentTextView->text(), "太慢了");
        EXPECT_EQ(form->contactInfoTextfield->text(), "13800000000");
        advance(1);  // the toast goes
        ASSERT_TRUE(ui.toasts().empty());
    }
}

TEST_F(TemplateFeedback, anUnreachablePageShowsTheDefaultTextAndKeepsTheScreen) {
    // This setting takes the place of the address built from APIBaseURL. It is stored when the
    // form is already on the screen, so the form must read it when it sends. The loopback server
    // therefore sees no request at all.
    platform::Settings::set("TemplateFeedbackURL", "http://127.0.0.1:1/feedback/page");
    // The empty contact does not stop the form: the failure text comes from the attempt to send.
    fillAndSubmit("打不开", "");
    ASSERT_TRUE(waitForToast());
    EXPECT_EQ(ui.toasts(), (std::vector<std::string>{"请求失败，请重试"}));
    EXPECT_EQ(ui.top<FeedbackViewController>(), form.get());
    EXPECT_TRUE(server.requests().empty());
}

// A tall keyboard on the default screen, so it covers the inputs.
class TemplateFeedbackUnderKeyboard : public TemplateFeedback {
protected:
    // The opinion field ends at 115 in the form and the contact bar at 174. The keyboard has to
    // reach above both, or there would be nothing to lift.
    Screen device() const override {
        Screen screen;
        screen.keyboardHeight = 520;
        return screen;
    }

};

TEST_F(TemplateFeedbackUnderKeyboard, theFocusedInputIsLiftedAboveTheKeyboardAndDroppedBackAfter) {
    auto& scroll = *form->scrollView;
    // Taken before a keyboard is up, as the size the content must return to.
    const Size size = scroll.frame().size;
    struct Case {
        const char* name;
        View* tapped;
        View* lifted;  // what must clear the keyboard
    };
    // The contact field sits inside its bar, so the bar is the view that must be cleared. Its
    // frame is also the one given in the scroll view's coordinates.
    const Case cases[] = {
        {"the contact field lifts its bar", form->contactInfoTextfield.get(), form->contactBar()},
        {"the opinion field lifts itself", form->contentTextView.get(), form->contentTextView.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ui.tap(*c.tapped));
        ui.settle();
        // How far the lifted view reaches below the keyboard's top edge, in the form's
        // coordinates. With that edge at 100, say, the bar's bottom at 174 gives 74, so the
        // content grows by 74 and moves up by 74. The frame does not change with the scrolling, so
        // it can be read after the lift.
        const double overlap = c.lifted->frame().maxY() -
                               form->view()->convertRectFrom(Keyboard::frame(), nullptr).origin.y;
        // Without an overlap the checks below would hold for a form that does not move at all.
        ASSERT_GT(overlap, 0);
        // The growth makes room for the offset: a scroll view can move by its content height less
        // its own height, which is exactly the overlap.
        EXPECT_EQ(scroll.contentSize(), (Size{size.width, size.height + overlap}));
        EXPECT_EQ(scroll.contentOffset().y, overlap);

        // Both values must be back where they were, or the next case would start from a form that
        // is already lifted.
        form->view()->endEditing(true);
        ui.settle();
        EXPECT_EQ(scroll.contentSize(), size);
        EXPECT_EQ(scroll.contentOffset().y, 0);
    }
}

TEST_F(TemplateFeedbackUnderKeyboard, aTapBesideTheInputsPutsTheKeyboardAway) {
    ASSERT_TRUE(ui.tap(*form->contactInfoTextfield));
    ui.settle();
    ASSERT_TRUE(form->contactInfoTextfield->isFirstResponder());
    // Five points above the bar is y = 125, in the gap between the opinion's end at 115 and the
    // bar's top at 130. Converting from the scroll view takes the lift into account, so the tap
    // lands there although the content has moved.
    ui.tapAt(form->scrollView->convertPointTo({200, form->contactBar()->frame().minY() - 5}, nullptr));
    ui.settle();
    EXPECT_FALSE(form->contactInfoTextfield->isFirstResponder());
    EXPECT_EQ(form->scrollView->contentOffset().y, 0);
}

// The fixture still owns the form after it has left the stack, so the object is alive and a
// subscription left behind would still reach it.
TEST_F(TemplateFeedbackUnderKeyboard, afterTheFormHasGoneTheKeyboardNoLongerMovesIt) {
    EXPECT_TRUE(ui.tapBack());
    ui.settle();
    const Size before = form->scrollView->contentSize();
    // Posted by hand, as no input is left to tap. The frame covers a whole screen from its top, so
    // a form still listening would find its inputs covered and enlarge its content.
    NotificationCenter::defaultCenter().post(KeyboardWillShowNotification, nullptr,
                                             Json{{KeyboardFrameEndUserInfoKey, toJson(Rect{0, 0, 375, 667})}});
    EXPECT_EQ(form->scrollView->contentSize(), before);
}

// Against the stand-in, whose base the feedback address follows by default.
class TemplateFeedbackAgainstStandin : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        service.start();
        // The base is asked for once the service has started, and stored before the form is shown.
        platform::Settings::set("APIBaseURL", service.baseURL());
        root = std::make_shared<BaseViewController>();
        show(std::make_shared<BaseNavigationViewController>(root))->pushViewController(form, false);
        ui.settle();
    }

    standin::StandinService service;
    std::shared_ptr<BaseViewController> root;
    std::shared_ptr<FeedbackViewController> form = std::make_shared<FeedbackViewController>();
};

TEST_F(TemplateFeedbackAgainstStandin, anOpinionWithQuerySignsIsTakenAndTheFormCloses) {
    // With no address set for the feedback page, it is the base followed directly by the path, so
    // the base has to end with a slash.
    EXPECT_EQ(FeedbackViewController::feedbackURL(), service.baseURL() + "feedback/page");
    ui.typeInto(*form->contentTextView, "a&b=c 好");
    ui.tap("提交");
    ASSERT_TRUE(runUntil([&] { return !ui.toasts().empty(); }));
    ui.expectToast("提交成功");
    ui.settle();
    EXPECT_EQ(ui.top<BaseViewController>(), root.get());
}

}  // namespace
