#pragma once
// The chat screen on the shared IM client, signed in as "me" on the in-process service, talking
// with "peer" (a second client of the same service): the screen is opened as the screens that
// open a chat will open it (initWithChatter, name, delegate, pushed on the app's navigation
// stack, in the app's bar look, whose root is the presenter answering nicknames and head images).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/AppDelegate.h"
#include "chat/ChatSendHelper.h"
#include "chat/chatViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/core/SerialQueue.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/core/Application.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/BaseNavigationViewController.h"

namespace muyou::test {

namespace kits = platform::kits;

// The screen under the chat: answers the chat's questions from its own records.
class ChatPresenter : public platform::ViewController, public chatViewControllerDelegate {
public:
    std::map<std::string, std::optional<std::string>> nicknames, avatars;
    std::optional<std::string> nickNameWithChatter(const std::string& chatter) override {
        auto it = nicknames.find(chatter);
        return it == nicknames.end() ? std::nullopt : it->second;
    }
    std::optional<std::string> avatarWithChatter(const std::string& chatter) override {
        auto it = avatars.find(chatter);
        return it == avatars.end() ? std::nullopt : it->second;
    }
};

// What the peer's client hears.
struct PeerEar : kits::IMClientDelegate {
    std::vector<kits::IMReceipt> receipts;
    kits::IMMessages received;
    void didReceiveHasReadResponse(const kits::IMReceipt& r) override { receipts.push_back(r); }
    void didReceiveMessage(const kits::IMMessageRef& m) override { received.push_back(m); }
};

inline kits::IMMessageRef textFrom(const std::string& from, const std::string& to, const std::string& text,
                                   std::int64_t timestamp = 0) {
    auto m = std::make_shared<kits::IMMessage>(
        to, kits::IMMessageBodies{std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{text})});
    m->from = from;
    m->timestamp = timestamp;
    return m;
}

class ChatFixture : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        kits::resetAllKits();
        service()->registerAccount("me", "pm");
        service()->registerAccount("peer", "pp");
        service()->registerAccount("other", "po");
        login(im(), "me", "pm");
        login(*peer, "peer", "pp");
        peer->addDelegate(peerEar);
        platform::Application::shared().becomeActive();
        std::make_shared<AppDelegate>()->initAppearance();
        presenter = std::make_shared<ChatPresenter>();
        nav = show(std::make_shared<BaseNavigationViewController>(presenter));
    }
    void TearDown() override {
        if (chat) waitForChat();
        chat.reset();
        nav.reset();
        peer->reset();
        kits::resetAllKits();
        UIFixture::TearDown();
    }

    static const std::shared_ptr<kits::IMService>& service() { return kits::IMService::shared(); }
    static kits::IMClient& im() { return kits::IMClient::shared(); }

    void login(kits::IMClient& client, const std::string& user, const std::string& password) {
        bool done = false;
        client.asyncLogin(user, password, [&](const kits::IMLoginInfo&, const std::optional<kits::IMError>& e) {
            EXPECT_FALSE(e.has_value());
            done = true;
        });
        loop().runUntilIdle();
        ASSERT_TRUE(done);
    }

    // Now on the manual clock, in Unix milliseconds.
    std::int64_t nowMillis() { return std::int64_t(loop().clock().nowMillis()); }

    // The peer's message to me as the service delivers it; stored by my client.
    void deliverText(const std::string& text, std::int64_t timestamp = 0, const std::string& from = "peer") {
        ASSERT_TRUE(service()->deliver(*textFrom(from, "me", text, timestamp)));
        loop().runUntilIdle();
    }

    chatViewController& open(const std::string& chatter = "peer", const std::string& name = "小雨") {
        chat = chatViewController::initWithChatter(chatter, 0);
        chat->setName(name);
        chat->setDelelgate(presenter);
        nav->pushViewController(chat, true);
        ui.settle();
        waitForChat();
        return *chat;
    }

    // Lets the screen's worker and the main loop finish what they were given.
    void waitForChat() {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(runUntil([&] { return !chat->isViewLoaded() || chat->messageQueue().idle(); }));
            loop().runUntilIdle();
        }
        window().layoutIfNeeded();
    }

    // How many read receipts the peer has heard, once those on their way have come: waits (in
    // real time) until at least `expected` have, then lets the screen's worker finish what it was
    // given, so that a receipt sent too many has come as well.
    std::size_t receiptsHeard(std::size_t expected) {
        runUntil([&] { return peerEar->receipts.size() >= expected; });
        if (chat) waitForChat();
        return peerEar->receipts.size();
    }

    // The rows as letters: T for a time row, M for a message.
    std::string shape() const {
        std::string s;
        for (const auto& row : chat->dataSource()) s += row.time ? 'T' : 'M';
        return s;
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& row : chat->dataSource()) {
            if (row.model) out.push_back(row.model->content);
        }
        return out;
    }

    std::shared_ptr<kits::IMClient> peer = kits::IMClient::make(kits::IMService::shared());
    std::shared_ptr<PeerEar> peerEar = std::make_shared<PeerEar>();
    std::shared_ptr<ChatPresenter> presenter;
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<chatViewController> chat;
};

}  // namespace muyou::test
