// The shared object behind the chat's media taps: the image browser's photos and the play state
// of voice messages, with voice models built from stored IM messages.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "voice/VoiceFiles.h"
#include "chat/MessageModel.h"
#include "chat/MessageReadManager.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "platform/core/Json.h"
#include "platform/kits/IMStore.h"
#include "platform/testing/TestImages.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/PhotoBrowser.h"

using namespace muyou;
using namespace muyou::test;

namespace {

// The tests drive the one shared MessageReadManager as taps on the chat screen would.
// prepareMessageAudioModel returns true when the tapped voice should start and false when it was
// stopped or refused; its completion receives the model that was playing and the one that now is.
// Voice models are built from messages in the store, so the isPlayed mark can be read back from
// there. The manager and the device manager outlive a single test, so both are reset before and
// after each one.
class ReadManager : public ChatFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the shared objects are reset
        // while its environment still exists.
        ChatFixture::SetUp();
        MessageReadManager::resetDefaultManager();
        EMCDDeviceManager::resetSharedInstance();
    }
    void TearDown() override {
        MessageReadManager::resetDefaultManager();
        EMCDDeviceManager::resetSharedInstance();
        ChatFixture::TearDown();
    }

    MessageReadManager& manager() { return MessageReadManager::defaultManager(); }

    // A voice of the peer in the store, with `ext`, modelled as the chat screen models it.
    std::shared_ptr<MessageModel> voiceModel(platform::Json ext = {{"isPlayed", false}}) {
        kits::IMMessage message("me", {std::make_shared<kits::IMVoiceMessageBody>()});
        message.messageId = "voice" + std::to_string(++count_);
        message.from = "peer";
        message.conversationChatter = "peer";
        message.timestamp = nowMillis();
        message.ext = std::make_shared<const platform::Json>(std::move(ext));
        EXPECT_TRUE(im().store()->insert(message));
        // Modelled from the loaded copy and not from the local message, so the model stands for
        // what the store really holds.
        return MessageModelManager::modelWithMessage(im().conversationForChatter("peer")->loadMessageWithId(message.messageId));
    }
    // Reads the store again, not the model's own message. It dereferences the extension, which
    // works for models of voiceModel() because that stores each message with one.
    platform::Json storedExt(const MessageModel& model) {
        return *im().conversationForChatter("peer")->loadMessageWithId(model.messageId())->ext;
    }

    struct Update {
        int calls = 0;
        std::shared_ptr<MessageModel> previous, current;
    };
    // The callback keeps a reference to `update`, which must therefore outlive it. The call count
    // tells a completion that never ran from one that ran with two null models.
    MessageReadManager::UpdateViewCompletion recordInto(Update& update) {
        return [&update](std::shared_ptr<MessageModel> previous, std::shared_ptr<MessageModel> current) {
            ++update.calls;
            update.previous = std::move(previous);
            update.current = std::move(current);
        };
    }

    int count_ = 0;
};

TEST_F(ReadManager, tappingAVoicePlaysItAndTappingItAgainStopsIt) {
    const auto a = voiceModel();
    Update first;
    EXPECT_TRUE(manager().prepareMessageAudioModel(a, recordInto(first)));
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(first.previous, nullptr);
    EXPECT_EQ(first.current, a);
    EXPECT_TRUE(a->isPlaying);

    // The voice plays; tapping it again stops the device manager's playback.
    const auto wav = home() / "a.wav";
    writeMonoWav(wav, toneSamples(8000, 300));
    // The test starts the playback itself, so that there is something for the second tap to stop.
    EMCDDeviceManager::sharedInstance().asyncPlayingWithPath(wav.string(), nullptr);
    ASSERT_TRUE(EMCDDeviceManager::sharedInstance().isPlaying());
    Update again;
    // False means there is nothing to start. The completion still runs once, with the stopped
    // voice as previous and null as current, so that a view can refresh the old row.
    EXPECT_FALSE(manager().prepareMessageAudioModel(a, recordInto(again)));
    EXPECT_EQ(again.calls, 1);
    EXPECT_EQ(again.previous, a);
    EXPECT_EQ(again.current, nullptr);
    EXPECT_FALSE(a->isPlaying);
    EXPECT_FALSE(EMCDDeviceManager::sharedInstance().isPlaying());
    EXPECT_EQ(manager().audioMessageModel(), nullptr);
}

