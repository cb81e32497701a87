// The chat screen's frame: the input bar under the table, the table giving way as the bar
// grows, recording a voice from the talk button, the pickers of the more panel, and where the
// screen stands when it comes back from the screens it opened.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "voice/VoiceFiles.h"
#include "chat/ChatAudioDevice.h"
#include "chat/DXChatBarMoreView.h"
#include "chat/DXMessageToolBar.h"
#include "chat/DXRecordView.h"
#include "chat/Emoji.h"
#include "chat/LocationViewController.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/MapKit.h"
#include "platform/media/AudioDevices.h"
#include "platform/media/Image.h"
#include "platform/media/MediaScript.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/Font.h"
#include "platform/views/screens/BarButtonItem.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// The audio device as the chat screen sees it: records what it is asked and answers the stop
// as told, on another thread when asked to.
struct ScriptedAudioDevice : ChatAudioDevice {
    // Requests in the order they came. The level meter and the permission question are not
    // recorded, so tests can compare the whole list.
    std::vector<std::string> calls;
    std::optional<ChatVoiceError> stopError;
    std::string recordPath;
    int duration = 0;
    bool answerOnAnotherThread = false;
    bool permission = true;
    bool recording = false;

    // Starting succeeds at once, on the caller's thread. Only the stop can be told to fail.
    void asyncStartRecordingWithFileName(const std::string& fileName, StartCompletion completion) override {
        calls.push_back("start " + fileName);
        recording = true;
        completion(std::nullopt);
    }
    void asyncStopRecordingWithCompletion(StopCompletion completion) override {
        calls.push_back("stop");
        // The exchange clears the flag and tells whether a recording was running. A stop without a
        // start answers -103 whatever stopError holds, as when permission was refused.
        if (!std::exchange(recording, false)) {
            completion("", 0, ChatVoiceError{"error.recordNotBegin", -103});
        } else if (answerOnAnotherThread) {
            // The completion runs off the main thread, yet the join keeps this call from returning
            // before it has finished. The screen therefore has to bring the result back to the
            // main loop, while the test stays repeatable.
            std::thread([completion, this] { completion(recordPath, duration, stopError); }).join();
        } else {
            completion(recordPath, duration, stopError);
        }
    }
    void cancelCurrentRecording() override {
        calls.push_back("cancel");
        // After a cancel, a further stop would answer that no recording had begun.
        recording = false;
    }
    void stopPlaying() override { calls.push_back("stopPlaying"); }
    void disableProximitySensor() override { calls.push_back("sensorOff"); }
    double emPeekRecorderVoiceMeter() override { return 0.3; }
    bool canRecord() override { return permission; }
};

class ChatFrame : public ChatFixture {
protected:
    // The screen is opened first because the device is set on an existing screen, in place of the
    // one it uses by default.
    chatViewController& openWithDevice() {
        auto& screen = open();
        screen.setAudioDevice(device);
        return screen;
    }
    DXMessageToolBar& bar() { return chat->chatToolBar(); }
    // The last row's cell lies wholly in view, above the input bar.
    void expectEndInView() {
        // A cell that is partly clipped has a visible height below its own, so comparing the two
        // proves it is wholly shown. The bar's top is taken in window coordinates, like the
        // visible rectangle.
        auto& table = chat->tableView();
        ASSERT_FALSE(chat->dataSource().empty());
        auto* last = table.cellForRow(platform::IndexPath(0, int(chat->dataSource().size() - 1)));
        ASSERT_TRUE(last);
        const auto visible = ui.visibleRect(*last);
        EXPECT_DOUBLE_EQ(visible.height(), last->frame().height());
        const auto barTop = bar().convertRectTo(bar().bounds(), nullptr).minY();
        EXPECT_LE(visible.maxY(), barTop + 0.01);
    }
    // The texts are one second apart and all in the past: with 30 of them the first is 30 seconds
    // old and the last one second old, so their order is fixed.
    void manyMessages(int count = 30) {
        const std::int64_t base = nowMillis() - count * 1000;
        for (int i = 0; i < count; ++i) deliverText("第" + std::to_string(i) + "条", base + i * 1000);
    }
    // Holds the talk button and lifts the finger on it.
    void holdToTalk() {
        // The button toggles between typing and talking, so it is tapped only when talking is not
        // yet chosen. This lets a test call the helper more than once.
        if (!bar().styleChangeButton().isSelected()) ui.tap(bar().styleChangeButton());
        ui.settle();
        ui.longPress(bar().recordButton(), 1.5);
        // Runs what a completion on another thread posted to the main loop, so callers can check
        // the outcome directly.
        loop().runUntilIdle();
    }

