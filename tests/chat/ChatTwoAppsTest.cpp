// Two apps meet through one separately started muyou-standin: each on a home folder of its own,
// signed up through the stand-in's API, its IM client logged in with the identity the sign-in
// gave, and its chat screen open in a window of its own. The driver works the window in front.

#include <cmath>
#include <csignal>
#include <fstream>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "app/testing/StandinProgram.h"
#include "chat/DXChatBarMoreView.h"
#include "chat/DXFaceView.h"
#include "chat/DXMessageToolBar.h"
#include "chat/EMChatBubbleViews.h"
#include "chat/EMChatViewCell.h"
#include "chat/Emoji.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/MediaScript.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/screens/MoviePlayerViewController.h"
#include "voice/VoiceFiles.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/MapKit.h"
#include "platform/testing/TestImages.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableView.h"

using namespace muyou;
using namespace muyou::test;

namespace {

namespace fs = std::filesystem;

constexpr const char* kSmsCode = "123456";

// One phone: its home folder, its IM client and its chat with the other phone.
struct Phone {
    std::string name;
    fs::path home;
    StandinProgram::ImIdentity me;
    std::shared_ptr<kits::IMClient> client;
    std::shared_ptr<platform::Window> window;
    std::shared_ptr<ChatPresenter> presenter = std::make_shared<ChatPresenter>();
    std::shared_ptr<platform::NavigationController> nav;
    std::shared_ptr<chatViewController> chat;
};

class ChatTwoApps : public platform::test::UIFixture {
protected:
    void SetUp() override {
        UIFixture::SetUp();
        if (!StandinProgram::built()) GTEST_SKIP() << "muyou-standin is not built";
        kits::resetAllKits();
        program = std::make_unique<StandinProgram>(
            std::vector<std::string>{"--port", "0", "--data", (home() / "standin").string()},
            std::vector<std::string>{std::string("StandinSmsCode=") + kSmsCode, "StandinIMRefusedWords=脏话"});
        ASSERT_TRUE(program->url().ends_with("/muyou/"));
        platform::Application::shared().becomeActive();
        a = makePhone("a", "13922220001");
        b = makePhone("b", "13922220002");
        ASSERT_FALSE(a.me.imId.empty());
        ASSERT_FALSE(b.me.imId.empty());
        a.presenter->nicknames[b.me.imId] = "小B";
        b.presenter->nicknames[a.me.imId] = "小A";
        ASSERT_TRUE(signIn(a));
        ASSERT_TRUE(signIn(b));
    }

    void TearDown() override {
        for (Phone* phone : {&a, &b}) {
            if (phone->chat) finish(*phone);
            phone->chat.reset();
            phone->nav.reset();
            phone->window.reset();
            if (phone->client) phone->client->reset();
        }
        kits::resetAllKits();
        platform::Sandbox::setHome(home());
        program.reset();
        UIFixture::TearDown();
    }

    Phone makePhone(const std::string& name, const std::string& phone) {
        Phone p;
        p.name = name;
        p.home = home() / ("phone-" + name);
        fs::create_directories(p.home);
        p.me = program->signUp(phone, kSmsCode);
        p.client = kits::IMClient::makeRemote(program->imUrl());
        p.window = platform::View::make<platform::Window>();
        p.window->setBackgroundColor(platform::Color::whiteColor());
        p.nav = std::make_shared<platform::NavigationController>(p.presenter);
        p.window->setRootViewController(p.nav);
        return p;
    }

    // The phone's IM login, its message store in its own home folder.
    bool signIn(Phone& phone) {
        platform::Sandbox::setHome(phone.home);
        bool done = false;
        std::optional<kits::IMError> error;
        phone.client->asyncLogin(phone.me.imId, phone.me.imPassword,
                                 [&](const kits::IMLoginInfo&, const std::optional<kits::IMError>& e) {
                                     error = e;
                                     done = true;
                                 });
        const bool answered = runUntil([&] { return done; });
        platform::Sandbox::setHome(home());
        loop().runUntilIdle();
        EXPECT_FALSE(error.has_value()) << phone.name << ": " << (error ? error->description : "");
        return answered && !error;
    }

