// The chat screen's answers to touches on messages: links, voices (played with the proximity
// sensor), images in the browser, videos in the movie player, locations on the map, and the
// long-press menu that copies or deletes a message.

#include <cctype>
#include <filesystem>

#include "chat/ChatRouterEvents.h"
#include "chat/EMChatBubbleViews.h"
#include "chat/EMChatViewCell.h"
#include "chat/LocationViewController.h"
#include "chat/MessageReadManager.h"
#include "chat/chatViewController.h"
#include "chat/voice/EMCDDeviceManager.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/media/AudioSession.h"
#include "platform/media/Image.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Pasteboard.h"
#include "platform/views/overlays/EditMenu.h"
#include "platform/views/screens/MoviePlayerViewController.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/overlays/ViewControllerHUD.h"

namespace muyou {

namespace kits = platform::kits;

namespace {

// Gives the handlers null both when the event carries no model and when the entry holds another
// type, since the pointer form of any_cast returns null instead of throwing. Each handler tests
// for null before it uses the model.
std::shared_ptr<MessageModel> modelOfEvent(const RouterUserInfo& userInfo) {
    const auto found = userInfo.find(kMessageKey);
    if (found == userInfo.end()) return nullptr;
    const auto* model = std::any_cast<std::shared_ptr<MessageModel>>(&found->second);
    return model ? *model : nullptr;
}

bool isDownloaded(kits::IMDownloadStatus status) { return status == kits::IMDownloadStatus::Successed; }

// Null has two meanings for callers: there is no message, or its first body is not a file body.
// The voice and video handlers take either as "nothing to download" and carry on with a local
// path.
std::shared_ptr<kits::IMFileMessageBody> fileBodyOf(const kits::IMMessageRef& message) {
    return message ? std::dynamic_pointer_cast<kits::IMFileMessageBody>(message->firstBody()) : nullptr;
}

// The local file of the message's first body, or the model's own path when it holds no message.
std::string localPathOf(const MessageModel& model, const kits::IMMessageRef& message) {
    // Only a model without a message falls back to its own path. A message whose first body is not
    // a file body gives an empty string, which the callers treat as no file.
    if (!message) return model.localPath;
    const auto body = fileBodyOf(message);
    return body ? body->localPath : std::string();
}

std::string localizedChatText(const char* key) { return platform::Bundle::main().localizedString(key); }

// Only links a person means to follow open: the web, mail and calls.
bool opensLink(const std::string& url) {
    // The scheme is whatever stands before the first colon, compared in lower case: "HTTPS:..."
    // becomes "https" and opens, "file:..." is refused, and text without a colon is refused before
    // any comparison.
    const auto colon = url.find(':');
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes of non-ASCII text can be where char is signed.
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return scheme == "http" || scheme == "https" || scheme == "mailto" || scheme == "tel";
}

}  // namespace

// The result tells whether the name is known, not whether anything happened: a known event with a
// missing or unusable payload still returns true, and its handler drops it.
bool chatViewController::routeMediaEvent(const std::string& name, const RouterUserInfo& userInfo) {
    if (name == kRouterEventTextURLTapEventName) {
        const auto found = userInfo.find(kUrlKey);
        const auto* url = found == userInfo.end() ? nullptr : std::any_cast<std::string>(&found->second);
        chatTextCellUrlPressed(url ? std::optional(*url) : std::nullopt);
    } else if (name == kRouterEventAudioBubbleTapEventName) {
        chatAudioCellBubblePressed(modelOfEvent(userInfo));
    } else if (name == kRouterEventImageBubbleTapEventName) {
        chatImageCellBubblePressed(modelOfEvent(userInfo));
    } else if (name == kRouterEventLocationBubbleTapEventName) {
        chatLocationCellBubblePressed(modelOfEvent(userInfo));
    } else if (name == kRouterEventChatCellVideoTapEventName) {
        chatVideoCellPressed(modelOfEvent(userInfo));
    } else if (name == kRouterEventChatHeadImageTapEventName) {
        clickHeadImageView();
    } else {
        return false;
    }
    return true;
}

void chatViewController::chatTextCellUrlPressed(const std::optional<std::string>& url) {
    if (!url || url->empty() || !opensLink(*url)) return;
    platform::Application::shared().openURL(*url);
}

void chatViewController::clickHeadImageView() { platform::logLine("chat: head image tapped"); }

// --- Voice ---

void chatViewController::chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model) {
    if (!model) return;
    const auto body = fileBodyOf(model->message);
    // A model without a file body counts as downloaded, so it can go on to be played from its own
    // path.
    const auto state = body ? body->attachmentDownloadStatus : kits::IMDownloadStatus::Successed;
    if (state == kits::IMDownloadStatus::Failed) {
        showHint(*this, localizedChatText("message.downloadingAudio"));
        // The failed download is started again and the tap ends here. Nothing in this handler
        // plays the voice once it arrives, so hearing it takes another tap.
        im().asyncFetchMessage(model->message);
        return;
    }
    if (state == kits::IMDownloadStatus::Downloading) {
        showHint(*this, localizedChatText("message.downloadingAudio"));
        return;
    }
    if (model->type != 5) return;
    // Opening a voice is what releases its read receipt, hence read = true. It goes out before the
    // play decision, so a tap that starts no playback acknowledges the message too.
    if (model->message && shouldAckMessage(*model->message, true)) sendHasReadResponseForMessages({model->message});
    std::weak_ptr<chatViewController> weak = self();
    // The callback holds the screen weakly, so the shared manager cannot keep a closed screen
    // alive. It redraws the table when either the previous or the current voice is given, as both
    // rows may look different now.
    const bool play = MessageReadManager::defaultManager().prepareMessageAudioModel(
        model, [weak](std::shared_ptr<MessageModel> previous, std::shared_ptr<MessageModel> current) {
            auto screen = weak.lock();
            if (screen && (previous || current)) screen->tableView_->reloadData();
        });
    if (!play) {
        // With the flag down, the next report of the phone moving away lets proximitySensorChanged
        // switch the sensor off.
        isPlayingAudio_ = false;
        return;
    }
    playVoiceOf(model);
}