    std::shared_ptr<ScriptedAudioDevice> device = std::make_shared<ScriptedAudioDevice>();
};

TEST_F(ChatFrame, theBarSitsUnderTheTableAndTheLastOfTwentyRowsIsInViewAboveIt) {
    manyMessages();
    auto& screen = open();
    // Thirty messages are stored but the screen loads only the newest page of twenty when it
    // opens.
    EXPECT_EQ(screen.messages().size(), 20u);
    const auto bounds = screen.view()->bounds();
    EXPECT_DOUBLE_EQ(bar().frame().height(), 46);
    EXPECT_DOUBLE_EQ(bar().frame().maxY(), bounds.height());
    // The table takes what the bar leaves, so the two heights add up to the view's height with no
    // gap or overlap.
    EXPECT_DOUBLE_EQ(screen.tableView().frame().height(), bounds.height() - 46);
    expectEndInView();
    // The one-to-one chat's more panel.
    auto* more = dynamic_cast<DXChatBarMoreView*>(bar().moreView());
    ASSERT_TRUE(more);
    EXPECT_DOUBLE_EQ(more->frame().height(), 150);
    EXPECT_EQ(more->backgroundColor(), platform::Color::rgb(240, 242, 247));
}

TEST_F(ChatFrame, aTallerBarShrinksTheTableAndKeepsItsEndInView) {
    manyMessages();
    auto& screen = open();
    const double viewHeight = screen.view()->bounds().height();
    // The steps build on each other on one screen: each starts with the keyboard or panel the step
    // before left open, and the last tap has the more panel to close.
    const struct {
        const char* name;
        std::function<void()> act;
    } steps[] = {
        {"keyboard", [&] { ui.tap(bar().inputTextView()); }},
        {"three lines", [&] { ui.replaceText(bar().inputTextView(), "一\n二\n三"); }},
        {"emoji panel", [&] { ui.tap(bar().faceButton()); }},
        {"more panel", [&] { ui.tap(bar().moreButton()); }},
        {"a tap on the list", [&] { ui.tap(screen.tableView()); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        ui.settle();
        // The table keeps its top edge and gives way only at the bottom. The bar's frame includes
        // an open panel, so the same sum holds for each step.
        EXPECT_DOUBLE_EQ(screen.tableView().frame().y(), 0);
        EXPECT_DOUBLE_EQ(screen.tableView().frame().height(), viewHeight - bar().frame().height());
        expectEndInView();
    }
    // The tap on the list closed the panel.
    EXPECT_FALSE(bar().moreButton().isSelected());
    EXPECT_EQ(bar().activityButtomView(), nullptr);
}

TEST_F(ChatFrame, returnSendsTheTypedTextAndAnEmptyReturnSendsNothing) {
    auto& screen = open();
    ui.tap(bar().inputTextView());
    // The field is empty here, so this return must neither send a message nor keep the next one
    // from going.
    ui.pressReturn();
    waitForChat();
    EXPECT_TRUE(screen.messages().empty());
    ui.typeText("晚上好");
    ui.pressReturn();
    waitForChat();
    ASSERT_EQ(screen.messages().size(), 1u);
    EXPECT_EQ(texts().back(), "晚上好");
    EXPECT_EQ(bar().inputTextView().text(), "");
}

TEST_F(ChatFrame, aTooShortRecordingShowsTheHudAndBlocksTheTalkButtonForASecond) {
    // The stop answers with this error, from another thread, so the HUD and the button have to be
    // updated after the result crosses to the main loop.
    device->stopError = ChatVoiceError{"error.recordTooShort", -100};
    device->answerOnAnotherThread = true;
    auto& screen = openWithDevice();
    holdToTalk();
    ASSERT_EQ(device->calls.size(), 2u);
    const std::string started = device->calls[0];
    // "start " is six characters long, so the file name begins at index 6. It must be non-empty
    // and consist of digits alone.
    EXPECT_EQ(started.rfind("start ", 0), 0u);
    EXPECT_GT(started.size(), 6u);
    EXPECT_EQ(started.find_first_not_of("0123456789", 6), std::string::npos);
    EXPECT_EQ(device->calls[1], "stop");
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"录音时间太短了"});
    EXPECT_FALSE(bar().recordButton().isEnabled());
    EXPECT_EQ(bar().recordView()->superview(), nullptr);
    // The block lasts one second on the manual clock: at 0.9 the button is still off, and the next
    // 0.1 turns it on and takes the HUD away.
    advance(0.9);
    EXPECT_FALSE(bar().recordButton().isEnabled());
    advance(0.1);
    ui.settle();
    EXPECT_TRUE(bar().recordButton().isEnabled());
    EXPECT_TRUE(ui.huds().empty());
    waitForChat();
    EXPECT_TRUE(screen.messages().empty());
}

