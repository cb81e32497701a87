// The chat while the account's first IM login is still on its way (the moments after a sign-in,
// or up to the exchange's limit when the IM service is slow): a text typed then is mine on the
// screen (right-hand bubble, delivering) and in the store, and goes once the login is taken, or
// shows failed with its resend button when the service refuses the login.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ChatFixture.h"
#include "chat/DXMessageToolBar.h"
#include "chat/EMChatViewCell.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMStore.h"
#include "platform/testing/HeldReply.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/lists/TableView.h"

using namespace muyou;
using namespace muyou::test;
using platform::test::Reply;

namespace {

// The chat on the shared client of a loopback IM service whose login waits for the test.
class ChatFirstLogin : public ChatFixture {
protected:
    // The base fixture signs "me" in on the in-process service, so that login is ended before the
    // client is pointed at the loopback server. No login route is set here, because each case
    // installs its own.
    void SetUp() override {
        ChatFixture::SetUp();
        ASSERT_EQ(im().logoff(false), std::nullopt);
        Reply quiet;
        quiet.silent = true;
        imService.route("events", quiet);
        imService.route("send", Reply::json(R"({"timestamp":7000})"));
        platform::Settings::set("IMServiceURL", imService.baseUrl());
    }
    // The held login is released first, since a failed assertion can leave the server's handler
    // still waiting on it. The screen then goes before the client it uses, and the base teardown
    // finds no chat left to wait for.
    void TearDown() override {
        if (held) held->release();
        if (chat) waitForChat();
        nav->popToRootViewController(false);
        loop().runUntilIdle();
        chat.reset();
        im().reset();
        platform::Settings::set("IMServiceURL", "");
        ChatFixture::TearDown();
    }

    // Null when the row's cell is of another class, so callers assert the result before using it.
    EMChatViewCell* cellOf(std::size_t row) {
        return dynamic_cast<EMChatViewCell*>(chat->tableView().cellForRow(platform::IndexPath(0, int(row))));
    }

    platform::test::LoopbackServer imService;
    // A member and not a local, so that TearDown can still release it when a case stops halfway.
    std::shared_ptr<platform::test::HeldReply> held;
};

TEST_F(ChatFirstLogin, aTextTypedBeforeTheLoginAnswersIsMineAndGoesOrFailsWithItsResendButton) {
    struct Case {
        const char* what;
        Reply answer;
        int endStatus;   // 2 delivered, 3 failed
    };
    const Case cases[] = {
        {"the login is taken", Reply::json(R"({"session":"s1","after":0,"events":[]})"), 2},
        {"the login is refused", Reply::json(R"({"code":4,"description":"wrong password"})", 403), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the text stored by the first case would load again in the second, and
        // texts() would hold two entries.
        std::filesystem::remove_all(platform::kits::IMStore::folderFor("me"));
        imService.clearRecord();
        held = std::make_shared<platform::test::HeldReply>();
        // The handler owns copies of the hold and the answer, so it does not depend on the loop's
        // variables. It returns the answer only after release() is called.
        imService.routeHandler("login", [held = held, answer = c.answer](const platform::test::RecordedRequest&) {
            return held->wait(answer);
        });
        im().asyncLogin("me", "pm", nullptr);
        // Once the request has reached the server, the login is certain to be pending while the
        // chat opens and the text is typed.
        ASSERT_TRUE(runUntil([&] { return imService.requestsTo("login").size() == 1; }));

        auto& screen = open();
        ui.tap(screen.chatToolBar().inputTextView());
        ui.typeText("早");
        ui.pressReturn();
        waitForChat();
        ASSERT_EQ(texts(), std::vector<std::string>{"早"});
        // A time row may stand before the message, so the row is counted from the end.
        const std::size_t row = screen.dataSource().size() - 1;
        const auto model = screen.dataSource()[row].model;
        EXPECT_TRUE(model->isSender) << "my own text";
        EXPECT_EQ(model->status(), 1) << "delivering, not failed at once";
        auto* cell = cellOf(row);
        ASSERT_TRUE(cell);
        // The mirror of a received message, whose head image starts 5 points from the left edge.
        EXPECT_DOUBLE_EQ(cell->headImageView().frame().maxX(), cell->bounds().width() - 5) << "a right-hand bubble";
        EXPECT_TRUE(cell->retryButton()->isHidden());
        // A client without a store yields null here, so the assertion below reports it instead of
        // the test crashing.
        const auto stored = im().store() ? im().store()->message("me", model->messageId()) : nullptr;
        ASSERT_NE(stored, nullptr) << "kept in the account's store";
        EXPECT_EQ(stored->deliveryState, platform::kits::IMDeliveryState::Delivering);

        held->release();
        // Status 1 means delivering, so any other value ends the wait. Which one it became is
        // checked afterwards, and a wrong outcome shows as a mismatch and not as a timeout.
        ASSERT_TRUE(runUntil([&] { return model->status() != 1; }));
        waitForChat();
        EXPECT_EQ(model->status(), c.endStatus);
        // Fetched again because the table may have replaced the row's cell when the status
        // changed.
        cell = cellOf(row);
        ASSERT_TRUE(cell);
        EXPECT_DOUBLE_EQ(cell->headImageView().frame().maxX(), cell->bounds().width() - 5) << "still mine";
        if (c.endStatus == 2) {
            ASSERT_EQ(imService.requestsTo("send").size(), 1u);
            const auto sent = nlohmann::json::parse(imService.last("send").body).at("message");
            EXPECT_EQ(sent.at("bodies").at(0).at("text"), "早");
            EXPECT_EQ(sent.at("from"), "me");
        } else {
            // A refused login must fail the message on the client alone, with no send request
            // reaching the server.
            EXPECT_TRUE(imService.requestsTo("send").empty());
            ASSERT_TRUE(cell->retryButton());
            EXPECT_TRUE(ui.isOnScreen(*cell->retryButton())) << "the resend button shows";
        }
        // The next case needs a new screen and a client with no login behind it. The screen is
        // popped and let go before the client is reset.
        nav->popToRootViewController(false);
        loop().runUntilIdle();
        chat.reset();
        im().reset();
    }
}

}  // namespace