    // Puts the phone in front: the driver works its window.
    void front(Phone& phone) {
        phone.window->makeKeyAndVisible();
        phone.window->layoutIfNeeded();
        ui.settle();
    }

    // Opens the chat with the other phone, as the conversation list will.
    chatViewController& openChat(Phone& phone, const Phone& with) {
        front(phone);
        phone.chat = chatViewController::initWithChatter(with.me.imId, 0, phone.client);
        phone.chat->setName(phone.presenter->nicknames[with.me.imId].value_or(with.me.imId));
        phone.chat->setDelelgate(phone.presenter);
        phone.nav->pushViewController(phone.chat, true);
        ui.settle();
        finish(phone);
        return *phone.chat;
    }

    // Lets the phone's chat worker and the main loop finish what they were given.
    void finish(Phone& phone) {
        for (int round = 0; round < 3; ++round) {
            ASSERT_TRUE(runUntil([&] { return !phone.chat->isViewLoaded() || phone.chat->messageQueue().idle(); }));
            loop().runUntilIdle();
        }
        phone.window->layoutIfNeeded();
    }

    // Runs the loop (real I/O) until `done` holds, letting both chats' workers finish each turn.
    bool until(const std::function<bool()>& done) {
        return runUntil([&] {
            for (Phone* phone : {&a, &b}) {
                if (phone->chat && phone->chat->isViewLoaded() && !phone->chat->messageQueue().idle()) return false;
            }
            return done();
        });
    }

    static std::string shape(const Phone& phone) {
        std::string s;
        for (const auto& row : phone.chat->dataSource()) s += row.time ? 'T' : 'M';
        return s;
    }
    static const MessageModel& model(const Phone& phone, std::size_t row) { return *phone.chat->dataSource().at(row).model; }
    static EMChatViewCell* cellOf(const Phone& phone, std::size_t row) {
        return dynamic_cast<EMChatViewCell*>(phone.chat->tableView().cellForRow(platform::IndexPath(0, int(row))));
    }
    static std::size_t lastRow(const Phone& phone) { return phone.chat->dataSource().size() - 1; }