TEST_F(ChatFrame, aFinishedRecordingIsSentAsAnAudioVoiceOfItsDuration) {
    const auto folder = home() / "Library/appdata/chatbuffer";
    std::filesystem::create_directories(folder);
    // The file exists but holds only the AMR header, so the duration of 2 expected below can come
    // only from the device's answer.
    device->recordPath = (folder / "17000000001234.amr").string();
    std::ofstream(device->recordPath, std::ios::binary) << "#!AMR\n";
    device->duration = 2;
    device->answerOnAnotherThread = true;
    auto& screen = openWithDevice();
    holdToTalk();
    waitForChat();
    ASSERT_EQ(screen.messages().size(), 1u);
    const auto& message = *screen.messages().back();
    ASSERT_EQ(message.bodyType(), kits::IMMessageBodyType::Voice);
    // The static cast is allowed because the assertion above has fixed the body's type.
    const auto& voice = static_cast<const kits::IMVoiceMessageBody&>(*message.firstBody());
    EXPECT_EQ(voice.displayName, "audio");
    EXPECT_EQ(voice.duration, 2);
    EXPECT_TRUE(ui.huds().empty());
}

TEST_F(ChatFrame, holdingTheTalkButtonRecordsThroughTheSharedManagerAndSendsTheAmr) {
    const auto wav = home() / "spoken.wav";
    writeMonoWav(wav, toneSamples(8000 * 3, 440));
    // The recording input has to be fed before the button is held, since the shared manager and
    // not the scripted device records in this test.
    ASSERT_TRUE(platform::AudioDevices::feedInputFromWav(wav));
    auto& screen = open();
    ASSERT_TRUE(screen.audioDevice());
    holdToTalk();  // 1.5 s
    // Recording and conversion go through the real manager, so the test waits for the message
    // instead of expecting it right after the hold.
    ASSERT_TRUE(runUntil([&] { return !screen.messages().empty(); }));
    waitForChat();
    const auto& message = *screen.messages().back();
    ASSERT_EQ(message.bodyType(), kits::IMMessageBodyType::Voice);
    const auto& voice = static_cast<const kits::IMVoiceMessageBody&>(*message.firstBody());
    EXPECT_EQ(voice.displayName, "audio");
    // The hold lasts 1.5 seconds, and the message carries whole seconds, rounded down to 1.
    EXPECT_EQ(voice.duration, 1);
    ASSERT_TRUE(voice.chatVoice);
    const std::filesystem::path amr = voice.chatVoice->localPath;
    EXPECT_EQ(amr.extension(), ".amr");
    EXPECT_EQ(amr.parent_path(), home() / "Library/appdata/chatbuffer");

    // Lifted too soon: the manager refuses it and nothing more is sent.
    ui.longPress(bar().recordButton(), 0.5);
    // The button is still in talk mode from the first hold, so this press needs no switch. Half a
    // second is below the manager's minimum.
    ASSERT_TRUE(runUntil([&] { return !ui.huds().empty(); }));
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"录音时间太短了"});
    EXPECT_FALSE(bar().recordButton().isEnabled());
    EXPECT_EQ(screen.messages().size(), 1u);
}

