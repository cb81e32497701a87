// The chat screen: time rows, pages of messages, sending, receiving, receipts and marks, driven
// through the shared IM client on the in-process service.

#include <future>
#include <memory>
#include <string>
#include <vector>
#include <fmt/format.h>

#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "chat/ChatRouterEvents.h"
#include "chat/EMChatViewCell.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMStore.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "ui/texts/DateCategory.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// Gives the tests below their ways into the open screen: the kit's stored copy of a message, the
// cell of a row, and a pull for an older page. Rows count everything in the data source, time rows
// included, so in a "TM" list the message is row 1.
class ChatScreen : public ChatFixture {
protected:
    // The stored copy of a message, as the kit keeps it.
    kits::IMMessageRef stored(const std::string& id) {
        // Looks only in the conversation with "peer", so ids from chats with others are not to be
        // passed here.
        return im().conversationForChatter("peer")->loadMessageWithId(id);
    }
    // Gives null for a row whose cell is not a message cell, such as a time row, so callers assert
    // the pointer before using it.
    EMChatViewCell* cellOf(std::size_t row) {
        return dynamic_cast<EMChatViewCell*>(chat->tableView().cellForRow(platform::IndexPath(0, int(row))));
    }
    // Needs at least one row: the size is unsigned, so an empty list would wrap round to a huge
    // index.
    std::size_t lastRow() const { return chat->dataSource().size() - 1; }
    // Pulls the list down from its top far enough to break the pull control's drop.
    // The page is read once the finger is off, as on a phone where reading it takes longer than
    // lifting the finger: the screen's worker waits until then.
    void pull(chatViewController& screen) {
        // Taken before the gesture, so the check compares against this pull alone and the helper
        // also works on a screen that was pulled earlier.
        const int before = screen.refreshControl().refreshCount();
        std::promise<void> lifted;
        // Must be queued before the gesture, so that the page's reading lines up behind it.
        // share() makes the future copyable, which lets the closure holding it be copied too.
        screen.messageQueue().async([gate = lifted.get_future().share()] { gate.wait(); });
        const bool pulled = ui.pullToRefresh(screen.tableView());
        lifted.set_value();
        // The gate is opened before this line because a failed ASSERT returns at once. It returns
        // from the helper only: the calling test goes on to its own checks.
        ASSERT_TRUE(pulled);
        EXPECT_EQ(screen.refreshControl().refreshCount(), before + 1) << "one pull, one page";
        waitForChat();
        ui.settle();
    }
};

// The distance is measured from the message that opened the group, not from the one before. With
// {0, 40, 70} the second message is 40 s from the opener and joins it; the third is only 30 s
// after the second but 70 s from the opener, so a new time row comes first: "TMMTM". In these
// strings T is a time row and M a message.
TEST_F(ChatScreen, timeRowsOpenMoreThanSixtySecondsFromTheGroupsFirstMessage) {
    struct Case {
        const char* name;
        std::vector<int> seconds;  // each message's time, from a base an hour ago
        const char* shape;
    };
    // The first two cases pin the limit from both sides: exactly 60 s still shares the row, 61 s
    // does not.
    const Case cases[] = {
        {"60 s apart share one", {0, 60}, "TMM"},
        {"61 s apart do not", {0, 61}, "TMTM"},
        {"30 s after the previous but 70 after the group's first", {0, 40, 70}, "TMMTM"},
    };
    // Counts across the cases, giving p1, p2 and p3, so messages stored by one case cannot turn up
    // in the next one's page.
    int conversation = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A conversation of its own for each case.
        const std::string peerId = "p" + std::to_string(++conversation);
        const std::int64_t base = nowMillis() - 3600 * 1000;
        for (std::size_t i = 0; i < c.seconds.size(); ++i) {
            deliverText(std::to_string(i), base + c.seconds[i] * 1000, peerId);
        }
        open(peerId);
        EXPECT_EQ(shape(), c.shape);
        // The screen is left and its pending work finished before the fixture lets go of it; the
        // next case then opens a screen of its own.
        nav->popViewController(false);
        waitForChat();
        chat.reset();
    }
}