// The flag and the delegate are set before the sensor is enabled. A report arriving at once then
// finds this screen listening and a voice marked as playing, so proximitySensorChanged does not
// switch the sensor off again.
void chatViewController::playVoiceOf(const std::shared_ptr<MessageModel>& model) {
    isPlayingAudio_ = true;
    auto& devices = EMCDDeviceManager::sharedInstance();
    devices.setDelegate(std::static_pointer_cast<EMCDDeviceManagerDelegate>(self()));
    devices.enableProximitySensor();
    // The path is picked in order: the recorded voice's file, then the voice body's, then the
    // model's. If the recorded voice has an empty path and the body has "a.amr", "a.amr" plays;
    // the model's path is left for when both are empty or chatVoice is no voice body.
    std::string path = model->localPath;
    if (const auto voice = std::dynamic_pointer_cast<kits::IMVoiceMessageBody>(model->chatVoice)) {
        if (voice->chatVoice && !voice->chatVoice->localPath.empty()) path = voice->chatVoice->localPath;
        else if (!voice->localPath.empty()) path = voice->localPath;
    }
    std::weak_ptr<chatViewController> weak = self();
    // The result is ignored, so a voice that failed ends like one that played out. The manager's
    // playing model is cleared even when the screen is gone; the table and the flag are touched
    // only in the block posted to the main thread, and the reload then draws the stopped state.
    devices.asyncPlayingWithPath(path, [weak](std::optional<VoiceError>) {
        MessageReadManager::defaultManager().stopMessageAudioModel();
        platform::RunLoop::main().post([weak] {
            auto screen = weak.lock();
            if (!screen) return;
            screen->tableView_->reloadData();
            screen->isPlayingAudio_ = false;
            EMCDDeviceManager::sharedInstance().disableProximitySensor();
        });
    });
}

void chatViewController::proximitySensorChanged(bool isCloseToUser) {
    auto& session = platform::AudioSession::shared();
    if (isCloseToUser) {
        session.setCategory(platform::AudioCategory::PlayAndRecord);
    } else {
        session.setCategory(platform::AudioCategory::Playback);
        // While a voice plays the sensor stays on, so that bringing the phone back to the ear is
        // still noticed. With nothing playing, moving away ends its use.
        if (!isPlayingAudio_) EMCDDeviceManager::sharedInstance().disableProximitySensor();
    }
    session.setActive(true);
}

// --- Images, videos, locations ---

void chatViewController::showImageAtPath(const std::string& path) {
    if (path.empty()) return;
    const auto image = platform::Image::fromFile(path);
    isScrollToBottom_ = false;
    if (image) MessageReadManager::defaultManager().showBrowserWithImages({image});
}