TEST_F(ChatFrame, theTalkButtonRecordsNothingWithoutPermissionAndACancelDropsTheRecording) {
    device->permission = false;
    auto& screen = openWithDevice();
    holdToTalk();
    // With no permission the press starts nothing, but lifting the finger still asks for a stop.
    // The device answers that no recording had begun, and the screen shows the same HUD as for a
    // short one.
    EXPECT_EQ(device->calls, std::vector<std::string>{"stop"});
    EXPECT_EQ(bar().recordView()->superview(), nullptr);
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"录音时间太短了"});
    // Lets the one-second block run out, as the talk button would otherwise ignore the drag below.
    advance(1.0);
    ui.settle();

    device->permission = true;
    device->calls.clear();
    // Taken in window coordinates because the drag is given in them. The finger starts at the
    // middle of the button and ends 150 points above its top edge, which cancels instead of
    // sending.
    const auto button = bar().recordButton().convertRectTo(bar().recordButton().bounds(), nullptr);
    ui.drag({button.midX(), button.midY()}, {button.midX(), button.minY() - 150});
    ASSERT_EQ(device->calls.size(), 2u);
    EXPECT_EQ(device->calls[1], "cancel");
    EXPECT_EQ(bar().recordView()->superview(), nullptr);
    waitForChat();
    EXPECT_TRUE(screen.messages().empty());
}

TEST_F(ChatFrame, voiceFileNamesAreTheSecondsFollowedByASmallRandomNumber) {
    // The manual clock stands still during the loop, so one prefix fits all twenty names.
    const std::string seconds = std::to_string(std::int32_t(nowMillis() / 1000));
    for (int i = 0; i < 20; ++i) {
        const std::string name = chatViewController::voiceFileName();
        SCOPED_TRACE(name);
        ASSERT_EQ(name.rfind(seconds, 0), 0u);
        // What follows the seconds is the random number, written without padding. With 1700000000
        // seconds and the number 42 the name is 170000000042.
        const std::string rest = name.substr(seconds.size());
        ASSERT_FALSE(rest.empty());
        EXPECT_TRUE(rest == "0" || rest[0] != '0');
        // At most five digits, so the number stays below 100000.
        EXPECT_LT(std::stol(rest), 100000);
    }
}