// The gap counts in both directions. The opener is at 100 s: a message at 50 s is 50 s away and
// joins it, one at 30 s is 70 s away and opens a row, though it is only 20 s from its neighbour.
// Rows keep the order of arrival, so the message with the oldest stamp ends up last.
TEST_F(ChatScreen, anArrivingMessageOlderThanTheOpenerByMoreThanSixtySecondsOpensATimeRow) {
    const std::int64_t base = nowMillis() - 3600 * 1000;
    deliverText("opener", base + 100 * 1000);
    open();
    ASSERT_EQ(shape(), "TM");
    // Clock skew: stamped before the opener. 50 s before shares its row, 70 s before does not.
    deliverText("50 s before", base + 50 * 1000);
    // Each message is let in before the next is sent, so every shape is checked after exactly one
    // arrival.
    waitForChat();
    EXPECT_EQ(shape(), "TMM");
    deliverText("70 s before", base + 30 * 1000);
    waitForChat();
    EXPECT_EQ(shape(), "TMMTM");
    EXPECT_EQ(texts().back(), "70 s before");
}

TEST_F(ChatScreen, theFirstPageIsTheNewestTwentyWithItsLastRowInViewIncludingThisVeryMillisecond) {
    // m0 to m23 run from 25 s to 2 s ago and "now" makes 25 messages. The newest twenty are
    // therefore m5 to m23 and "now", all within 60 s of m5, which gives a single time row.
    const std::int64_t base = nowMillis() - 25 * 1000;
    for (int i = 0; i < 24; ++i) deliverText(fmt::format("m{}", i), base + i * 1000);
    // Stamped with the current millisecond, so a first page that reads only messages strictly
    // older than the moment of opening would lose it.
    deliverText("now", nowMillis());
    // Set before opening, since the title and the rows' models are checked without any later
    // refresh of the names.
    presenter->nicknames["peer"] = "小雨";
    auto& screen = open();
    EXPECT_EQ(screen.messages().size(), 20u);
    EXPECT_EQ(texts().front(), "m5");
    EXPECT_EQ(texts().back(), "now");
    EXPECT_EQ(shape(), "T" + std::string(20, 'M'));
    // The time row carries the time of the group's first message on the page, m5 at base + 5000
    // ms, not that of m0, which is not loaded.
    EXPECT_EQ(screen.dataSource().front().time, formattedTime(dateWithTimeIntervalInMilliSecondSince1970(double(base + 5000))));
    // The last row is wholly in view.
    auto* last = cellOf(lastRow());
    ASSERT_TRUE(last);
    EXPECT_TRUE(ui.isOnScreen(*last));
    // Equal heights mean no part of the row is cut off at the edge or hidden below the input bar.
    const auto visible = ui.visibleRect(*last);
    EXPECT_DOUBLE_EQ(visible.height(), last->frame().height());
    // Nicknames and the title come from the presenter.
    EXPECT_EQ(screen.dataSource().back().model->nickName, "小雨");
    EXPECT_EQ(screen.title(), "小雨");
    EXPECT_TRUE(ui.shows("小雨"));
}