    std::unique_ptr<StandinProgram> program;
    Phone a, b;
};

TEST_F(ChatTwoApps, textImageAndLocationMeetUnderOneTimeRowAndTheReadOnesTurnRead) {
    openChat(b, a);
    auto& chatA = openChat(a, b);

    chatA.sendTextMessage("你好😊");
    chatA.sendImageMessage(platform::test::threeBands({400, 300}));
    // The location screen, pushed as the input bar's extra panel will push it.
    kits::MapStandin::setScript({.fix = kits::LocationCoordinate2D{31.2304, 121.4737}, .city = "上海市"});
    chatA.moreViewLocationAction();
    ui.settle();
    for (int i = 0; i < 3; ++i) advance(0);
    ASSERT_TRUE(ui.tap("发送"));
    ui.settle();
    ASSERT_EQ(a.nav->topViewController(), a.chat.get());
    ASSERT_TRUE(until([&] {
        return shape(a) == "TMMM" && model(a, 1).status() == 2 && model(a, 2).status() == 2 && model(a, 3).status() == 2;
    })) << shape(a);

    // B's open chat shows the three under one time row (the picture, slower to go up, may
    // come after the location).
    ASSERT_TRUE(until([&] { return b.chat->dataSource().size() == 4; })) << shape(b);
    finish(b);
    EXPECT_EQ(shape(b), "TMMM");
    const auto rowOfType = [&](int type) {
        for (std::size_t row = 1; row < b.chat->dataSource().size(); ++row) {
            if (model(b, row).type == type) return row;
        }
        return std::size_t(0);
    };
    const std::size_t text = rowOfType(1), picture = rowOfType(2), place = rowOfType(4);
    ASSERT_TRUE(text && picture && place) << shape(b);
    EXPECT_EQ(text, 1u);
    EXPECT_EQ(model(b, text).content, "你好😊");
    EXPECT_FALSE(model(b, text).isSender);
    EXPECT_EQ(model(b, place).address, "人民广场");
    EXPECT_DOUBLE_EQ(model(b, place).latitude, 31.2304);
    EXPECT_FALSE(model(b, picture).imageRemoteURL.value_or("").empty());
    // The picture's thumbnail comes down for its row.
    ASSERT_TRUE(until([&] { return model(b, picture).thumbnailImage != nullptr; }));

    // A's text and location turn "已读"; the image waits for B to open it.
    ASSERT_TRUE(until([&] { return model(a, 1).isReadAcknowledged() && model(a, 3).isReadAcknowledged(); }));
    finish(a);
    EXPECT_FALSE(model(a, 2).isReadAcknowledged());
    front(a);
    a.chat->tableView().reloadData();
    a.window->layoutIfNeeded();
    for (const auto& [row, read] : {std::pair{1u, true}, std::pair{2u, false}, std::pair{3u, true}}) {
        SCOPED_TRACE(row);
        ui.scrollToRow(a.chat->tableView(), platform::IndexPath(0, int(row)));
        auto* cell = cellOf(a, row);
        ASSERT_TRUE(cell);
        EXPECT_EQ(!cell->hasRead()->isHidden(), read);
        if (read) {
            EXPECT_TRUE(ui.isOnScreen(*cell->hasRead()));
        }
    }
}

TEST_F(ChatTwoApps, aMessageToASignedOutPhoneReachesItAtSignIn) {
    auto& chatA = openChat(a, b);
    ASSERT_EQ(b.client->logoff(false), std::nullopt);
    chatA.sendTextMessage("你在吗");
    ASSERT_TRUE(until([&] { return shape(a) == "TM" && model(a, 1).status() == 2; }))
        << "kept for B: delivered for A";

    ASSERT_TRUE(signIn(b));
    auto& chatB = openChat(b, a);
    // What waited comes with B's IM login, which the sign-in starts.
    ASSERT_TRUE(until([&] { return shape(b) == "TM"; })) << shape(b);
    EXPECT_EQ(model(b, 1).content, "你在吗");
    EXPECT_EQ(chatB.messages().back()->from, a.me.imId);
    EXPECT_TRUE(ui.shows("你在吗"));
}

TEST_F(ChatTwoApps, aListedWordFailsAtTheSenderWithTheHintAndNeverReachesThePeer) {
    openChat(b, a);
    auto& chatA = openChat(a, b);
    chatA.sendTextMessage("一句脏话");
    ASSERT_TRUE(until([&] { return shape(a) == "TM" && model(a, 1).status() == 3; }));
    ASSERT_TRUE(until([&] { return !ui.huds().empty(); }));
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"你的消息包含不当言论"});
    // What follows it is delivered; the refused one never arrives.
    chatA.sendTextMessage("换个说法");
    ASSERT_TRUE(until([&] { return b.chat->messages().size() == 1; }));
    finish(b);
    EXPECT_EQ(model(b, 1).content, "换个说法");
}

