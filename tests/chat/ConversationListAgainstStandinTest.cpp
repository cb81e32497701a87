// The conversation list against the stand-in in process: a person signs in on the app, another
// writes from an IM client of the stand-in's IM service, and the list shows the writer by the
// name and head image the stand-in keeps, the message with its emoji, and the unread count on
// the row and on the tab.

#include <httplib.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "chat/ChatListCell.h"
#include "chat/EMChatViewCell.h"
#include "chat/chatViewController.h"
#include "chat/chatListViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Settings.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMKit.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/web/WebImage.h"
#include "standin/StandinService.h"
#include "ui/base/BaseNavigationViewController.h"

namespace muyou::test {
namespace {

namespace kits = platform::kits;

class ConversationListAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        useStandin();
        platform::Settings::set("IMServiceURL", standinService()->imBaseURL());
    }
    void TearDown() override {
        if (writer) writer->reset();
        kits::IMClient::shared().reset();
        platform::http::Client::shared().cancelAll();
        platform::Settings::set("IMServiceURL", std::nullopt);
        AppFixture::TearDown();
    }

    void finishPage() {
        for (double passed = 0; passed < 1.0; passed += 1.0 / 60) {
            ASSERT_TRUE(waitForRequests());
            advance(1.0 / 60);
        }
        ASSERT_TRUE(ui.settle());
    }

    // A seeded account with a known password, signed in on the "我的" tab.
    void signIn(const std::string& phone) {
        httplib::Client client("127.0.0.1", standinService()->port());
        ASSERT_TRUE(client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "0"}}));
        const auto code = standinService()->issuedCodes().at(phone).code;
        const auto done = client.Post("/muyou/user/findPwd",
                                      httplib::Params{{"phone", phone}, {"phoneCode", code}, {"pwd", "chat123"}});
        ASSERT_TRUE(done);
        launch();
        finishPage();
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), phone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), "chat123"));
        ASSERT_TRUE(ui.tap("登录"));
        finishPage();
        ASSERT_TRUE(waitFor([] { return kits::IMClient::shared().isLoggedIn(); })) << "the app's IM login";
    }

    // The other person's IM client, logged in to their stand-in IM account, writes to `to`.
    void write(const standin::AccountView& from, const std::string& to, const std::string& text) {
        if (!writer) {
            writer = kits::IMClient::makeRemote(standinService()->imBaseURL());
            writer->addDelegate(writerEar);
            bool loggedIn = false;
            writer->asyncLogin(from.personChatId, from.chatpwd, [&](const auto&, const auto& error) {
                EXPECT_FALSE(error.has_value());
                loggedIn = true;
            });
            ASSERT_TRUE(waitFor([&] { return loggedIn; }));
        }
        auto message = std::make_shared<kits::IMMessage>(
            to, kits::IMMessageBodies{std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{text})});
        writer->asyncSendMessage(message);
    }

    struct WriterEar : kits::IMClientDelegate {
        std::vector<kits::IMReceipt> receipts;
        void didReceiveHasReadResponse(const kits::IMReceipt& receipt) override { receipts.push_back(receipt); }
    };
    std::shared_ptr<WriterEar> writerEar = std::make_shared<WriterEar>();

    standin::AccountView account(const std::string& phone) {
        auto found = standinService()->account(phone);
        EXPECT_TRUE(found.has_value()) << phone;
        return found.value_or(standin::AccountView{});
    }

    std::shared_ptr<kits::IMClient> writer;
};

TEST_F(ConversationListAgainstStandin, aMessageFromAnotherPersonShowsTheirNameFaceTextAndBadges) {
    signIn("13800000001");
    const auto me = account("13800000001");
    const auto other = account("13900000006");
    standinService()->setFriendActivityCount(2);

    write(other, me.personChatId, "你好[):]");
    ASSERT_TRUE(waitFor([&] { return kits::IMClient::shared().totalUnreadCount() == 1; })) << "the message arrives";

    ASSERT_TRUE(ui.tapTab("租友"));
    finishPage();
    auto& list = *tabBar()._home;
    ASSERT_EQ(list.tableView().numberOfRows(0), 1);
    auto* row = dynamic_cast<ChatListCell*>(ui.scrollToRow(list.tableView(), {0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->nameLabel().text(), other.nickname);
    EXPECT_EQ(row->lastConveration().text(), "你好😊");
    EXPECT_EQ(row->unreadLabel().text(), "1");
    EXPECT_FALSE(row->unreadLabel().isHidden());
    EXPECT_EQ(tabBar()._messageNaVC->tabBarItem().badgeValue(), std::optional<std::string>("1"));
    EXPECT_FALSE(list.dian().isHidden());
    ASSERT_TRUE(waitFor([&] { return !platform::isLoadingImage(row->imageView()); }));
    ASSERT_NE(row->imageView().image(), nullptr);
    EXPECT_NE(row->imageView().image()->name(), "约单头像加载") << "the stand-in's head image arrived";
    EXPECT_NE(list.avatarWithChatter(other.personChatId).value_or("").find("/standin/photos/"), std::string::npos);
    EXPECT_EQ(list.nickNameWithChatter(other.personChatId), other.nickname);
}

TEST_F(ConversationListAgainstStandin, theRowOpensTheChatThatReadsTheMessageAndABlockMakesTheReplyFail) {
    signIn("13800000001");
    const auto me = account("13800000001");
    const auto other = account("13900000006");
    write(other, me.personChatId, "在吗");
    ASSERT_TRUE(waitFor([&] { return kits::IMClient::shared().totalUnreadCount() == 1; }));
    ASSERT_TRUE(ui.tapTab("租友"));
    finishPage();
    auto& list = *tabBar()._home;
    ASSERT_EQ(list.tableView().numberOfRows(0), 1);
    ASSERT_TRUE(ui.tapRow(list.tableView(), {0, 0}));
    finishPage();
    auto* chat = ui.top<chatViewController>();
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->chatter(), other.personChatId);
    EXPECT_EQ(chat->name(), other.nickname);
    ASSERT_TRUE(waitFor([&] { return !writerEar->receipts.empty(); })) << "the writer hears that it was read";
    EXPECT_EQ(writerEar->receipts[0].from, me.personChatId);

    // The writer ends the friendship: blocked both ways, the answer fails with its resend button.
    ASSERT_EQ(writer->blockUser(me.personChatId, true), std::nullopt);
    chat->sendTextMessage("在的");
    kits::IMMessageRef sent;
    // The reply, found among the chat's messages: the one it answers carries the service's time,
    // which runs ahead of this test's clock, so the reply is not the latest by time.
    ASSERT_TRUE(waitFor([&] {
        for (const auto& message : chat->messages()) {
            if (message->from == me.personChatId) sent = message;
        }
        return sent && sent->deliveryState == kits::IMDeliveryState::Failed;
    }));
    finishPage();
    int resendButtons = 0;
    for (auto* cell : ui.findAll<EMChatViewCell>()) {
        if (cell->retryButton() && ui.isOnScreen(*cell->retryButton())) ++resendButtons;
    }
    EXPECT_EQ(resendButtons, 1) << "the failed reply's";
}

}  // namespace
}  // namespace muyou::test