// The base is rounded down to a whole minute, an hour back, so all 30 messages fall within the
// first half of one clock minute. The first page is m10 to m29 under one time row. The pull brings
// m0 to m9 with the same time text, so the old time row must go: one T and 30 M remain.
TEST_F(ChatScreen, aPulledPageComesInFrontWithASharedTimeTextShownOnce) {
    // 30 messages a second apart within one minute of the clock: one group, one time text.
    const std::int64_t base = (nowMillis() / 60000 - 60) * 60000;
    for (int i = 0; i < 30; ++i) deliverText(fmt::format("m{}", i), base + i * 1000);
    auto& screen = open();
    ASSERT_EQ(shape(), "T" + std::string(20, 'M'));
    pull(screen);
    EXPECT_FALSE(screen.refreshControl().isRefreshing());
    waitForChat();
    ui.settle();
    EXPECT_EQ(screen.messages().size(), 30u);
    EXPECT_EQ(shape(), "T" + std::string(30, 'M'));
    EXPECT_EQ(texts().front(), "m0");
    // The rows seen before stay just below the new ones: the new page's last row at the top.
    auto* newLast = cellOf(10);
    ASSERT_TRUE(newLast);
    // Row 0 is the time row, so message mN sits at row N + 1: m9 at row 10 and m10 at row 11. The
    // list's offset must land on row 10, or the reader would lose their place when the page comes
    // in.
    EXPECT_EQ(newLast->messageModel()->content, "m9");
    EXPECT_NEAR(screen.tableView().contentOffset().y, newLast->frame().y(), 1);
    auto* earlierFirst = cellOf(11);
    ASSERT_TRUE(earlierFirst);
    EXPECT_EQ(earlierFirst->messageModel()->content, "m10");
    EXPECT_TRUE(ui.isOnScreen(*earlierFirst));
}

// The first page takes the 20 new messages. The five old ones are half an hour earlier, far beyond
// 60 s and with another time text, so the pulled page keeps its own time row and the later group
// keeps its row as well.
TEST_F(ChatScreen, aPulledPageOfAnotherTimeKeepsBothTimeRows) {
    const std::int64_t base = nowMillis() - 3600 * 1000;
    for (int i = 0; i < 5; ++i) deliverText("old" + std::to_string(i), base + i * 1000);
    for (int i = 0; i < 20; ++i) deliverText("new" + std::to_string(i), base + 1800 * 1000 + i * 1000);
    auto& screen = open();
    ASSERT_EQ(shape(), "T" + std::string(20, 'M'));
    pull(screen);
    EXPECT_EQ(shape(), "TMMMMMT" + std::string(20, 'M'));
}

// With nothing to read, the pull must still end its refresh, or the spinner would stay. No time
// row may appear without a message under it.
TEST_F(ChatScreen, anEmptyConversationShowsNothingAndAPullOnlyEndsTheRefresh) {
    auto& screen = open();
    EXPECT_TRUE(screen.dataSource().empty());
    EXPECT_EQ(screen.tableView().numberOfRows(0), 0);
    pull(screen);
    EXPECT_FALSE(screen.refreshControl().isRefreshing());
    waitForChat();
    EXPECT_TRUE(screen.dataSource().empty());
}

TEST_F(ChatScreen, aNicknameAnsweredAsNilShowsTheImIdAndAnAvatarUrlReachesTheModel) {
    deliverText("你好", nowMillis() - 1000);
    // An empty optional is the presenter answering that it has no name, and the model then falls
    // back to the chat id.
    presenter->nicknames["peer"] = std::nullopt;
    presenter->avatars["peer"] = "http://127.0.0.1:1/head.jpg";
    auto& screen = open();
    ASSERT_EQ(shape(), "TM");
    EXPECT_EQ(screen.dataSource()[1].model->nickName, "peer");
    EXPECT_EQ(screen.dataSource()[1].model->headImageURL, "http://127.0.0.1:1/head.jpg");
    // The text shows in its bubble.
    EXPECT_TRUE(ui.shows("你好"));
}

TEST_F(ChatScreen, aTextArrivingOnTopAndActiveIsMarkedReadAndAcknowledged) {
    auto& screen = open();
    deliverText("在吗");
    waitForChat();
    ASSERT_EQ(texts(), std::vector<std::string>{"在吗"});
    const auto id = screen.messages().back()->messageId;
    // Asserted rather than expected because the next line indexes the first receipt.
    ASSERT_EQ(receiptsHeard(1), 1u);
    EXPECT_EQ(peerEar->receipts[0].chatId, id);
    EXPECT_TRUE(stored(id)->isReadAcked);
    EXPECT_TRUE(stored(id)->isRead);
    EXPECT_EQ(im().conversationForChatter("peer")->unreadMessagesCount(), 0);
}