// A tap gets one stage further at a time. Without a thumbnail only the thumbnail is fetched and
// the row refreshed, so the full picture needs another tap; with it, the full picture is shown
// from disk or fetched first. A video body gets only its thumbnail here, as playing belongs to
// chatVideoCellPressed.
void chatViewController::chatImageCellBubblePressed(const std::shared_ptr<MessageModel>& model) {
    if (!model || !model->message) return;
    const auto visual = std::dynamic_pointer_cast<kits::IMVisualMessageBody>(model->message->firstBody());
    if (!visual) return;
    std::weak_ptr<chatViewController> weak = self();
    // Shared by the video and image branches. The screen is held weakly because the fetch may end
    // after it has closed.
    const auto thumbnailFetched = [weak](const kits::IMMessageRef& message, const std::optional<kits::IMError>& error) {
        auto screen = weak.lock();
        if (!screen) return;
        if (error) {
            showHint(*screen, "缩略图获取失败!");
        } else {
            screen->reloadTableViewDataWithMessage(message);
        }
    };
    const auto type = model->message->firstBody()->messageBodyType();
    if (type == kits::IMMessageBodyType::Video) {
        if (!isDownloaded(visual->thumbnailDownloadStatus)) im().asyncFetchMessageThumbnail(model->message, {}, thumbnailFetched);
        return;
    }
    if (type != kits::IMMessageBodyType::Image) return;
    if (!isDownloaded(visual->thumbnailDownloadStatus)) {
        im().asyncFetchMessageThumbnail(model->message, {}, thumbnailFetched);
        return;
    }
    const std::string path = localPathOf(*model, model->message);
    // Both conditions are needed: a file marked as downloaded but without a path goes through the
    // fetch below instead of opening nothing.
    if (isDownloaded(visual->attachmentDownloadStatus) && !path.empty()) {
        if (shouldAckMessage(*model->message, true)) sendHasReadResponseForMessages({model->message});
        showImageAtPath(path);
        return;
    }
    showHudInView(*this, *view(), localizedChatText("message.downloadingImage"));
    // The model is captured strongly so that localPathOf can still use its path if the callback
    // brings no message.
    im().asyncFetchMessage(model->message, {}, [weak, model](const kits::IMMessageRef& message, const std::optional<kits::IMError>& error) {
        auto screen = weak.lock();
        if (!screen) return;
        hideHud(*screen);
        // An error is turned into an empty path, so a failed fetch and a fetch that left no file
        // end in the same hint. The receipt comes after that check, which leaves a picture that
        // never arrived unacknowledged.
        const std::string path = error ? std::string() : localPathOf(*model, message);
        if (path.empty()) {
            showHint(*screen, "大图获取失败!");
            return;
        }
        if (message && screen->shouldAckMessage(*message, true)) screen->sendHasReadResponseForMessages({message});
        screen->showImageAtPath(path);
    });
}

void chatViewController::chatVideoCellPressed(const std::shared_ptr<MessageModel>& model) {
    if (!model) return;
    const auto body = fileBodyOf(model->message);
    // Without a file body there is nothing to fetch. A model with no message plays its own path,
    // while a message with another kind of body gives an empty path and the tap ends quietly.
    if (!body || isDownloaded(body->attachmentDownloadStatus)) {
        const std::string path = localPathOf(*model, model->message);
        if (path.empty()) return;
        if (model->message && shouldAckMessage(*model->message, true)) sendHasReadResponseForMessages({model->message});
        playVideoWithVideoPath(path);
        return;
    }
    showHudInView(*this, *view(), "正在获取视频...");
    std::weak_ptr<chatViewController> weak = self();
    im().asyncFetchMessage(model->message, {}, [weak, model](const kits::IMMessageRef& message, const std::optional<kits::IMError>& error) {
        auto screen = weak.lock();
        if (!screen) return;
        // The HUD goes before the error check, so neither outcome leaves it covering the screen.
        hideHud(*screen);
        if (error) {
            showHint(*screen, "视频获取失败!");
            return;
        }
        if (message && screen->shouldAckMessage(*message, true)) screen->sendHasReadResponseForMessages({message});
        const std::string path = localPathOf(*model, message);
        if (!path.empty()) screen->playVideoWithVideoPath(path);
    });
}

void chatViewController::playVideoWithVideoPath(const std::string& videoPath) {
    isScrollToBottom_ = false;
    auto player = std::make_shared<platform::MoviePlayerViewController>(videoPath);
    player->prepareToPlay();
    presentViewController(player, true);
}

// The place comes from the model alone, with nothing to download. No receipt is sent here either,
// because a location is not one of the kinds whose receipt waits for opening.
void chatViewController::chatLocationCellBubblePressed(const std::shared_ptr<MessageModel>& model) {
    if (!model) return;
    isScrollToBottom_ = false;
    auto location = LocationViewController::initWithLocation({model->latitude, model->longitude}, model->address);
    if (auto* nav = navigationController()) nav->pushViewController(location, true);
}

// --- The message menu ---

