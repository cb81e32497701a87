// Each message shows in one row, whatever the order in which a page's load, an arrival, a send
// and the user's gestures come; and what acts on a message (a receipt, the menu) acts on that
// message, known by its sender and its id.

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "chat/EMChatViewCell.h"
#include "platform/kits/IMStore.h"
#include "platform/views/overlays/EditMenu.h"

using namespace muyou;
using namespace muyou::test;

namespace {

class ChatRows : public ChatFixture {
protected:
    EMChatViewCell* rowCell(std::size_t row) {
        auto* cell = ui.scrollToRow(chat->tableView(), platform::IndexPath(0, int(row)));
        return dynamic_cast<EMChatViewCell*>(cell);
    }
    // How many rows show the message of `sender` with that id.
    int rowsOf(const std::string& sender, const std::string& id) const {
        int n = 0;
        for (const auto& row : chat->dataSource()) {
            if (row.model && row.model->message && row.model->message->from == sender && row.model->message->messageId == id) ++n;
        }
        return n;
    }
    int listed(const std::string& sender, const std::string& id) const {
        int n = 0;
        for (const auto& m : chat->messages()) n += m->from == sender && m->messageId == id;
        return n;
    }
    // Holds the screen's worker until the returned promise is set.
    std::promise<void> holdWorker() {
        std::promise<void> gate;
        chat->messageQueue().async([open = gate.get_future().share()] { open.wait(); });
        return gate;
    }
    // Waits (real time, bounded) for the worker to finish what it was given, without turning the
    // main loop: what it hands to the main loop waits there.
    bool workerDone() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!chat->messageQueue().idle()) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::yield();
        }
        return true;
    }
    // The IM session drops and comes back with a message that waited meanwhile: the chat screen
    // loads its newest page again.
    void reconnectWithAWaitingMessageFrom(const std::string& from) {
        ASSERT_FALSE(im().logoff(false).has_value());
        ASSERT_TRUE(service()->deliver(*textFrom(from, "me", "等你上线", nowMillis())));
        loop().runUntilIdle();
        login(im(), "me", "pm");
    }
    // A message of mine sent before the chat opens, and the peer's message with the same id,
    // older: the peer's row comes first.
    std::string myMessageAndThePeersOfTheSameId() {
        const auto mine = ChatSendHelper::sendTextMessageWithString("我的", "peer", 0, false, nullptr);
        loop().runUntilIdle();
        EXPECT_EQ(mine->deliveryState, kits::IMDeliveryState::Delivered);
        auto theirs = textFrom("peer", "me", "同号", mine->timestamp - 120'000);
        theirs->messageId = mine->messageId;
        EXPECT_TRUE(service()->deliver(*theirs));
        loop().runUntilIdle();
        return mine->messageId;
    }
};