// An arriving image counts as read as soon as it is on screen, but the sender gets no receipt for
// that alone.
TEST_F(ChatScreen, anArrivingImageIsMarkedReadButNotAcknowledged) {
    auto& screen = open();
    auto image = std::make_shared<kits::IMMessage>(
        "me", kits::IMMessageBodies{std::make_shared<kits::IMImageMessageBody>()});
    image->from = "peer";
    ASSERT_TRUE(service()->deliver(*image));
    // The loop runs first so that the delivery reaches the screen; only then is there work of the
    // screen to wait for.
    loop().runUntilIdle();
    waitForChat();
    ASSERT_EQ(screen.messages().size(), 1u);
    const auto id = screen.messages().back()->messageId;
    EXPECT_TRUE(stored(id)->isRead);
    EXPECT_FALSE(stored(id)->isReadAcked);
    EXPECT_TRUE(peerEar->receipts.empty());
    // Asked with true, the same image does qualify: its receipt is held back on arrival, not ruled
    // out for good.
    EXPECT_TRUE(screen.shouldAckMessage(*stored(id), true));
}

// Hiding comes before the delivery and showing after the checks, so the receipt can only come from
// the screen's return. The row itself is added while hidden; only the read mark and the receipt
// wait.
TEST_F(ChatScreen, coveredOrInTheBackgroundNeitherUntilTheScreenShowsOrTheAppIsActive) {
    struct Case {
        const char* name;
        std::function<void()> hide, show;
    };
    const Case cases[] = {
        {"covered by a pushed screen",
         [this] {
             nav->pushViewController(platform::ViewController::make(), false);
             ui.settle();
         },
         [this] {
             nav->popViewController(false);
             ui.settle();
         }},
        {"in the background", [] { platform::Application::shared().enterBackground(); },
         [] { platform::Application::shared().becomeActive(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The peer's ear outlives the case, and each case counts exactly one receipt. The first
        // case's message is still in the conversation during the second, but it is already
        // acknowledged and must not be answered again.
        peerEar->receipts.clear();
        open();
        c.hide();
        deliverText(c.name);
        waitForChat();
        const auto id = chat->messages().back()->messageId;
        EXPECT_EQ(texts().back(), c.name);
        EXPECT_FALSE(stored(id)->isReadAcked);
        EXPECT_FALSE(stored(id)->isRead);
        EXPECT_TRUE(peerEar->receipts.empty());
        c.show();
        ASSERT_EQ(receiptsHeard(1), 1u);
        EXPECT_TRUE(stored(id)->isReadAcked);
        EXPECT_TRUE(stored(id)->isRead);
        nav->popToRootViewController(false);
        waitForChat();
    }
}

TEST_F(ChatScreen, myOwnMessagesAndAcknowledgedOnesNeverGetReceipts) {
    auto& screen = open();
    auto mine = textFrom("me", "peer", "x");
    EXPECT_FALSE(screen.shouldAckMessage(*mine, true));
    auto theirs = textFrom("peer", "me", "y");
    // The starting point: this message qualifies, so each refusal that follows comes from the one
    // field changed before it.
    EXPECT_TRUE(screen.shouldAckMessage(*theirs, false));
    theirs->isReadAcked = true;
    EXPECT_FALSE(screen.shouldAckMessage(*theirs, true));
    // Put back so that the group type alone is the reason for the next refusal.
    theirs->isReadAcked = false;
    theirs->messageType = kits::IMConversationType::GroupChat;
    EXPECT_FALSE(screen.shouldAckMessage(*theirs, true));
}

TEST_F(ChatScreen, anotherConversationsMessageChangesNothing) {
    auto& screen = open();
    deliverText("别人", 0, "other");
    waitForChat();
    EXPECT_TRUE(screen.dataSource().empty());
    // Still unread: the open screen must not mark messages of a conversation it does not show.
    EXPECT_EQ(im().conversationForChatter("other")->unreadMessagesCount(), 1);
}

TEST_F(ChatScreen, aSentTextShowsAtOnceThenDeliveredThenReadLeftOfItsBubble) {
    auto& screen = open();
    screen.sendTextMessage("a😊b");
    waitForChat();
    ASSERT_EQ(shape(), "TM");
    // The peer gets the text with its emoji as a code, shown back as the emoji.
    ASSERT_EQ(peerEar->received.size(), 1u);
    auto body = std::dynamic_pointer_cast<kits::IMTextMessageBody>(peerEar->received[0]->firstBody());
    EXPECT_EQ(body->text, "a[):]b");
    EXPECT_EQ(texts(), std::vector<std::string>{"a😊b"});
    auto* cell = cellOf(1);
    ASSERT_TRUE(cell);
    // Status 2 goes with a delivered message, which has nothing to report, so the status box
    // beside the bubble is hidden until the read receipt comes.
    EXPECT_EQ(screen.dataSource()[1].model->status(), 2);
    EXPECT_TRUE(cell->activityView()->isHidden());

    // The peer reads it: "已读" left of the bubble, centred on it.
    peer->sendReadAckForMessage(peerEar->received[0]);
    loop().runUntilIdle();
    window().layoutIfNeeded();
    // Fetched again, as the receipt may have the row redrawn with another cell.
    cell = cellOf(1);
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->activityView()->isHidden());
    EXPECT_FALSE(cell->hasRead()->isHidden());
    EXPECT_TRUE(ui.shows("已读"));
    const auto box = cell->activityView()->frame(), bubble = cell->bubbleView()->frame();
    EXPECT_DOUBLE_EQ(box.maxX(), bubble.x() - 5);
    EXPECT_DOUBLE_EQ(box.midY(), bubble.midY());
    // With the read label showing, the box takes the label's width; in the other delivery states
    // it is 20 wide.
    EXPECT_DOUBLE_EQ(box.width(), cell->hasRead()->frame().width());
    // My message sits at the right: head at the cell's right edge less 5.
    EXPECT_DOUBLE_EQ(cell->headImageView().frame().maxX(), cell->bounds().width() - 5);
    // The row is laid out from the right in steps of 5: cell edge, head, bubble, status box.
    EXPECT_DOUBLE_EQ(bubble.maxX(), cell->headImageView().frame().x() - 5);
}

TEST_F(ChatScreen, theStatusBoxFollowsTheDeliveryState) {
    auto& screen = open();
    screen.sendTextMessage("状态");
    waitForChat();
    // The row's model and the test share this message object, so setting its state below changes
    // what the next reload draws.
    auto message = screen.dataSource()[1].model->message;
    struct Case {
        kits::IMDeliveryState state;
        bool box, retry, spinning;
    };
    const Case cases[] = {
        {kits::IMDeliveryState::Pending, true, true, false},
        {kits::IMDeliveryState::Failed, true, true, false},
        {kits::IMDeliveryState::Delivering, true, false, true},
        {kits::IMDeliveryState::Delivered, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.state));
        message->deliveryState = c.state;
        // Setting the state does not redraw by itself. The reload makes the table ask for the cell
        // again, and the layout places it before its parts are checked.
        screen.tableView().reloadData();
        window().layoutIfNeeded();
        auto* cell = cellOf(1);
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->activityView()->isHidden(), c.box);
        EXPECT_EQ(!cell->retryButton()->isHidden(), c.retry);
        EXPECT_EQ(cell->activtiy()->isAnimating(), c.spinning);
        EXPECT_TRUE(cell->hasRead()->isHidden());
        EXPECT_DOUBLE_EQ(cell->activityView()->frame().width(), 20);
    }
}

