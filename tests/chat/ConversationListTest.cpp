// The "租友" tab's conversation list in the running app: the peer look-up on the wire (a
// loopback server), its rows, texts and badges, the activity dot, the clean-up, swipe to
// delete, the screens it opens and the answers it gives the chat screen.

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/BaseTabBarViewController.h"
#include "app/PushInterfaceViewController.h"
#include "app/testing/AppFixture.h"
#include "app/testing/SeedPhotos.h"
#include "chat/ChatListCell.h"
#include "chat/chatListViewController.h"
#include "chat/chatViewController.h"
#include "diary/ChatFriendActionController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/ResourceFolder.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/WebImage.h"
#include "platform/core/Database.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMStore.h"
#include "platform/testing/HeldReply.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseNavigationViewController.h"

using namespace muyou;
using muyou::test::seedPhoto;
namespace kits = platform::kits;
using platform::test::Reply;

namespace {

Reply peers(const std::string& entries) { return Reply::json(R"({"errorCode":0,"errormsg":"","data":[)" + entries + "]}"); }

std::string entry(const std::string& imId, const std::string& nickname, const std::string& head = "") {
    return R"({"_id":)" + std::to_string(imId.size()) + R"(,"nickname":")" + nickname + R"(","personChatId":")" + imId +
           R"(","headPhotoUrl":")" + head + R"("})";
}

kits::IMMessageRef messageFrom(const std::string& from, kits::IMMessageBodies bodies, std::int64_t timestamp) {
    auto m = std::make_shared<kits::IMMessage>("me", std::move(bodies));
    m->from = from;
    m->timestamp = timestamp;
    return m;
}

kits::IMMessageBodies text(const std::string& words) {
    return {std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{words})};
}

class ConversationList : public muyou::test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        api.route("friendlist/findfriendListcount", Reply::json(R"({"errorCode":0,"data":{"count":3}})"));
        api.route("friendlist/friendXX", peers(""));
        launch();
        auto user = UserPersonalInfo::instance();
        user->token = "tok-1";
        user->personChatId = "me";
        user->headPhotoUrl = "http://h/me.jpg";
        for (const char* account : {"me", "ann", "bob", "cat", "dan"}) service().registerAccount(account, "pw");
        bool done = false;
        im().asyncLogin("me", "pw", [&](const auto&, const auto&) { done = true; });
        loop().runUntilIdle();
        ASSERT_TRUE(done);
    }

    static kits::IMService& service() { return *kits::IMService::shared(); }
    static kits::IMClient& im() { return kits::IMClient::shared(); }

    void deliver(const std::string& from, kits::IMMessageBodies bodies, std::int64_t timestamp) {
        ASSERT_TRUE(service().deliver(*messageFrom(from, std::move(bodies), timestamp)));
        loop().runUntilIdle();
    }

    chatListViewController& list() { return *tabBar()._home; }

    // Taps the "租友" tab and lets the look-up answer.
    chatListViewController& open() {
        EXPECT_TRUE(ui.tapTab("租友"));
        finishRequests();
        return list();
    }
    // Another tab, then back: a new appearance.
    void reappear() {
        EXPECT_TRUE(ui.tapTab("发现"));
        finishRequests();
        open();
    }

    ChatListCell& row(int index) {
        auto* cell = dynamic_cast<ChatListCell*>(ui.scrollToRow(list().tableView(), {0, index}));
        EXPECT_NE(cell, nullptr);
        return *cell;
    }
    std::vector<std::string> rowNames() {
        std::vector<std::string> names;
        for (int i = 0; i < list().tableView().numberOfRows(0); ++i) names.push_back(row(i).nameLabel().text());
        return names;
    }
    std::size_t lookUps() const { return api.requestsTo("friendlist/friendXX").size(); }
};