TEST_F(ChatFrame, backFromAViewerKeepsThePlaceAndBackFromTheLocationPickerGoesToTheEnd) {
    manyMessages();
    // The picker asks for a position and a city, so the map's answers are set before anything can
    // open it.
    kits::MapStandin::setScript({.fix = kits::LocationCoordinate2D{31.2304, 121.4737}, .city = "上海市"});
    auto& screen = open();
    auto& table = screen.tableView();
    ui.scrollToRow(table, platform::IndexPath(0, 0));
    ui.settle();
    const double place = table.contentOffset().y;
    // The place must be at least 100 points above the end. Otherwise keeping the place and going
    // to the end would look alike.
    ASSERT_LT(place, table.contentSize().height - table.frame().height() - 100);

    // A viewer opened from a cell: the screen keeps its place.
    screen.setIsScrollToBottom(false);
    // With the flag cleared, coming back from this screen must not scroll.
    nav->pushViewController(platform::ViewController::make(), true);
    ui.settle();
    ui.tapBack();
    ui.settle();
    EXPECT_DOUBLE_EQ(table.contentOffset().y, place);
    // The cleared flag counts for one return only: it is set again by now, so the next return
    // scrolls to the end unless it is cleared once more.
    EXPECT_TRUE(screen.isScrollToBottom());

    // The location picker of the more panel: back at the end.
    ui.tap(bar().moreButton());
    ui.settle();
    ui.scrollToRow(table, platform::IndexPath(0, 0));
    ui.settle();
    // Opening the panel may have moved the list, so it is scrolled back up and checked before the
    // picker opens.
    ASSERT_LT(table.contentOffset().y, place + 1);
    ui.tap(dynamic_cast<DXChatBarMoreView*>(bar().moreView())->locationButton());
    ui.settle();
    auto* location = ui.top<LocationViewController>();
    ASSERT_TRUE(location);
    ui.tap(*location->navigationItem().leftBarButtonItem()->customView());
    ui.settle();
    ASSERT_EQ(ui.top<chatViewController>(), &screen);
    // The flag was not cleared this time, so the same kind of return leaves the first row and ends
    // at the last one.
    EXPECT_GT(table.contentOffset().y, place + 100);
    expectEndInView();
}

TEST_F(ChatFrame, whileThePhotoPickerIsOpenAnArrivingTextWaitsForItsReceipt) {
    auto& screen = open();
    ui.tap(bar().moreButton());
    ui.settle();
    ui.tap(dynamic_cast<DXChatBarMoreView*>(bar().moreView())->photoButton());
    ui.settle();
    ASSERT_TRUE(ui.imagePicker());
    // The picker covers the chat, and while the screen counts as invisible an arriving message is
    // stored and shown but not acknowledged.
    EXPECT_TRUE(screen.isInvisible());
    deliverText("你在吗");
    waitForChat();
    EXPECT_TRUE(peerEar->receipts.empty());
    EXPECT_TRUE(ui.cancelPhotoPick());
    ui.settle();
    EXPECT_FALSE(screen.isInvisible());
    // Closing the picker makes up for the receipt that was held back. The helper also waits for
    // the worker, so a second receipt would be counted too. The stored message is marked read as
    // well.
    ASSERT_EQ(receiptsHeard(1), 1u);
    EXPECT_TRUE(screen.conversation()->loadMessageWithId(screen.messages().back()->messageId)->isRead);
}

TEST_F(ChatFrame, everyPictureFromTheAlbumAndTheCameraReachesThePeer) {
    // Two photos of the album, then two shots of the camera, each of its own size, so that the
    // peer's copies tell which is which.
    const struct {
        const char* asset;  // none: a shot of the camera
        platform::Size size;
    } pictures[] = {
        {"相机胶卷/IMG_0001.png", {60, 40}},
        {"相机胶卷/IMG_0002.png", {40, 60}},
        {nullptr, {90, 60}},
        {nullptr, {30, 45}},
    };
    // The album files are written before the picker is opened. Camera shots have no file and are
    // set just before each is taken.
    for (const auto& picture : pictures) {
        if (!picture.asset) continue;
        const auto path = platform::photoLibraryFolder() / picture.asset;
        std::filesystem::create_directories(path.parent_path());
        const auto png = platform::Image::solid(platform::Color::rgb(0, 120, 200), picture.size)->pngData();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    auto& screen = open();
    ASSERT_TRUE(ui.tap(bar().moreButton()));
    ui.settle();
    auto* more = dynamic_cast<DXChatBarMoreView*>(bar().moreView());
    ASSERT_TRUE(more);
    std::size_t sent = 0;
    // All four go through one screen, so each round also proves that the picker before it left the
    // chat able to open another.
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.asset ? picture.asset : "camera");
        if (picture.asset) {
            ASSERT_TRUE(ui.tap(more->photoButton()));
            ui.settle();
            ASSERT_TRUE(ui.pickPhoto(picture.asset));
        } else {
            // The camera hands out whatever the script holds, so the picture is set before the
            // shot, with the size this round expects.
            platform::mediaScript().cameraPhoto = platform::Image::solid(platform::Color::rgb(200, 80, 0), picture.size);
            ASSERT_TRUE(ui.tap(more->takePicButton()));
            ui.settle();
            ASSERT_TRUE(ui.takePhoto());
        }
        ui.settle();
        EXPECT_EQ(ui.imagePicker(), nullptr) << "the picker has gone";
        EXPECT_EQ(ui.top<chatViewController>(), &screen);
        EXPECT_FALSE(screen.isInvisible());
        ++sent;
        // Waiting for the exact count before reading the last message ties each arrival to the
        // picture just sent.
        ASSERT_TRUE(runUntil([&] { return peerEar->received.size() == sent; }));
        const auto body = std::dynamic_pointer_cast<kits::IMImageMessageBody>(peerEar->received.back()->firstBody());
        ASSERT_TRUE(body);
        EXPECT_EQ(body->size, picture.size);
    }
    waitForChat();
    // One time row stands over all four messages, as they were sent close together.
    EXPECT_EQ(shape(), "TMMMM");
}