TEST_F(ChatScreen, aFailedSendShowsResendAndResendActsOnlyWhenPendingOrFailed) {
    auto& screen = open();
    // The short limit makes the unreachable send fail within the 6 seconds allowed below.
    platform::Settings::set("IMSendGiveUpSeconds", "5");
    service()->setReachable(false);
    screen.sendTextMessage("断网");
    waitForChat();
    // It waits for the service, then gives up.
    ASSERT_TRUE(advanceUntil([&] { return screen.dataSource().size() == 2 && screen.dataSource()[1].model->status() == 3; }, 6));
    // The short limit is lifted before the resend, which has to wait for a new login that may take
    // far longer than 5 seconds.
    platform::Settings::set("IMSendGiveUpSeconds", std::nullopt);
    waitForChat();
    window().layoutIfNeeded();
    auto message = screen.dataSource()[1].model->message;
    ASSERT_EQ(message->deliveryState, kits::IMDeliveryState::Failed);
    auto* cell = cellOf(1);
    ASSERT_TRUE(cell && cell->retryButton());
    EXPECT_TRUE(ui.isOnScreen(*cell->retryButton()));

    service()->setReachable(true);
    ui.tap(*cell->retryButton());
    // The client logs in again by itself; the resend goes then.
    ASSERT_TRUE(advanceUntil([&] { return message->deliveryState == kits::IMDeliveryState::Delivered; }, 120));
    waitForChat();
    EXPECT_EQ(message->deliveryState, kits::IMDeliveryState::Delivered);
    // One message only: the failed first attempt never reached the peer, and the resend did not
    // double it.
    EXPECT_EQ(peerEar->received.size(), 1u);
    // A delivered message's resend event does nothing.
    window().layoutIfNeeded();
    // A delivered row hides its retry button, so the event is sent to the screen directly. It
    // carries the cell as a shared pointer, which also keeps the cell alive.
    auto delivered = std::static_pointer_cast<EMChatViewCell>(cellOf(1)->sharedFromThis());
    // An unchanged count shows that the event did not even start a call into the kit, which the
    // peer's messages alone would not prove.
    const auto journal = kits::KitJournal::shared().calls().size();
    screen.routerEventWithName(kResendButtonTapEventName, {{kShouldResendCell, delivered}});
    loop().runUntilIdle();
    EXPECT_EQ(kits::KitJournal::shared().calls().size(), journal);
    EXPECT_EQ(peerEar->received.size(), 1u);
}

