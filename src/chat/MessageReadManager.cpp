/*
 * Keeps the photos of the image browser and the voice message being played. The browser asks for
 * its photos through numberOfPhotos and photoAtIndex, so photos_ must be replaced before
 * photoNavigationController reloads it. prepareMessageAudioModel and stopMessageAudioModel share
 * audioMessageModel_: a tap sets or clears it in the first, the second clears it, and neither
 * starts a sound.
 */
#include "chat/MessageReadManager.h"

#include <mutex>

#include "chat/MessageModel.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "platform/core/Json.h"
#include "platform/kits/IMKit.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "platform/views/screens/NavigationController.h"

namespace muyou {

namespace kits = platform::kits;

namespace {
constexpr int kVoiceMessageType = 5;

std::shared_ptr<MessageReadManager>& sharedReadManager() {
    static std::shared_ptr<MessageReadManager> manager;
    return manager;
}
}  // namespace

MessageReadManager& MessageReadManager::defaultManager() {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& manager = sharedReadManager();
    // Plain new is used because the constructor is private and make_shared can't reach it;
    // weak_from_this in photoBrowser needs this shared_ptr as owner.
    if (!manager) manager.reset(new MessageReadManager());
    return *manager;
}

// A reference taken earlier from defaultManager() must not be used after this, as the shared_ptr
// behind it is dropped.
void MessageReadManager::resetDefaultManager() { sharedReadManager().reset(); }

const std::shared_ptr<platform::PhotoBrowser>& MessageReadManager::photoBrowser() {
    if (!photoBrowser_) photoBrowser_ = std::make_shared<platform::PhotoBrowser>(weak_from_this());
    return photoBrowser_;
}

const std::shared_ptr<platform::NavigationController>& MessageReadManager::photoNavigationController() {
    if (!photoNavigationController_) {
        photoNavigationController_ = std::make_shared<platform::NavigationController>(photoBrowser());
        photoNavigationController_->setModalTransitionStyle(platform::ModalTransitionStyle::CrossDissolve);
    }
    // Done on each call, also for a browser made earlier, since photos_ may have changed.
    photoBrowser()->reloadData();
    return photoNavigationController_;
}

// An image, a null image, a URL and a text give two photos. A list holding only texts isn't empty,
// so it replaces the earlier photos with none.
void MessageReadManager::showBrowserWithImages(const std::vector<BrowserElement>& imageArray) {
    if (!imageArray.empty()) {
        std::vector<platform::BrowserPhoto> photos;
        for (const BrowserElement& element : imageArray) {
            if (const auto* image = std::get_if<platform::ImageRef>(&element)) {
                if (*image) photos.push_back(platform::BrowserPhoto::withImage(*image));
            } else if (const auto* url = std::get_if<BrowserImageURL>(&element)) {
                photos.push_back(platform::BrowserPhoto::withURL(url->url));
            }
        }
        photos_ = std::move(photos);
    }
    const auto navigation = photoNavigationController();
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window || !window->rootViewController()) return;
    window->rootViewController()->presentViewController(navigation, true);
}

std::size_t MessageReadManager::numberOfPhotos(platform::PhotoBrowser&) { return photos_.size(); }

std::optional<platform::BrowserPhoto> MessageReadManager::photoAtIndex(platform::PhotoBrowser&, std::size_t index) {
    if (index >= photos_.size()) return std::nullopt;
    return photos_[index];
}

bool MessageReadManager::prepareMessageAudioModel(const std::shared_ptr<MessageModel>& messageModel,
                                                  const UpdateViewCompletion& updateCompletion) {
    if (!messageModel || messageModel->type != kVoiceMessageType) return false;
    // Saved for the completion before the field is overwritten. If A plays and B is tapped, the
    // completion hears (A, B) and the answer is true; tapping B again gives (B, null) and false.
    const std::shared_ptr<MessageModel> previous = audioMessageModel_;
    audioMessageModel_ = messageModel;
    bool play;
    if (messageModel->isPlaying) {
        messageModel->isPlaying = false;
        audioMessageModel_ = nullptr;
        EMCDDeviceManager::sharedInstance().stopPlaying();
        play = false;
    } else {
        messageModel->isPlaying = true;
        // The comparison matters when the same voice is started again: clearing previous would
        // then undo the flag just set.
        if (previous && previous != messageModel) previous->isPlaying = false;
        if (!messageModel->isPlayed) {
            messageModel->isPlayed = true;
            const auto& message = messageModel->message;
            if (message && message->ext && message->ext->is_object()) {
                const auto played = message->ext->find("isPlayed");
                if (played == message->ext->end() || *played != true) {
                    // The extension points at a constant dictionary that others may hold, so a
                    // changed copy takes its place.
                    auto ext = std::make_shared<platform::Json>(*message->ext);
                    (*ext)["isPlayed"] = true;
                    message->ext = std::move(ext);
                    kits::IMClient::shared().updateMessageExtToDB(*message);
                }
            }
        }
        play = true;
    }
    if (updateCompletion) updateCompletion(previous, audioMessageModel_);
    return play;
}

std::shared_ptr<MessageModel> MessageReadManager::stopMessageAudioModel() {
    if (!audioMessageModel_ || audioMessageModel_->type != kVoiceMessageType) return nullptr;
    // Read before the flag is cleared below. A model that is held but not playing is dropped too,
    // with null as the answer; the sound itself is not touched here.
    std::shared_ptr<MessageModel> playing = audioMessageModel_->isPlaying ? audioMessageModel_ : nullptr;
    audioMessageModel_->isPlaying = false;
    audioMessageModel_ = nullptr;
    return playing;
}

}  // namespace muyou