TEST_F(ConversationList, theLookUpSendsTheIdsNewestFirstAndRowsFollowTheReply) {
    deliver("ann", text("早"), 1'000);
    deliver("bob", text("午"), 3'000);
    deliver("cat", text("[):]晚安"), 2'000);
    // The reply names cat and ann (in its own order) and dan, with whom there is no conversation.
    api.route("friendlist/friendXX", peers(entry("cat", "小猫", "http://h/c.jpg") + "," + entry("ann", "安安") + "," +
                                           entry("dan", "丹丹")));
    open();
    const auto request = api.last("friendlist/friendXX");
    EXPECT_EQ(request.form, (decltype(request.form){{"token", "tok-1"}, {"personChatId", "bob,cat,ann"}}));
    EXPECT_EQ(list().huanxinids(), (std::vector<std::string>{"bob", "cat", "ann"}));
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"小猫", "安安", "丹丹"})) << "bob is not in the reply: no row";

    EXPECT_EQ(row(0).lastConveration().text(), "😊晚安");
    EXPECT_FALSE(row(0).timeLabel().text().empty());
    EXPECT_EQ(row(0).unreadLabel().text(), "1");
    EXPECT_FALSE(row(0).unreadLabel().isHidden());
    // An entry without a conversation: no message, no time, no badge.
    EXPECT_EQ(row(2).lastConveration().text(), "");
    EXPECT_EQ(row(2).timeLabel().text(), "");
    EXPECT_TRUE(row(2).unreadLabel().isHidden());
}