TEST_F(ChatFrame, disappearingTurnsTheSensorOffAndLeavingStopsPlayback) {
    openWithDevice();
    nav->pushViewController(platform::ViewController::make(), false);
    ui.settle();
    // Being covered turns off the sensor and nothing more: playback is not stopped while the chat
    // is still on the navigation stack.
    EXPECT_EQ(device->calls, std::vector<std::string>{"sensorOff"});
    nav->popToRootViewController(false);
    ui.settle();
    waitForChat();
    // The fixture holds a reference of its own, so popping alone would not let the screen go.
    chat.reset();
    loop().runUntilIdle();
    EXPECT_EQ(device->calls.back(), "stopPlaying");
}

TEST_F(ChatFrame, aCoveredScreenReformatsWhenTheAppBecomesActiveButSendsNoReceipt) {
    // The name is in place before the first text is formatted, so the later change to another name
    // shows whether old rows were formatted again.
    presenter->nicknames["peer"] = "小雨";
    deliverText("早");
    auto& screen = open();
    ASSERT_EQ(screen.dataSource().back().model->nickName, "小雨");
    nav->pushViewController(platform::ViewController::make(), false);
    ui.settle();
    // This text arrives while another screen covers the chat. It has to appear in the rows but
    // stay without a receipt.
    deliverText("你在吗");
    waitForChat();
    // The peer's nickname changed meanwhile: a full re-format asks again.
    presenter->nicknames["peer"] = "雨";
    // The pair of calls is what brings the reformat about; the chat itself stays covered
    // throughout.
    platform::Application::shared().enterBackground();
    platform::Application::shared().becomeActive();
    waitForChat();
    loop().runUntilIdle();
    EXPECT_EQ(texts(), (std::vector<std::string>{"早", "你在吗"}));
    for (const auto& row : screen.dataSource()) {
        if (row.model) {
            EXPECT_EQ(row.model->nickName, "雨");
        }
    }
    // Waiting for one receipt and then for the worker would bring in a second one too, had the
    // covered screen sent it for the later text.
    EXPECT_EQ(receiptsHeard(1), 1u);  // the first message's, when the screen opened
    const auto last = screen.conversation()->loadMessageWithId(screen.messages().back()->messageId);
    EXPECT_FALSE(last->isReadAcked);
    EXPECT_TRUE(screen.isInvisible());
}

}  // namespace