// The refused-content hint sits above the input bar whatever the bar's height or place: the
// bar as made, grown by a long text, and lifted by the keyboard.
TEST_F(ChatScreen, theRefusedContentHintSitsAboveTheInputBar) {
    auto& screen = open();
    service()->setRefusedWords({"脏话"});
    struct Case {
        const char* what;
        double height;
        double lift;
    };
    const Case cases[] = {{"as made", 0, 0}, {"grown", 140, 0}, {"lifted by the keyboard", 0, 216}, {"grown and lifted", 120, 216}};
    auto& bar = screen.chatToolBar();
    const auto made = bar.frame();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double height = c.height > 0 ? c.height : made.height();
        // The bar's bottom edge stays where it was made, less the lift, and extra height grows
        // upwards. For "grown and lifted" the top is 120 + 216 = 336 above the made bottom.
        bar.setFrame(platform::Rect(made.x(), made.y() + made.height() - height - c.lift, made.width(), height));
        screen.sendTextMessage("一句脏话");
        waitForChat();
        ASSERT_TRUE(runUntil([&] { return !ui.huds().empty(); }));
        auto* window = platform::Application::shared().keyWindow();
        platform::ProgressHUD* hud = nullptr;
        for (const auto& view : window->subviews()) {
            if (auto* found = dynamic_cast<platform::ProgressHUD*>(view.get())) hud = found;
        }
        ASSERT_TRUE(hud);
        // The offset shifts the hint from the middle of the window, so the sum is its centre. The
        // bar's top is converted to window coordinates as well, and the 20 added below stands for
        // the hint's lower half.
        const double hintCentre = window->bounds().height() / 2 + hud->yOffset();
        const double barTop = bar.convertPointTo(platform::Point{0, 0}, nullptr).y;
        EXPECT_LE(hintCentre + 20, barTop) << "the hint's lower half stays above the bar";
        // The hint must be gone before the next case, or that case's wait would be met at once by
        // the old hint, placed for another bar.
        advance(2.5);
        ui.settle();
    }
    bar.setFrame(made);
}