TEST_F(ConversationList, theIdsSentDependOnTheConversationsAndTheSessionsImId) {
    struct Case {
        const char* name;
        std::optional<std::string> sessionImId;
        bool withConversation;
        std::optional<std::string> sent;   // none: no look-up at all
    };
    const Case cases[] = {
        {"no conversations", "me", false, "1"},
        {"one conversation", "me", true, "ann"},
        {"no IM id in the session", std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ui.tapTab("发现");
        finishRequests();
        im().removeConversationsByChatters({"ann"}, true);
        if (c.withConversation) deliver("ann", text("hi"), 1'000);
        UserPersonalInfo::instance()->personChatId = c.sessionImId;
        api.clearRecord();
        open();
        if (!c.sent) {
            EXPECT_EQ(lookUps(), 0u);
            continue;
        }
        ASSERT_EQ(lookUps(), 1u);
        EXPECT_EQ(api.last("friendlist/friendXX").field("personChatId"), c.sent);
    }
}

TEST_F(ConversationList, theLastMessageShowsItsKindOrItsTextWithEmoji) {
    auto file = std::make_shared<kits::IMFileMessageBody>();
    file->displayName = "a.pdf";
    const std::vector<std::pair<kits::IMMessageBodies, std::string>> cases = {
        {text("你好[:D]"), "你好😃"},
        {{std::make_shared<kits::IMImageMessageBody>(kits::IMChatImage{})}, "[图片]"},
        {{std::make_shared<kits::IMVideoMessageBody>(kits::IMChatVideo{})}, "[视频]"},
        {{std::make_shared<kits::IMLocationMessageBody>(kits::IMChatLocation{1, 2, "某处"})}, "[位置]"},
        {{std::make_shared<kits::IMVoiceMessageBody>(std::make_shared<kits::IMChatVoice>())}, "[音频]"},
        {{file}, ""},
    };
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    open();
    for (const auto& [bodies, expected] : cases) {
        SCOPED_TRACE(expected);
        deliver("ann", bodies, 5'000);   // the list is visible: the unread change refreshes it
        finishRequests();
        EXPECT_EQ(row(0).lastConveration().text(), expected);
        im().removeConversationsByChatters({"ann"}, true);
    }
}

TEST_F(ConversationList, aHugeLastMessageShowsItsBeginningWithEmojiAndNothingPastAThousandBytes) {
    // One line of the row holds a few dozen characters: the row converts and lays out the
    // beginning of the text, never the megabytes behind it.
    const std::string tail(4 << 20, 'x');
    const std::size_t bound = chatListViewController::kPreviewBytes;
    struct Case {
        const char* what;
        std::string sent;
        std::string shown;
    };
    const Case cases[] = {
        {"codes at the start", "你好[:D]" + tail, "你好😃" + std::string(bound - 10, 'x')},
        {"a character across the bound", std::string(bound - 1, 'a') + "你" + tail, std::string(bound - 1, 'a')},
        {"exactly the bound", std::string(bound - 4, 'b') + "[):]", std::string(bound - 4, 'b') + "😊"},
    };
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        deliver("ann", text(c.sent), 5'000);
        finishRequests();
        EXPECT_EQ(row(0).lastConveration().text(), c.shown);
        im().removeConversationsByChatters({"ann"}, true);
    }
}

TEST_F(ConversationList, theRowFollowsTheNewestMessageAndARefreshReadsNoMessageHoweverLong) {
    const std::string tail(4 << 20, 'x');
    const auto preview = [&](const std::string& head) { return (head + tail).substr(0, chatListViewController::kPreviewBytes); };
    auto& store = *im().store();
    // Refreshes the list (a new appearance) and tells how many bytes of bodies the store read.
    const auto refreshed = [&] {
        const auto before = store.bodyBytesRead();
        reappear();
        return store.bodyBytesRead() - before;
    };
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    deliver("ann", text("first" + tail), 1'000);
    open();
    EXPECT_EQ(row(0).lastConveration().text(), preview("first"));
    EXPECT_EQ(refreshed(), 0);

    deliver("ann", text("second" + tail), 2'000);
    finishRequests();
    EXPECT_EQ(row(0).lastConveration().text(), preview("second")) << "an arrival on the visible list";
    EXPECT_EQ(refreshed(), 0);

    auto mine = im().asyncSendMessage(std::make_shared<kits::IMMessage>("ann", text("mine" + tail)));
    ASSERT_TRUE(runUntil([&] { return mine->deliveryState == kits::IMDeliveryState::Delivered; }));
    EXPECT_EQ(refreshed(), 0);
    EXPECT_EQ(row(0).lastConveration().text(), preview("mine")) << "a send";

    ASSERT_TRUE(im().conversationForChatter("ann")->removeMessageWithId(mine->messageId));
    EXPECT_LE(refreshed(), std::int64_t(2 * tail.size())) << "the newest message read once after a removal";
    EXPECT_EQ(row(0).lastConveration().text(), preview("second")) << "the newest removed";
    EXPECT_EQ(refreshed(), 0);

    im().removeConversationsByChatters({"ann"}, true);
    reappear();
    EXPECT_EQ(row(0).lastConveration().text(), "") << "the conversation removed (the look-up still names the peer)";
    EXPECT_EQ(row(0).timeLabel().text(), "");
    deliver("ann", text("again"), 3'000);
    finishRequests();
    EXPECT_EQ(row(0).lastConveration().text(), "again");
}

TEST_F(ConversationList, rowsWithoutAPictureShareOneDefaultHeadScaledToTheScreensPixels) {
    // A frame copies the default head's pixels instead of scaling the large artwork in every row.
    deliver("ann", text("1"), 1'000);
    deliver("bob", text("2"), 2'000);
    api.route("friendlist/friendXX", peers(entry("bob", "波波") + "," + entry("ann", "安安")));
    open();
    const auto first = row(0).imageView().image(), second = row(1).imageView().image();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->name(), "约单头像加载");
    const double scale = platform::Screen::main().scale;
    EXPECT_EQ(first->size(), row(0).imageView().bounds().size);
    EXPECT_EQ(first->pixelWidth(), std::lround(row(0).imageView().bounds().width() * scale));
    EXPECT_EQ(first->pixelHeight(), std::lround(row(0).imageView().bounds().height() * scale));
}

TEST_F(ConversationList, theBadgeHidesAtZeroAndShrinksForLongerCounts) {
    struct Case {
        int unread;
        std::optional<double> fontSize;   // none: hidden
    };
    const Case cases[] = {{0, std::nullopt}, {5, 15}, {9, 15}, {42, 14}, {120, 12}};
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unread);
        im().removeConversationsByChatters({"ann"}, true);
        deliver("ann", text("x"), 1'000);
        im().conversationForChatter("ann")->markAllMessagesAsRead(true);
        if (c.unread > 0) service().deliverUnread("me", "ann", c.unread);
        loop().runUntilIdle();
        reappear();
        auto& badge = row(0).unreadLabel();
        ASSERT_EQ(badge.isHidden(), !c.fontSize);
        if (c.fontSize) {
            EXPECT_EQ(badge.text(), std::to_string(c.unread));
            EXPECT_EQ(badge.font().size, *c.fontSize);
        }
    }
}

TEST_F(ConversationList, emptyAndChatRoomConversationsAreRemovedBeforeTheLookUp) {
    deliver("ann", text("hi"), 1'000);
    im().conversationForChatter("bob");   // made, without a message
    // A room's conversation kept on this device (the service brings none).
    im().conversationForChatter("room-1", kits::IMConversationType::ChatRoom);
    auto inRoom = messageFrom("cat", text("房间"), 2'000);
    inRoom->messageId = "r1";
    inRoom->conversationChatter = "room-1";
    inRoom->messageType = kits::IMConversationType::ChatRoom;
    ASSERT_EQ(im().store()->add(*inRoom), kits::IMStore::Added::Added);
    loop().runUntilIdle();
    ASSERT_EQ(im().conversations().size(), 3u);
    open();
    EXPECT_EQ(api.last("friendlist/friendXX").field("personChatId"), "ann");
    ASSERT_EQ(im().conversations().size(), 1u);
    EXPECT_EQ(im().conversations()[0]->chatter(), "ann");
}

// A room message a peer claims to send the user is no conversation of the user's own id that
// the list would take for a room and delete.
TEST_F(ConversationList, aPeersRoomMessageMakesNoConversationOfTheUsersOwnId) {
    deliver("ann", text("hi"), 1'000);
    service().deliverUnread("me", "bob", 2, kits::IMConversationType::ChatRoom);
    service().deliverUnread("me", "cat", 1, kits::IMConversationType::GroupChat);
    loop().runUntilIdle();
    ASSERT_EQ(im().conversations().size(), 1u);
    open();
    ASSERT_EQ(im().conversations().size(), 1u);
    EXPECT_EQ(im().conversations()[0]->chatter(), "ann");
    EXPECT_TRUE(im().store()->all("me").empty());
}

// A conversation whose newest message cannot be read is not taken for an empty one: it stays,
// with its messages.
TEST_F(ConversationList, aConversationThatCannotBeReadIsKeptWithItsMessages) {
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    deliver("ann", text("还在吗"), 1'000);
    auto other = platform::Database::open(kits::IMStore::folderFor("me") / "messages.sqlite");
    ASSERT_FALSE(other.error);
    ASSERT_FALSE(other.database->execute("ALTER TABLE messages RENAME TO messages_aside"));
    open();
    ASSERT_EQ(im().conversations().size(), 1u);
    ASSERT_FALSE(other.database->execute("ALTER TABLE messages_aside RENAME TO messages"));
    reappear();
    ASSERT_EQ(im().conversations().size(), 1u);
    EXPECT_EQ(im().conversations()[0]->chatter(), "ann");
    EXPECT_EQ(im().conversationForChatter("ann")->loadAllMessages().size(), 1u);
    EXPECT_EQ(row(0).lastConveration().text(), "还在吗");
}

TEST_F(ConversationList, theDotShowsWhenTheCountChangesAndHidesAtTheNextAppearance) {
    open();
    EXPECT_FALSE(list().dian().isHidden()) << "first appearance: nothing stored yet";
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("actionCount"), "3");
    EXPECT_EQ(api.last("friendlist/findfriendListcount").field("token"), "tok-1");

    reappear();
    EXPECT_TRUE(list().dian().isHidden()) << "the same count, feed opened or not";

    api.route("friendlist/findfriendListcount", Reply::json(R"({"errorCode":0,"data":{"count":4}})"));
    reappear();
    EXPECT_FALSE(list().dian().isHidden());
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("actionCount"), "4");

    // A failed check changes nothing.
    api.route("friendlist/findfriendListcount", Reply::json(R"({"errorCode":1,"errormsg":"忙"})"));
    reappear();
    EXPECT_FALSE(list().dian().isHidden());
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("actionCount"), "4");
}

TEST_F(ConversationList, aFailedLookUpKeepsTheRowsAndSaysWhy) {
    deliver("ann", text("hi"), 1'000);
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    open();
    ASSERT_EQ(rowNames(), (std::vector<std::string>{"安安"}));
    struct Case {
        const char* name;
        Reply reply;
        std::optional<std::string> toast;
    };
    const Case cases[] = {
        {"refused", Reply::json(R"({"errorCode":3,"errormsg":"服务繁忙"})"), "服务繁忙"},
        {"error status", Reply::json(R"({"errorCode":0,"data":[]})", 500), "网络连接错误，请稍后再试"},
        {"not JSON", Reply::text("<html>oops</html>", "text/html"), "网络连接错误，请稍后再试"},
        {"no object", Reply::json(R"([1,2])"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("friendlist/friendXX", c.reply);
        reappear();
        // A toast of one second (after its fade-in), 0.4 s into it now.
        const std::string shown = c.toast.value_or("网络连接错误，请稍后再试");
        EXPECT_EQ(ui.shows(shown), c.toast.has_value());
        ui.advance(0.5);
        EXPECT_EQ(ui.shows(shown), c.toast.has_value());
        ui.advance(0.5);
        EXPECT_FALSE(ui.shows(shown));
        EXPECT_EQ(rowNames(), (std::vector<std::string>{"安安"}));
    }
}

// The service answers look-ups in its own order: one answered after a newer one was sent names
// the peers of before and changes nothing. (The first, sent as the list opens with no
// conversation, is answered last; a message that came meanwhile keeps its row.)
TEST_F(ConversationList, aLookUpAnsweredAfterANewerOneChangesNothing) {
    const auto held = holdNext("friendlist/friendXX", peers(""), peers(entry("ann", "安安")));
    ASSERT_TRUE(ui.tapTab("租友"));
    ASSERT_TRUE(waitFor([&] { return held->holding(); }));
    deliver("ann", text("hi"), 1'000);  // the list shows: the unread change looks up again
    ASSERT_TRUE(waitFor([&] { return list().tableView().numberOfRows(0) == 1; }));
    held->release();
    finishRequests();
    EXPECT_EQ(lookUps(), 2u);
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"安安"}));
}

// Look-ups sent faster than the service answers them (while messages pour in) each bring their
// answer: one answered while a newer one is on its way shows, and then the newer one.
TEST_F(ConversationList, anAnswerShowsWhileANewerLookUpIsOnItsWay) {
    deliver("ann", text("hi"), 1'000);
    const std::array held{std::make_shared<platform::test::HeldReply>(), std::make_shared<platform::test::HeldReply>()};
    struct Release {
        std::array<std::shared_ptr<platform::test::HeldReply>, 2> held;
        ~Release() {
            for (const auto& reply : held) reply->release();  // also when a step below fails
        }
    } release{held};
    auto asked = std::make_shared<std::atomic<int>>(0);
    api.routeHandler("friendlist/friendXX", [held, asked](const platform::test::RecordedRequest&) {
        return (*asked)++ == 0 ? held[0]->wait(peers(entry("ann", "安安")))
                               : held[1]->wait(peers(entry("bob", "小波") + "," + entry("ann", "安安")));
    });
    ASSERT_TRUE(ui.tapTab("租友"));
    ASSERT_TRUE(runUntil([&] { return held[0]->asked.load(); }));
    deliver("bob", text("在吗"), 2'000);
    ASSERT_TRUE(runUntil([&] { return held[1]->asked.load(); }));
    held[0]->release();
    ASSERT_TRUE(runUntil([&] { return list().tableView().numberOfRows(0) == 1; }));
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"安安"}));
    held[1]->release();
    finishRequests();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"小波", "安安"}));
}

TEST_F(ConversationList, aSwipeRemovesTheConversationOnTheDeviceOnlyAndTheTabBadgeFollows) {
    deliver("ann", text("1"), 1'000);
    deliver("bob", text("2"), 2'000);
    api.route("friendlist/friendXX", peers(entry("bob", "波波") + "," + entry("ann", "安安")));
    open();
    ASSERT_EQ(tabBar()._messageNaVC->tabBarItem().badgeValue(), std::optional<std::string>("2"));
    api.clearRecord();
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    auto* remove = ui.swipeToDelete(list().tableView(), {0, 0});
    ASSERT_NE(remove, nullptr);
    ui.tap(*remove);
    finishRequests();
    EXPECT_EQ(rowNames(), (std::vector<std::string>{"安安"}));
    EXPECT_EQ(im().conversations().size(), 1u);
    EXPECT_EQ(tabBar()._messageNaVC->tabBarItem().badgeValue(), std::optional<std::string>("1"));
    for (const auto& request : api.requests()) EXPECT_EQ(request.path, "/friendlist/friendXX") << "nothing is deleted at the service";
}

TEST_F(ConversationList, itListensToTheImKitOnlyWhileVisibleAndOnlyOnce) {
    deliver("ann", text("1"), 1'000);
    open();
    reappear();   // registered again: still one delegate
    api.clearRecord();
    service().deliverUnread("me", "ann", 1);
    finishRequests();
    EXPECT_EQ(lookUps(), 1u) << "one refresh for one change";

    ui.tapTab("发现");
    finishRequests();
    api.clearRecord();
    service().deliverUnread("me", "ann", 1);
    finishRequests();
    EXPECT_EQ(lookUps(), 0u) << "not visible: not listening";
}

TEST_F(ConversationList, theChatsQuestionsAreAnsweredFromTheRecordsAndOnlyTheUsersOwnIdBorrowsTheSessionFace) {
    deliver("ann", text("1"), 1'000);
    api.route("friendlist/friendXX", peers(entry("ann", "安安", "http://h/a.jpg")));
    open();
    struct Case {
        const char* chatter;
        std::optional<std::string> avatar, nickname;
    };
    const Case cases[] = {
        {"ann", "http://h/a.jpg", "安安"},
        {"me", "http://h/me.jpg", ""},
        {"stranger", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chatter);
        EXPECT_EQ(list().avatarWithChatter(c.chatter), c.avatar);
        EXPECT_EQ(list().nickNameWithChatter(c.chatter), c.nickname);
    }
}

TEST_F(ConversationList, theRowsAndButtonsOpenTheirScreensWithTheTabBarHidden) {
    deliver("ann", text("1"), 1'000);
    api.route("friendlist/friendXX", peers(entry("ann", "安安")));
    open();
    auto& nav = *tabBar()._messageNaVC;

    ASSERT_TRUE(ui.tapRow(list().tableView(), {0, 0}));
    ui.settle();
    auto* chat = dynamic_cast<chatViewController*>(nav.topViewController());
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->chatter(), "ann");
    EXPECT_EQ(chat->name(), "安安");
    EXPECT_TRUE(chat->hidesBottomBarWhenPushed());
    ASSERT_TRUE(ui.tapBack());
    ui.settle();

    // The feed loads its first page behind a wait, then can be left.
    api.route("friendlist/findfriendList", platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":[]})"));
    ASSERT_TRUE(ui.tap(*ui.findByAccessibilityLabel("好友动态")));
    ui.settle();
    EXPECT_NE(dynamic_cast<ChatFriendActionController1*>(nav.topViewController()), nullptr);
    finishRequests();
    ui.settle();
    ASSERT_TRUE(ui.tapBack());
    ui.settle();

    ASSERT_TRUE(ui.tap(*ui.findByAccessibilityLabel("小柚推送")));
    ui.settle();
    auto* notices = dynamic_cast<PushInterfaceViewController*>(nav.topViewController());
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(notices->isPop);
}

// --- As a person sees it ---

TEST_F(ConversationList, theListWithTheDotAndBadgesAtItsPhoneSize) {
    for (const char* name : {"user6.jpg", "user9.jpg", "user12.jpg"}) {
        api.route(std::string("photos/") + name, Reply::text(seedPhoto(name), "image/jpeg"));
    }
    const auto photo = [&](const char* name) { return api.baseUrl() + "photos/" + name; };
    // The unread messages first, then, four days on, the last message of each conversation.
    service().deliverUnread("me", "ann", 4);
    service().deliverUnread("me", "bob", 41);
    service().deliverUnread("me", "dan", 119);
    loop().runUntilIdle();
    advance(4 * 24 * 3600);
    const std::int64_t now = loop().clock().nowMillis();
    deliver("ann", text("周末一起去爬山吗[):]"), now - 5 * 60'000);
    deliver("bob", {std::make_shared<kits::IMImageMessageBody>(kits::IMChatImage{})}, now - 60 * 60'000);
    deliver("cat", {std::make_shared<kits::IMLocationMessageBody>(kits::IMChatLocation{39.9, 116.4, "朝阳公园"})},
            now - 26 * 60 * 60'000);
    deliver("dan", text("好的，明天见"), now - 3 * 24 * 60 * 60'000);
    im().conversationForChatter("cat")->markAllMessagesAsRead(true);
    api.route("friendlist/friendXX", peers(entry("ann", "小满", photo("user6.jpg")) + "," +
                                           entry("bob", "阿杰", photo("user9.jpg")) + "," +
                                           entry("cat", "Lily", photo("user12.jpg")) + "," + entry("dan", "晨晨")));
    open();
    ASSERT_TRUE(runUntil([&] {
        for (int i = 0; i < 4; ++i) {
            if (platform::isLoadingImage(row(i).imageView())) return false;
        }
        return true;
    }));
    finishRequests();
    ASSERT_FALSE(list().dian().isHidden());
    EXPECT_TRUE(ui.matchesReference("conversation-list"));
}

}  // namespace