namespace {

// The input field as the drawn window shows it: whether text (dark pixels, the placeholder's grey
// included) lies in a horizontal band of the field's width, given in the field's box.
class FieldPicture {
public:
    // The window is drawn once, here, at two pixels to the point. A picture does not follow later
    // changes, so a new one is made after each.
    explicit FieldPicture(platform::View& window, const platform::View& field)
        : image_(platform::renderToImage(window, 2)), box_(field.convertRectTo(field.bounds(), nullptr)) {}
    const platform::Rect& box() const { return box_; }
    // Between window heights `top` and `bottom`, away from the box's sides and border.
    bool showsTextBetween(double top, double bottom) const {
        // Half-point steps visit each pixel row and column at this scale. Two points are left out
        // at either side so the field's border is not taken for text.
        for (double y = top; y < bottom; y += 0.5) {
            for (double x = box_.x() + 2; x < box_.maxX() - 2; x += 0.5) {
                // An opaque pixel counts as text when the mean of its three channels is below
                // 0.75, which lets grey through as well as black.
                const platform::Color c = platform::pixelAt(*image_, {x, y});
                if (c.a > 0.5 && (c.r + c.g + c.b) / 3 < 0.75) return true;
            }
        }
        return false;
    }
    // The middle half of the line band starting `top` (window height).
    bool showsLineAt(double top) const {
        return showsTextBetween(top + kLine / 4, top + kLine * 3 / 4);
    }
    static constexpr double kInset = 6.5;  // the field's text container inset, above and below
    // The line height comes from a call at run time, so unlike the inset it cannot be a
    // compile-time constant.
    static inline const double kLine = platform::Font::system(16).lineHeight();

private:
    platform::ImageRef image_;
    platform::Rect box_;
};

// A text of `sentences` sentences, Chinese and Latin mixed, none like another, on one line.
std::string mixedText(int sentences) {
    // The numbers differ from sentence to sentence: number 3 reads "第3句说到111号 item-9 和晴天雨天。", from
    // 3 * 37 and 3 * 3.
    std::string text;
    for (int i = 0; i < sentences; ++i) {
        text += fmt::format("第{}句说到{}号 item-{} 和晴天雨天。", i, i * 37 % 1000, i * i);
    }
    return text;
}

std::string linesOfText(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += fmt::format("{}第{}行 line {} 内容{}", i ? "\n" : "", i, i * 13, i * 7 % 11);
    return text;
}

}  // namespace

// A paste into the input field, from a few lines to kilobytes with line breaks or without: the
// field grows to its limit and shows the caret's line with the lines before it filling the box
// up to its top; moving the caret to the start shows the first lines. Nothing of the text is
// drawn in the bar's row outside the box.
TEST_F(ChatFrame, aPastedTextFillsTheFieldUpToTheCaretsLineAndDrawsNothingOutsideIt) {
    open();
    auto& field = bar().inputTextView();
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"two lines", mixedText(2)},
        {"four lines with breaks", linesOfText(4)},
        {"several kilobytes on one line", mixedText(150)},
        {"sixty lines with breaks", linesOfText(60)},
        {"a hundred kilobytes", mixedText(2000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptying the field first makes each paste grow it from nothing, whatever height and
        // scroll position the case before left.
        ui.replaceText(field, "");
        ui.replaceText(field, c.text);
        ui.settle();
        // The top of the bar's row in window coordinates. The strip between it and the box is
        // searched for text that spills out above the field.
        const double row = bar().toolbarView().convertRectTo(bar().toolbarView().bounds(), nullptr).minY();
        // Draws the window and checks three things: nothing outside the box, text on both its
        // first and last visible line, and the scroll position. The caller names the caret's place
        // and gives the offset that belongs to it.
        auto expectShown = [&](const char* caret, double offset) {
            SCOPED_TRACE(caret);
            const FieldPicture picture(window(), field);
            const platform::Rect box = picture.box();
            EXPECT_FALSE(picture.showsTextBetween(row + 1, box.minY() - 0.5)) << "text above the field";
            EXPECT_FALSE(picture.showsTextBetween(box.maxY() + 0.5, box.maxY() + 4)) << "text below the field";
            const double firstLine = box.minY() + FieldPicture::kInset;
            // Counted up from the bottom edge: the inset, then one line height. In a text longer
            // than the box this is the caret's line when the caret is at the end.
            const double lastLine = box.maxY() - FieldPicture::kInset - FieldPicture::kLine;
            EXPECT_TRUE(picture.showsLineAt(firstLine)) << "the box's first line";
            EXPECT_TRUE(picture.showsLineAt(lastLine)) << "the box's last line";
            EXPECT_NEAR(field.contentOffset().y, offset, 0.01);
        };
        // After a paste the caret is at the end, so the field must be scrolled as far as it goes.
        expectShown("at the end", field.maximumContentOffset().y);
        EXPECT_LE(field.frame().height(), bar().maxTextInputViewHeight());
        // 36 is the height of a field with one line, so even the shortest case has to wrap.
        EXPECT_GT(field.frame().height(), 36);

        // An empty range at position 0 only moves the caret. The scroll back to the first lines
        // must follow from that, as nothing here sets the offset.
        field.setSelectedRange({0, 0});
        ui.settle();
        expectShown("at the start", 0);
    }
}