// A text sent while the stand-in is down waits for it; once it has waited the setting's time it
// fails and is offered for resend, and a resend while it is still down waits and fails again.
TEST_F(ChatTwoApps, aMessageSentWhileTheStandinIsDownWaitsThenFailsAndIsOfferedForResend) {
    auto& chatA = openChat(a, b);
    platform::Settings::set("IMSendGiveUpSeconds", "5");
    ASSERT_EQ(program->stop(SIGTERM), 0);
    chatA.sendTextMessage("断线了");
    ASSERT_TRUE(until([&] { return shape(a) == "TM" && !platform::kits::IMClient::shared().isLoggedIn(); })) << shape(a);
    EXPECT_EQ(model(a, 1).status(), 1) << "it waits for the stand-in";
    ASSERT_TRUE(advanceUntil([&] { return model(a, 1).status() == 3; }, 6));
    ASSERT_TRUE(until([] { return true; }));
    a.window->layoutIfNeeded();
    auto* cell = cellOf(a, lastRow(a));
    ASSERT_TRUE(cell && cell->retryButton());
    EXPECT_TRUE(ui.isOnScreen(*cell->retryButton()));
    // Resent while it is still down: it waits again, fails again, and is still offered.
    ASSERT_TRUE(ui.tap(*cell->retryButton()));
    ASSERT_TRUE(until([] { return true; }));
    EXPECT_EQ(model(a, 1).status(), 1);
    ASSERT_TRUE(advanceUntil([&] { return model(a, 1).status() == 3; }, 6));
    platform::Settings::set("IMSendGiveUpSeconds", std::nullopt);
    ASSERT_TRUE(until([] { return true; }));
    a.window->layoutIfNeeded();
    cell = cellOf(a, lastRow(a));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(ui.isOnScreen(*cell->retryButton()));
    EXPECT_EQ(a.chat->messages().size(), 1u) << "the resend keeps its one row";
}

