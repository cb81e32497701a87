#pragma once
// What the chat screen keeps around media messages, one shared object: the full-screen browser
// of a tapped image, and the play state of voice messages (which one plays, which were played
// once, the two flags a voice bubble shows).
//
// Showing images: the elements of the list (images in memory, image URLs; anything else is
// left out) become the browser's photos; an empty list shows the photos of the previous show.
// The browser, in a navigation controller with a cross-dissolve transition, is made once and
// presented from the key window's root screen.
//
// Voice play state: prepareMessageAudioModel answers whether the caller is to start playing the
// tapped voice; tapping the playing one stops it (through the device manager) and answers NO.
// The first play marks the model played and stores "isPlayed" true in its message's extension.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/media/Image.h"
#include "platform/views/screens/PhotoBrowser.h"

namespace platform {
class NavigationController;
}

namespace muyou {

class MessageModel;

// An element of the list showBrowserWithImages takes: an image, the URL of one, or a text (left
// out, as any element that is neither).
struct BrowserImageURL {
    std::string url;
};
using BrowserElement = std::variant<platform::ImageRef, BrowserImageURL, std::string>;

class MessageReadManager : public platform::PhotoBrowserDataSource, public std::enable_shared_from_this<MessageReadManager> {
public:
    using UpdateViewCompletion =
        std::function<void(std::shared_ptr<MessageModel> previous, std::shared_ptr<MessageModel> current)>;

    static MessageReadManager& defaultManager();
    // Tests: the next defaultManager() is a new one.
    static void resetDefaultManager();

    void showBrowserWithImages(const std::vector<BrowserElement>& imageArray);
    // YES when the caller is to play the tapped voice; the completion hears (previous, current)
    // unless the model is not a voice.
    bool prepareMessageAudioModel(const std::shared_ptr<MessageModel>& messageModel, const UpdateViewCompletion& updateCompletion);
    // Ends the current play state; the model that was playing, or none.
    std::shared_ptr<MessageModel> stopMessageAudioModel();

    std::size_t numberOfPhotos(platform::PhotoBrowser& browser) override;
    std::optional<platform::BrowserPhoto> photoAtIndex(platform::PhotoBrowser& browser, std::size_t index) override;

    const std::vector<platform::BrowserPhoto>& photos() const { return photos_; }
    const std::shared_ptr<platform::PhotoBrowser>& photoBrowser();
    const std::shared_ptr<platform::NavigationController>& photoNavigationController();
    const std::shared_ptr<MessageModel>& audioMessageModel() const { return audioMessageModel_; }

private:
    MessageReadManager() = default;

    std::shared_ptr<platform::PhotoBrowser> photoBrowser_;
    std::shared_ptr<platform::NavigationController> photoNavigationController_;
    std::vector<platform::BrowserPhoto> photos_;
    std::shared_ptr<MessageModel> audioMessageModel_;
};

}  // namespace muyou