TEST_F(ChatRows, aMessageSentWhileTheNewestPageLoadsAgainShowsOnceWhicheverIsFirst) {
    struct Case {
        const char* what;
        bool pageReadBeforeTheSend;
    };
    const Case cases[] = {{"the page is read after the message is stored", false},
                          {"the page is read before the message is stored", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        deliverText("先来的", nowMillis());
        auto& screen = open();
        auto gate = holdWorker();
        reconnectWithAWaitingMessageFrom("peer");
        if (c.pageReadBeforeTheSend) {
            gate.set_value();
            ASSERT_TRUE(workerDone());
        }
        screen.sendTextMessage(c.what);
        if (!c.pageReadBeforeTheSend) gate.set_value();
        ASSERT_TRUE(workerDone());
        waitForChat();
        const auto sent = im().conversationForChatter("peer")->latestMessage();
        ASSERT_TRUE(sent);
        ASSERT_EQ(sent->from, "me");
        EXPECT_EQ(rowsOf("me", sent->messageId), 1);
        EXPECT_EQ(listed("me", sent->messageId), 1);
        // The app coming back to the front builds the rows again from the list.
        platform::Application::shared().becomeActive();
        loop().runUntilIdle();
        EXPECT_EQ(rowsOf("me", sent->messageId), 1);
        EXPECT_EQ(texts().back(), c.what);
        nav->popViewController(false);
        ui.settle();
        waitForChat();
        im().removeConversationByChatter("peer", true);
        loop().runUntilIdle();
    }
}

TEST_F(ChatRows, aSecondPullBeforeTheFirstPageIsInLoadsNoPageTwice) {
    const std::int64_t base = (nowMillis() / 60000 - 60) * 60000;
    for (int i = 0; i < 30; ++i) deliverText(fmt::format("m{}", i), base + i * 1000);
    auto& screen = open();
    ASSERT_EQ(screen.messages().size(), 20u);
    auto gate = holdWorker();
    ASSERT_TRUE(ui.pullToRefresh(screen.tableView()));
    ui.settle();
    ASSERT_TRUE(ui.pullToRefresh(screen.tableView()));
    gate.set_value();
    waitForChat();
    ui.settle();
    EXPECT_EQ(screen.messages().size(), 30u);
    EXPECT_EQ(shape(), std::string("T").append(30, 'M'));
    EXPECT_EQ(texts().front(), "m0");
}

TEST_F(ChatRows, thePeersReceiptMarksMyMessageNotThePeersOfTheSameId) {
    const auto id = myMessageAndThePeersOfTheSameId();
    auto& screen = open();
    ASSERT_EQ(texts(), (std::vector<std::string>{"同号", "我的"}));
    ASSERT_EQ(peerEar->received.size(), 1u);
    peer->sendReadAckForMessage(peerEar->received[0]);
    loop().runUntilIdle();
    waitForChat();
    int mine = 0;
    for (const auto& row : screen.dataSource()) {
        if (!row.model || row.model->message->from != "me") continue;
        ++mine;
        ASSERT_EQ(row.model->message->messageId, id);
        EXPECT_TRUE(row.model->message->isReadAcked) << "the peer read it";
    }
    EXPECT_EQ(mine, 1);
}

TEST_F(ChatRows, deletingThePeersMessageKeepsMineOfTheSameId) {
    const auto id = myMessageAndThePeersOfTheSameId();
    auto& screen = open();
    ASSERT_EQ(texts(), (std::vector<std::string>{"同号", "我的"}));
    auto* theirs = rowCell(1);
    ASSERT_TRUE(theirs && theirs->bubbleView());
    ASSERT_TRUE(ui.longPress(*theirs->bubbleView()));
    ASSERT_TRUE(ui.tap("删除"));
    ui.settle();
    EXPECT_EQ(texts(), std::vector<std::string>{"我的"});
    ASSERT_EQ(screen.messages().size(), 1u);
    EXPECT_EQ(screen.messages()[0]->from, "me");
    const auto store = im().store();
    EXPECT_TRUE(store->message("me", id)) << "mine stays stored";
    EXPECT_FALSE(store->message("peer", id));
}

TEST_F(ChatRows, theMenuActsOnTheMessagePressedWhenTheRowsMovedBeforeAnItemWasChosen) {
    const std::int64_t base = nowMillis() - 30'000;
    for (int i = 0; i < 25; ++i) deliverText(fmt::format("m{}", i), base + i * 1000);
    auto& screen = open();
    ASSERT_EQ(texts().front(), "m5");
    ASSERT_EQ(texts().back(), "m24");
    auto* last = rowCell(screen.dataSource().size() - 1);
    ASSERT_TRUE(last && last->bubbleView());
    ASSERT_TRUE(ui.longPress(*last->bubbleView()));
    // Meanwhile a message of another conversation waited: the newest page, one longer, is loaded
    // again and an earlier message comes in front.
    reconnectWithAWaitingMessageFrom("other");
    waitForChat();
    ASSERT_EQ(texts().front(), "m4");
    ASSERT_TRUE(platform::EditMenu::shared().isMenuVisible());
    ASSERT_TRUE(ui.tap("删除"));
    ui.settle();
    EXPECT_EQ(texts().back(), "m23");
    EXPECT_EQ(texts().size(), 20u);
    const auto all = im().conversationForChatter("peer")->loadAllMessages();
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(all.back()->messageId, screen.messages().back()->messageId);
}

}  // namespace