TEST_F(ChatTwoApps, aHeldVoiceIsPlayedAndReadATypedTextIsCopiedAndACameraVideoIsPlayed) {
    openChat(b, a);
    auto& chatA = openChat(a, b);

    // A holds the talk button for 2.3 s with the recorder fed a spoken fixture.
    const fs::path spoken = home() / "spoken.wav";
    {
        std::vector<std::int16_t> samples;
        for (std::size_t i = 0; i < 8000 * 3; ++i) {
            // A voice-like sound: a 180 Hz fundamental with its overtones, rising and falling.
            const double t = double(i) / 8000, envelope = 0.5 + 0.5 * std::sin(2 * 3.14159265 * 3 * t);
            samples.push_back(std::int16_t(envelope * (5000 * std::sin(2 * 3.14159265 * 180 * t) +
                                                       2500 * std::sin(2 * 3.14159265 * 360 * t) +
                                                       1200 * std::sin(2 * 3.14159265 * 720 * t))));
        }
        writeMonoWav(spoken, samples);
    }
    ASSERT_TRUE(platform::AudioDevices::feedInputFromWav(spoken));
    auto& barA = chatA.chatToolBar();
    ASSERT_TRUE(ui.tap(barA.styleChangeButton()));
    ui.settle();
    ASSERT_TRUE(ui.longPress(barA.recordButton(), 2.3));
    ASSERT_TRUE(until([&] { return shape(a) == "TM" && model(a, 1).status() == 2; })) << shape(a);
    EXPECT_EQ(model(a, 1).type, 5);
    EXPECT_EQ(model(a, 1).time, 2);

    // B's row shows "2'" and the red dot; B plays it.
    ASSERT_TRUE(until([&] {
        if (shape(b) != "TM") return false;
        const auto body = std::dynamic_pointer_cast<kits::IMVoiceMessageBody>(model(b, 1).message->firstBody());
        return body && body->attachmentDownloadStatus == kits::IMDownloadStatus::Successed;
    })) << shape(b);
    finish(b);
    front(b);
    b.chat->tableView().reloadData();
    b.window->layoutIfNeeded();
    auto* voiceCell = cellOf(b, 1);
    ASSERT_TRUE(voiceCell);
    auto* audio = dynamic_cast<EMChatAudioBubbleView*>(voiceCell->bubbleView());
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->timeLabel().text(), "2'");
    EXPECT_FALSE(audio->isReadView().isHidden()) << "the red dot of a voice not played";
    const fs::path amr = std::dynamic_pointer_cast<kits::IMVoiceMessageBody>(model(b, 1).message->firstBody())->localPath;
    ASSERT_EQ(amr.extension(), ".amr");
    EXPECT_FALSE(fs::exists(fs::path(amr).replace_extension(".wav")));
    ASSERT_TRUE(ui.tap(*audio));
    EXPECT_TRUE(b.chat->isPlayingAudio());
    EXPECT_TRUE(fs::exists(fs::path(amr).replace_extension(".wav"))) << "the WAV beside the AMR";
    b.window->layoutIfNeeded();
    audio = dynamic_cast<EMChatAudioBubbleView*>(cellOf(b, 1)->bubbleView());
    ASSERT_TRUE(audio);
    EXPECT_TRUE(audio->isReadView().isHidden()) << "the dot goes";
    advance(2.5);
    ASSERT_TRUE(until([&] { return !b.chat->isPlayingAudio(); }));

    // A's row reads "已读".
    ASSERT_TRUE(until([&] { return model(a, 1).isReadAcknowledged(); }));
    finish(a);
    front(a);
    a.chat->tableView().reloadData();
    a.window->layoutIfNeeded();
    ASSERT_TRUE(cellOf(a, 1));
    EXPECT_EQ(cellOf(a, 1)->hasRead()->text(), "已读");
    EXPECT_TRUE(ui.isOnScreen(*cellOf(a, 1)->hasRead()));

    // A types a text with the emoji panel and sends it from there; B copies it.
    ASSERT_TRUE(ui.tap(barA.styleChangeButton()));
    ui.settle();
    ASSERT_TRUE(ui.typeInto(barA.inputTextView(), "hi"));
    ASSERT_TRUE(ui.tap(barA.faceButton()));
    ui.settle();
    const std::string smile = Emoji::emojiWithCode(0x1F60A);
    ASSERT_TRUE(ui.within(*barA.faceView()).tap(smile));
    ASSERT_TRUE(ui.within(*barA.faceView()).tap("发送"));
    ASSERT_TRUE(until([&] { return model(b, lastRow(b)).type == 1; })) << shape(b);
    finish(b);
    front(b);
    const std::size_t textRow = lastRow(b);
    EXPECT_EQ(model(b, textRow).content, "hi" + smile);
    ui.scrollToRow(b.chat->tableView(), platform::IndexPath(0, int(textRow)));
    ASSERT_TRUE(cellOf(b, textRow));
    ASSERT_TRUE(ui.longPress(*cellOf(b, textRow)->bubbleView()));
    ASSERT_TRUE(ui.tap("复制"));
    EXPECT_EQ(platform::Pasteboard::general().string(), "hi" + smile);

    // A takes a video with the camera; B opens it in the player.
    const fs::path clip = home() / "camera.mov";
    const std::string movieBytes("\0\0\0\x18" "ftypmp42 a short take", 25);
    std::ofstream(clip, std::ios::binary) << movieBytes;
    platform::mediaScript().cameraMovie = clip;
    front(a);
    ASSERT_TRUE(ui.tap(barA.moreButton()));
    ui.settle();
    ASSERT_TRUE(ui.tap(dynamic_cast<DXChatBarMoreView*>(barA.moreView())->takePicButton()));
    ui.settle();
    ASSERT_TRUE(ui.recordMovie());
    ui.settle();
    ASSERT_TRUE(until([&] { return model(b, lastRow(b)).type == 3; })) << shape(b);
    finish(b);
    front(b);
    const std::size_t videoRow = lastRow(b);
    ui.scrollToRow(b.chat->tableView(), platform::IndexPath(0, int(videoRow)));
    auto* video = cellOf(b, videoRow) ? dynamic_cast<EMChatVideoBubbleView*>(cellOf(b, videoRow)->bubbleView()) : nullptr;
    ASSERT_TRUE(video);
    ASSERT_TRUE(ui.tap(video->videoPlayButton()));
    ASSERT_TRUE(until([&] { return ui.top<platform::MoviePlayerViewController>() != nullptr; }));
    ui.settle();
    auto* player = ui.top<platform::MoviePlayerViewController>();
    ASSERT_TRUE(player);
    std::ifstream played(player->contentURL(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(played), {}), movieBytes);
    EXPECT_EQ(platform::MoviePlayerViewController::playedMovies(), std::vector<fs::path>{player->contentURL()});
    EXPECT_TRUE(ui.shows(player->contentURL().filename().string()));
}

}  // namespace