TEST_F(ReadManager, tappingBWhileAPlaysSwitchesTheFlags) {
    const auto a = voiceModel(), b = voiceModel();
    // The completion is optional; null is accepted.
    ASSERT_TRUE(manager().prepareMessageAudioModel(a, nullptr));
    Update update;
    // One call does the whole switch: without a stop in between, it clears the flag of `a`, sets
    // that of `b` and reports both models.
    EXPECT_TRUE(manager().prepareMessageAudioModel(b, recordInto(update)));
    EXPECT_EQ(update.previous, a);
    EXPECT_EQ(update.current, b);
    EXPECT_FALSE(a->isPlaying);
    EXPECT_TRUE(b->isPlaying);

    // The end of playback ends the state: the playing model comes back once.
    EXPECT_EQ(manager().stopMessageAudioModel(), b);
    EXPECT_FALSE(b->isPlaying);
    EXPECT_EQ(manager().stopMessageAudioModel(), nullptr);
}

TEST_F(ReadManager, theFirstPlayStoresIsPlayedOnceAndLaterPlaysWriteNothing) {
    // The extra "from" key shows that storing the mark changes isPlayed alone and keeps the rest
    // of the extension.
    const auto a = voiceModel({{"isPlayed", false}, {"from", "peer"}});
    ASSERT_FALSE(a->isPlayed);
    ASSERT_TRUE(manager().prepareMessageAudioModel(a, nullptr));
    EXPECT_TRUE(a->isPlayed);
    EXPECT_EQ(storedExt(*a), (platform::Json{{"isPlayed", true}, {"from", "peer"}}));

    // Changed behind the manager's back: a second play must not write it again.
    auto changed = *a->message;
    // `changed` is a copy, so replacing its extension leaves the model's own message as it was.
    // The "note" key exists only in the store; a second write made from the model would erase it,
    // and the last check would fail.
    changed.ext = std::make_shared<const platform::Json>(platform::Json{{"isPlayed", true}, {"note", "kept"}});
    ASSERT_TRUE(im().updateMessageExtToDB(changed));
    ASSERT_FALSE(manager().prepareMessageAudioModel(a, nullptr));  // stops it
    ASSERT_TRUE(manager().prepareMessageAudioModel(a, nullptr));
    EXPECT_EQ(storedExt(*a), (platform::Json{{"isPlayed", true}, {"note", "kept"}}));
}

TEST_F(ReadManager, aModelThatIsNoVoiceIsRefusedWithoutTheCompletion) {
    // Every type from 1 to 4 is something other than a voice, which has type 5.
    for (const int type : {1, 2, 3, 4}) {
        SCOPED_TRACE(type);
        // The model gets no message, so the refusal has to rest on its type alone.
        auto model = std::make_shared<MessageModel>();
        model->type = type;
        Update update;
        EXPECT_FALSE(manager().prepareMessageAudioModel(model, recordInto(update)));
        EXPECT_EQ(update.calls, 0);
        EXPECT_FALSE(model->isPlaying);
    }
    // The refused models must not have been remembered as playing either.
    EXPECT_EQ(manager().stopMessageAudioModel(), nullptr);
}

TEST_F(ReadManager, theBrowserPagesThroughTheImagesAndUrlsOfTheList) {
    const auto image = platform::test::threeBands({40, 30});
    struct Case {
        const char* what;
        std::vector<BrowserElement> list;
        std::size_t photos;
    };
    // The order of the cases matters, as one manager serves them all. The second list has two
    // elements but one photo, because text is skipped; the empty third list then still shows that
    // one photo.
    const Case cases[] = {
        {"an image and a URL", {image, BrowserImageURL{"http://127.0.0.1:1/a.jpg"}}, 2},
        {"an image and a text", {image, std::string("not an image")}, 1},
        {"an empty list keeps the previous photos", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        manager().showBrowserWithImages(c.list);
        // Lets the presentation finish, so that the browser is the top screen when it is looked
        // up.
        ui.settle();
        auto* browser = ui.top<platform::PhotoBrowser>();
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->numberOfPhotos(), c.photos);
        EXPECT_EQ(manager().photoNavigationController()->modalTransitionStyle(), platform::ModalTransitionStyle::CrossDissolve);
        // Closed again for the next show.
        browser->dismissViewController(false);
        ui.settle();
    }
}

}  // namespace