void chatViewController::handleLongPress(platform::LongPressGestureRecognizer& recognizer) {
    // A long press reports further states as it goes on and ends; acting on Began alone opens the
    // menu once per press.
    if (recognizer.state() != platform::GestureState::Began || dataSource_.empty()) return;
    const auto indexPath = tableView_->indexPathForRowAtPoint(recognizer.locationInView(tableView_.get()));
    if (!indexPath || indexPath->row < 0 || static_cast<std::size_t>(indexPath->row) >= dataSource_.size()) return;
    const auto& row = dataSource_[static_cast<std::size_t>(indexPath->row)];
    // Time rows have no model and so get no menu.
    if (!row.model) return;
    auto* cell = dynamic_cast<EMChatViewCell*>(tableView_->cellForRow(*indexPath));
    if (!cell || !cell->bubbleView()) return;
    cell->becomeFirstResponder();
    longPressIndexPath_ = indexPath;
    // Cleared first so that a model without a message leaves the menu with no target. Copy and
    // delete then do nothing, instead of acting on the message of an earlier press.
    longPressMessage_.reset();
    if (row.model->message) longPressMessage_ = std::pair(row.model->message->from, row.model->message->messageId);
    showMenuViewController(*cell->bubbleView(), *indexPath, row.model->type);
}

// The index path goes unused because the row may move while the menu is open; the actions find the
// message through longPressMessage_. The menu is shared and can outlast this screen, hence the
// weak captures.
void chatViewController::showMenuViewController(platform::View& showInView, platform::IndexPath, int messageType) {
    auto& menu = platform::EditMenu::shared();
    std::weak_ptr<chatViewController> weak = self();
    platform::MenuItem copy{"复制", [weak] {
                                if (auto screen = weak.lock()) screen->copyMenuAction();
                            }};
    platform::MenuItem remove{"删除", [weak] {
                                  if (auto screen = weak.lock()) screen->deleteMenuAction();
                              }};
    // Type 1 can be copied as well as deleted, and what is copied is the model's content. Every
    // other type offers deletion only.
    if (messageType == 1) {
        menu.setMenuItems({copy, remove});
    } else {
        menu.setMenuItems({remove});
    }
    // A view's frame is expressed in its superview's coordinates, so the superview has to go with
    // it.
    menu.setTargetRect(showInView.frame(), showInView.superview());
    menu.setMenuVisible(true, true);
}

std::optional<std::size_t> chatViewController::longPressRow() const {
    if (!longPressMessage_) return std::nullopt;
    // The message pressed, wherever its row is now (rows may have come or gone since the press).
    const auto row = rowOfMessage(longPressMessage_->first, longPressMessage_->second);
    // Refusing row 0 also keeps dataSource_[row - 1] in deleteMenuAction within range.
    if (!row || *row == 0) return std::nullopt;   // a message row follows its time row
    return row;
}

void chatViewController::copyMenuAction() {
    if (const auto row = longPressRow()) {
        if (const auto& model = dataSource_[*row].model) platform::Pasteboard::general().setString(model->content);
    }
    // The target is forgotten whether or not the row was found, so a later action cannot reach a
    // message from a finished menu.
    longPressIndexPath_.reset();
    longPressMessage_.reset();
}

// The message leaves the conversation, messages_, dataSource_ and finally the table, which keeps
// the four in step. If its row is already gone, nothing is deleted and only the menu target is
// cleared.
void chatViewController::deleteMenuAction() {
    if (const auto found = longPressRow()) {
        const auto row = *found;
        // Copies, not structured bindings: the lambda below captures them.
        const std::string sender = longPressMessage_->first;
        const std::string messageId = longPressMessage_->second;
        if (conversation_) conversation_->removeMessage(sender, messageId);
        // Sender and id are compared together, because a peer's message may carry the same id as
        // one of mine.
        std::erase_if(messages_, [&](const kits::IMMessageRef& m) { return m && m->from == sender && m->messageId == messageId; });
        std::vector<std::size_t> rows{row};
        const bool timeBefore = dataSource_[row - 1].time.has_value();
        // A time row goes along when its last message does. In [time, A, time, B], deleting A at
        // row 1 finds a time row on both sides, so rows 0 and 1 go; in [time, A, B] the next row
        // is a message and only row 1 goes. The size test comes first, so the last row never reads
        // past the end.
        const bool groupEnds = row + 1 >= dataSource_.size() || dataSource_[row + 1].time.has_value();
        if (timeBefore && groupEnds) rows.insert(rows.begin(), row - 1);
        std::vector<platform::IndexPath> paths;
        // Erasing from the highest row down keeps the lower numbers valid: for {0, 1}, row 1 goes
        // first and row 0 is still where it was.
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
            dataSource_.erase(dataSource_.begin() + static_cast<std::ptrdiff_t>(*it));
        }
        // The paths carry the row numbers from before the erase, the ones the table still shows.
        // The list has already shrunk by then, so row counts asked for during the update match the
        // result.
        for (const std::size_t r : rows) paths.push_back({0, static_cast<int>(r)});
        tableView_->beginUpdates();
        tableView_->deleteRows(paths, platform::TableViewRowAnimation::Fade);
        tableView_->endUpdates();
    }
    longPressIndexPath_.reset();
    longPressMessage_.reset();
}

}  // namespace muyou