// Sent, a long text leaves the field one line high again, its placeholder in sight.
TEST_F(ChatFrame, sendingALongPasteShrinksTheFieldAndShowsItsPlaceholder) {
    auto& screen = open();
    auto& field = bar().inputTextView();
    ui.replaceText(field, mixedText(150));
    ui.settle();
    // The field has to be at its limit first, or the return to 36 points below would prove
    // nothing.
    ASSERT_DOUBLE_EQ(field.frame().height(), bar().maxTextInputViewHeight());
    ui.pressReturn();
    waitForChat();
    ui.settle();
    ASSERT_EQ(screen.messages().size(), 1u);
    EXPECT_EQ(field.text(), "");
    EXPECT_DOUBLE_EQ(field.frame().height(), 36);
    const FieldPicture picture(window(), field);
    // The text is already known to be empty, so anything drawn on the first line is the
    // placeholder, whose grey the picture counts as text.
    EXPECT_TRUE(picture.showsLineAt(picture.box().minY() + FieldPicture::kInset)) << "the placeholder";
    // A scroll offset left over from the long text would push the placeholder out of the box.
    EXPECT_DOUBLE_EQ(field.contentOffset().y, 0);
}

// With the emoji panel open and the field at its full height, each emoji tapped on the panel
// shows in the field, the one that starts a new line too: the caret's line stays in the box.
TEST_F(ChatFrame, anEmojiFromThePanelThatStartsANewLineShowsInTheFullField) {
    open();
    auto& field = bar().inputTextView();
    ui.replaceText(field, mixedText(150));
    ui.settle();
    // At the limit the field can no longer grow, so a new line can be seen only if the content
    // scrolls.
    ASSERT_DOUBLE_EQ(field.frame().height(), bar().maxTextInputViewHeight());
    ASSERT_TRUE(ui.tap(bar().faceButton()));
    ui.settle();
    ASSERT_TRUE(bar().faceView());
    const std::string smile = Emoji::emojiWithCode(0x1F60A);
    // The loop below ends once the content is two line heights taller than this, less half a point
    // for rounding, or after 24 taps.
    const double startHeight = field.contentSize().height;
    // Enough emoji to start two new lines: the field is about 200 points wide.
    for (int tap = 0; tap < 24 && field.contentSize().height < startHeight + 2 * FieldPicture::kLine - 0.5; ++tap) {
        SCOPED_TRACE(fmt::format("emoji {}", tap + 1));
        ASSERT_TRUE(ui.within(*bar().faceView()).tap(smile));
        ui.settle();
        // Checked after each tap and not just at the end, because the tap that wraps onto a new
        // line is the one that could leave the caret below the box.
        EXPECT_NEAR(field.contentOffset().y, field.maximumContentOffset().y, 0.01);
        const FieldPicture picture(window(), field);
        const platform::Rect box = picture.box();
        EXPECT_TRUE(picture.showsLineAt(box.maxY() - FieldPicture::kInset - FieldPicture::kLine)) << "the caret's line";
    }
    // If the taps ran out before a wrap, the checks in the loop would have passed without meeting
    // the case this test is about.
    EXPECT_GE(field.contentSize().height, startHeight + 2 * FieldPicture::kLine - 0.5) << "no new line was started";
}