TEST_F(ChatScreen, refusedContentFailsTheRowWithAHintOnlyForThisPeer) {
    auto& screen = open();
    service()->setRefusedWords({"脏话"});
    screen.sendTextMessage("一句脏话");
    waitForChat();
    loop().runUntilIdle();
    waitForChat();
    EXPECT_EQ(screen.dataSource()[1].model->status(), 3);
    // The refusal can reach the kit's delegate before the worker has made the message's row; the
    // screen looks at it after that row is in, so the hint is shown however the two race.
    ASSERT_TRUE(runUntil([&] { return !ui.huds().empty(); }));
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"你的消息包含不当言论"});
    // Clears the first hint, so that the final check for no hints speaks only of the other peer's
    // error.
    advance(2.5);
    ui.settle();
    // The same error for a message of another peer shows no hint.
    screen.didReceiveMessageId(screen.dataSource()[1].model->messageId(), "other",
                               kits::IMError{kits::IMErrorCode::MessageContentRefused, "refused"});
    waitForChat();
    EXPECT_TRUE(ui.huds().empty());
}

TEST_F(ChatScreen, aCommandMessageOfThisPeerShowsAHint) {
    open();
    auto command = std::make_shared<kits::IMMessage>(
        "me", kits::IMMessageBodies{std::make_shared<kits::IMCommandMessageBody>("refresh")});
    command->from = "other";
    service()->deliver(*command);
    loop().runUntilIdle();
    EXPECT_TRUE(ui.huds().empty());
    command->from = "peer";
    // The same object is delivered twice; clearing the id keeps the second delivery from carrying
    // the first one's id.
    command->messageId.clear();
    service()->deliver(*command);
    loop().runUntilIdle();
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"有透传消息"});
    // The hint is all a command message leaves on the screen: it gets no row.
    EXPECT_TRUE(chat->dataSource().empty());
}

// The page first shows m5 to m24. Offline messages enlarge the reload by their number, whichever
// conversation they belong to: 20 + 3 = 23 rows of this conversation, from m2 to m24.
TEST_F(ChatScreen, offlineMessagesOfOtherConversationsStillReloadTheNewest) {
    const std::int64_t base = nowMillis() - 100 * 1000;
    for (int i = 0; i < 25; ++i) deliverText(fmt::format("m{}", i), base + i * 1000);
    auto& screen = open();
    ASSERT_EQ(screen.messages().size(), 20u);
    kits::IMMessages others;
    for (int i = 0; i < 3; ++i) others.push_back(textFrom("other", "me", "o"));
    screen.didReceiveOfflineMessages(others);
    waitForChat();
    // 20 shown plus 3 offline: the 23 newest of this conversation.
    EXPECT_EQ(screen.messages().size(), 23u);
    EXPECT_EQ(texts().front(), "m2");
    // An empty batch adds nothing, so the 23 messages stay.
    screen.didReceiveOfflineMessages({});
    waitForChat();
    EXPECT_EQ(screen.messages().size(), 23u);
}

}  // namespace

namespace {

TEST_F(ChatScreen, aLocationPickedOnTheLocationScreenIsSentAndShownAtTheEnd) {
    kits::MapStandin::setScript({.fix = kits::LocationCoordinate2D{31.2304, 121.4737}, .city = "上海市"});
    auto& screen = open();
    screen.moreViewLocationAction();
    ui.settle();
    // Gives work still queued after the opening a few turns before the send button is tapped.
    for (int i = 0; i < 3; ++i) advance(0);
    ui.tap("发送");
    ui.settle();
    waitForChat();
    // Sending must also close the location screen, leaving the chat on top with the new row.
    ASSERT_EQ(nav->topViewController(), chat.get());
    ASSERT_EQ(shape(), "TM");
    const auto& model = *screen.dataSource()[1].model;
    EXPECT_EQ(model.type, 4);
    EXPECT_EQ(model.address, "人民广场");
    EXPECT_DOUBLE_EQ(model.latitude, 31.2304);
    EXPECT_TRUE(ui.shows("人民广场"));
    ASSERT_EQ(peerEar->received.size(), 1u);
    EXPECT_EQ(peerEar->received[0]->bodyType(), kits::IMMessageBodyType::Location);
}

}  // namespace

// A failed text sent again by hand is a send of now: on my screen its row goes after the texts
// sent meanwhile, as on the peer's, and it takes the service's time.
TEST_F(ChatScreen, aResentTextGoesLastOnBothSidesWithTheServicesTime) {
    auto& screen = open();
    platform::Settings::set("IMSendGiveUpSeconds", "5");
    service()->setReachable(false);
    screen.sendTextMessage("一");
    waitForChat();
    // The texts are checked first: until the row is in, there is no last model to ask for its
    // status.
    ASSERT_TRUE(advanceUntil([&] { return !texts().empty() && screen.dataSource().back().model->status() == 3; }, 6));
    platform::Settings::set("IMSendGiveUpSeconds", std::nullopt);
    // Kept so that the message can be followed after its row moves.
    auto first = screen.dataSource().back().model->message;
    service()->setReachable(true);
    ASSERT_TRUE(advanceUntil([&] { return im().isLoggedIn(); }, 120));
    // More than 60 s pass, so the second text opens a time row of its own.
    advance(90);
    screen.sendTextMessage("二");
    waitForChat();
    ASSERT_TRUE(runUntil([&] { return peerEar->received.size() == 1; }));
    EXPECT_EQ(texts(), (std::vector<std::string>{"一", "二"}));

    // Puts clear time between the second text and the resend, so the later stamp checked below
    // cannot be a tie.
    advance(30);
    window().layoutIfNeeded();
    std::size_t row = 0;
    // Time rows have no model, so that is tested before the message is compared. The row is
    // searched for rather than assumed, as time rows shift the numbers.
    while (row < screen.dataSource().size() &&
           !(screen.dataSource()[row].model && screen.dataSource()[row].model->message == first))
        ++row;
    auto* cell = cellOf(row);
    ASSERT_TRUE(cell && cell->retryButton());
    ui.tap(*cell->retryButton());
    ASSERT_TRUE(runUntil([&] { return first->deliveryState == kits::IMDeliveryState::Delivered; }));
    waitForChat();
    EXPECT_EQ(texts(), (std::vector<std::string>{"二", "一"})) << "the resent text is last on my screen";
    ASSERT_EQ(peerEar->received.size(), 2u);
    // A resend keeps the message's id, which is how the peer's second arrival is known to be the
    // first text.
    EXPECT_EQ(peerEar->received[1]->messageId, first->messageId) << "and on the peer's";
    const auto second = stored(peerEar->received[0]->messageId);
    EXPECT_GT(stored(first->messageId)->timestamp, second->timestamp) << "it has the service's time of the resend";
    // The sender's stored copy takes the same stamp the peer received, so both sides sort the
    // message alike.
    EXPECT_EQ(stored(first->messageId)->timestamp, peerEar->received[1]->timestamp);

    // Opened again, the screen reads the same order from the store.
    nav->popViewController(false);
    waitForChat();
    // The move must hold in the store too: were only the rows on screen reordered, the failed text
    // would be back in first place here.
    open();
    EXPECT_EQ(texts(), (std::vector<std::string>{"二", "一"}));
}
