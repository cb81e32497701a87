// The IM client's sending: a message of mine is prepared (an image written as JPEG with its
// thumbnail), stored, and queued; the queue sends one message at a time while the session is up,
// uploading its files before the message that names them, and tells the outcome.

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMClientParts.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/IMServiceLink.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/IMWire.h"
#include "platform/kits/KitJournal.h"
#include "platform/media/Image.h"

namespace platform::kits {

using namespace imdetail;

namespace {

// The longest side of a thumbnail made for a sent image, in pixels.
constexpr double kThumbnailSide = 200;

// The thumbnail of a picture: at most kThumbnailSide pixels on its longer side.
ImageRef thumbnailOf(const Image& image) {
    const Size size = image.size();
    if (size.width <= 0 || size.height <= 0) return nullptr;
    const double scale = std::min(1.0, kThumbnailSide / std::max(size.width, size.height));
    const Size small{std::max(1.0, std::round(size.width * scale)), std::max(1.0, std::round(size.height * scale))};
    ImageContext context(small, true);
    image.draw(context.context(), Rect{0, 0, small.width, small.height});
    return context.image();
}

}  // namespace

// One message of the send queue: its files go up one after the other, then the message that
// names them. A lost session stops it; it goes on from its first file not yet up once the
// session is back.
struct IMClient::SendJob : std::enable_shared_from_this<SendJob> {
    std::weak_ptr<IMClient> client;
    std::shared_ptr<IMServiceLink> link;
    IMMessageRef message;
    std::uint64_t ticket = 0;   // the run of it the client waits for
    std::optional<std::int64_t> waitingSince;   // when it began to wait through an outage (clock ms)
    // Its files are up and the message itself is on its way to the service, whose answer has not
    // come: the service may have taken it, so that answer decides.
    bool messageOnItsWay = false;

    void done(std::optional<IMError> e, std::int64_t timestamp, Duration retryAfter = Duration{0}) {
        if (auto c = client.lock()) c->sendEnded(shared_from_this(), std::move(e), timestamp, retryAfter);
    }

    void step() {
        auto owner = client.lock();
        if (!owner) return;
        auto self = shared_from_this();
        const auto ticketNow = ticket;
        messageOnItsWay = false;
        for (const auto& body : message->messageBodies) {
            auto file = std::dynamic_pointer_cast<IMFileMessageBody>(body);
            if (!file) continue;
            auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(body);
            bool thumbnail = false;
            if (!file->remotePath.empty()) {
                if (!visual || !visual->thumbnailRemotePath.empty() || visual->thumbnailLocalPath.empty()) continue;
                thumbnail = true;
            }
            const std::string path = thumbnail ? visual->thumbnailLocalPath : file->localPath;
            auto data = path.empty() ? std::nullopt : readWholeFile(path);
            if (!data) return done(error(IMErrorCode::FileNotFound, "The file to send is not there"), 0);
            link->upload(std::move(*data), [self, ticketNow, file, visual, thumbnail](IMUploadResult result) {
                if (self->ticket != ticketNow) return;
                if (result.error) return self->done(std::move(result.error), 0, result.retryAfter);
                if (thumbnail) visual->thumbnailRemotePath = result.remotePath;
                else file->remotePath = result.remotePath;
                self->step();
            });
            return;
        }
        messageOnItsWay = true;
        link->send(toWire(*message), [self, ticketNow](IMSendResult result) {
            if (self->ticket == ticketNow) self->done(std::move(result.error), result.timestamp, result.retryAfter);
        });
    }
};

IMMessageRef IMClient::asyncSendMessage(const IMMessageRef& message, Progress) {
    KitJournal::shared().record(kKit, "asyncSendMessage", {message ? message->to : std::string()});
    if (!message) return message;
    message->messageId = newMessageId();
    message->from = loginUser();
    message->conversationChatter = message->to;
    message->timestamp = nowMillis();
    message->isRead = true;
    message->isReadAcked = false;
    message->deliveryState = IMDeliveryState::Delivering;

    std::optional<IMError> problem;
    if (!hasAccount()) problem = error(IMErrorCode::NotLoggedIn, "Not logged in");
    else if (message->to.empty() || message->messageBodies.empty() || !message->firstBody())
        problem = error(IMErrorCode::InvalidMessage, "A message needs a receiver and a body");

    if (!problem && store_) {
        // An image is written as JPEG at its options' quality, with a thumbnail beside it.
        for (auto& body : message->messageBodies) {
            auto image = std::dynamic_pointer_cast<IMImageMessageBody>(body);
            if (!image || !image->chatImage.image) continue;
            const double quality = image->chatImage.imageOptions ? image->chatImage.imageOptions->compressionQuality : 0.6;
            const auto jpeg = image->chatImage.image->jpegData(quality);
            auto thumbnail = image->thumbnailImage ? image->thumbnailImage : thumbnailOf(*image->chatImage.image);
            const auto folder = store_->filesFolder();
            const auto path = folder / attachmentFileName(IMMessageBodyType::Image, false);
            const auto thumbPath = folder / attachmentFileName(IMMessageBodyType::Image, true);
            if (jpeg.empty() || !thumbnail || !writeFileAtomically(path, jpeg) ||
                !writeFileAtomically(thumbPath, thumbnail->jpegData(0.6))) {
                problem = error(IMErrorCode::InvalidMessage, "The image cannot be written");
                break;
            }
            if (image->displayName.empty()) image->displayName = image->chatImage.displayName;
            image->localPath = path.string();
            image->thumbnailLocalPath = thumbPath.string();
            image->size = image->chatImage.image->size();
            image->thumbnailSize = thumbnail->size();
            image->fileLength = static_cast<std::int64_t>(jpeg.size());
            image->attachmentDownloadStatus = IMDownloadStatus::Successed;
            image->thumbnailDownloadStatus = IMDownloadStatus::Successed;
            image->chatImage.image.reset();
        }
        for (auto& body : message->messageBodies) {
            auto file = std::dynamic_pointer_cast<IMFileMessageBody>(body);
            if (!file || file->fileLength > 0 || file->localPath.empty()) continue;
            std::error_code ec;
            const auto length = std::filesystem::file_size(file->localPath, ec);
            if (!ec) file->fileLength = static_cast<std::int64_t>(length);
        }
    }
    if (hasAccount() && !message->to.empty()) {
        conversationFor(message->to, message->messageType, true);
        if (store_ && store_->add(*message) == IMStore::Added::Failed && !problem) {
            logError("im: a sent message could not be stored");
            problem = error(IMErrorCode::StorageFailed, "The message could not be stored on this device");
        }
    }
    if (problem) {
        finishSend(message, problem, 0);
        return message;
    }
    startSend(message);
    return message;
}

IMMessageRef IMClient::asyncResendMessage(const IMMessageRef& message, Progress) {
    KitJournal::shared().record(kKit, "asyncResendMessage", {message ? message->messageId : std::string()});
    if (!message) return message;
    if (!hasAccount()) {
        finishSend(message, error(IMErrorCode::NotLoggedIn, "Not logged in"), 0);
        return message;
    }
    // Already waiting in the queue: it goes once.
    if (std::any_of(outbox_.begin(), outbox_.end(), [&](const auto& job) { return job->message == message; }))
        return message;
    // A resend is a send of now, as a new message is: it goes after what was sent before it, and
    // the service's time replaces this one when it is taken.
    message->timestamp = nowMillis();
    message->deliveryState = IMDeliveryState::Delivering;
    if (store_) store_->updateSent(*message);
    startSend(message);
    // Sending again by hand is a try of the service: a login that waits for its turn goes now.
    reconnectNow();
    return message;
}

void IMClient::endSends(bool silently) {
    sending_ = false;
    sendsFailing_ = false;
    ++sendTicket_;
    outageEnded();
    auto queued = std::move(outbox_);
    outbox_.clear();
    if (silently) return;
    for (const auto& job : queued) finishSend(job->message, error(IMErrorCode::NotLoggedIn, "Not logged in"), 0);
}

namespace {

// How long sends wait through an outage: the setting, 300 s by default.
Duration sendGiveUp() { return Duration{double(Settings::positiveNumber("IMSendGiveUpSeconds", 300))}; }

IMError gaveUp() {
    return error(IMErrorCode::ServerNotReachable, "The IM service could not be reached for too long");
}

// Whether a message has waited through the outage as long as it may.
bool waitIsOver(const std::optional<std::int64_t>& waitingSince, std::int64_t now) {
    return waitingSince && now - *waitingSince >= std::int64_t(sendGiveUp().count() * 1000);
}

}  // namespace

void IMClient::outageBegan() {
    if (outage_) return;
    outage_ = true;
    const auto now = nowMillis();
    for (const auto& job : outbox_) {
        if (!job->waitingSince) job->waitingSince = now;
    }
    scheduleGiveUp();
}

void IMClient::outageEnded() {
    outage_ = false;
    for (const auto& job : outbox_) job->waitingSince.reset();
    if (giveUp_) giveUp_->invalidate();
    giveUp_.reset();
}

void IMClient::scheduleGiveUp() {
    if (giveUp_) giveUp_->invalidate();
    giveUp_.reset();
    if (!outage_) return;
    // The soonest wait to run out, but that of the message itself on its way: its answer decides.
    std::optional<std::int64_t> soonest;
    for (std::size_t i = 0; i < outbox_.size(); ++i) {
        const auto& job = outbox_[i];
        if (!job->waitingSince || (i == 0 && sending_ && job->messageOnItsWay)) continue;
        if (!soonest || *job->waitingSince < *soonest) soonest = job->waitingSince;
    }
    if (!soonest) return;
    const double waited = double(nowMillis() - *soonest) / 1000;
    const Duration left{std::max(0.0, sendGiveUp().count() - waited)};
    giveUp_ = RunLoop::main().postAfter(left, [weakSelf = weak_from_this()] {
        if (auto self = weakSelf.lock()) self->giveUpSends();
    });
}

void IMClient::giveUpSends() {
    if (!outage_) return;
    const auto now = nowMillis();
    for (auto it = outbox_.begin(); it != outbox_.end();) {
        auto job = *it;
        const bool first = it == outbox_.begin();
        // The message itself on its way may yet be taken: its answer decides (within the
        // exchange's time-out), so that the two sides never tell it differently; it fails when it
        // fails on its way (sendEnded). Every other message whose wait is over fails, those
        // behind it too.
        if (!waitIsOver(job->waitingSince, now) || (first && sending_ && job->messageOnItsWay)) {
            ++it;
            continue;
        }
        logWarning("im: the IM service could not be reached for too long; a waiting message failed");
        it = outbox_.erase(it);
        // A file on its way is let go: no message names it yet.
        if (first && sending_) {
            sending_ = false;
            ++sendTicket_;
        }
        job->link.reset();
        finishSend(job->message, gaveUp(), 0);
    }
    if (outbox_.empty()) sendsFailing_ = false;
    scheduleGiveUp();
    pumpSends();
}

void IMClient::startSend(const IMMessageRef& message) {
    auto job = std::make_shared<SendJob>();
    job->client = weak_from_this();
    job->message = message;
    // Sent during an outage: it waits the setting's time from now.
    if (outage_) job->waitingSince = nowMillis();
    outbox_.push_back(std::move(job));
    // Its wait runs out last; a timer set for an earlier one comes first.
    if (outage_ && (!giveUp_ || !giveUp_->isValid())) scheduleGiveUp();
    hurryReconnect();
    pumpSends();
}

void IMClient::pumpSends() {
    if (sending_ || outbox_.empty() || !isLoggedIn() || !link_) return;
    sending_ = true;
    auto job = outbox_.front();
    job->link = link_;
    job->ticket = ++sendTicket_;
    job->step();
}

void IMClient::sendCut() {
    if (!sending_) return;
    sending_ = false;
    ++sendTicket_;
    if (outbox_.empty() || !outbox_.front()->messageOnItsWay) return;
    // The message itself was on its way: its answer will not come, and it goes again on the next
    // session, as a message sent now. Through an outage it waits the setting's time from now,
    // and fails then unless it went and was answered.
    auto& job = outbox_.front();
    job->messageOnItsWay = false;
    if (outage_) job->waitingSince = nowMillis();
    scheduleGiveUp();
}

void IMClient::sendEnded(const std::shared_ptr<SendJob>& job, std::optional<IMError> failure, std::int64_t timestamp,
                         Duration retryAfter) {
    if (outbox_.empty() || outbox_.front() != job || job->ticket != sendTicket_) return;
    job->messageOnItsWay = false;   // answered
    if (isSessionLost(failure) || isTransportFailure(failure)) {
        // The service no longer knows the session, or did not answer: the message waits at the
        // head of the queue while the client logs in again, and goes again from there.
        logWarning("im: a message did not reach the IM service ({}); it waits for the session", failure->description);
        sendTicket_++;
        sending_ = false;
        sendsFailing_ = true;
        outageBegan();
        // A service that asked for a wait gets it before the next login.
        noteRetryAfter(retryAfter);
        const auto* link = job->link.get();
        job->link.reset();
        sessionLost(link);
        // It was on its way when its wait ran out: it fails now, with the others whose wait is
        // over too.
        if (waitIsOver(job->waitingSince, nowMillis())) return giveUpSends();
        // No longer on its way, its wait counts again.
        scheduleGiveUp();
        // The session was lost and is back already (the poll noticed first): on with it.
        pumpSends();
        return;
    }
    outbox_.pop_front();
    sending_ = false;
    job->link.reset();
    // The service answered: an outage is over, and so is the back-off of a failing send.
    outageEnded();
    if (sendsFailing_) {
        sendsFailing_ = false;
        backoff_->reset();
    }
    finishSend(job->message, std::move(failure), timestamp);
    pumpSends();
}

void IMClient::finishSend(const IMMessageRef& message, std::optional<IMError> failure, std::int64_t timestamp) {
    message->deliveryState = failure ? IMDeliveryState::Failed : IMDeliveryState::Delivered;
    // The service's time for the message, so both sides order it alike.
    if (!failure && timestamp > 0) message->timestamp = timestamp;
    if (store_) store_->updateSent(*message);
    // An error the service reported after taking the message comes first, by its id.
    if (failure && (failure->code == IMErrorCode::MessageContentRefused || failure->code == IMErrorCode::SenderRefused)) {
        notifyDelegates([id = message->messageId, chatter = message->conversationChatter, e = *failure](IMClientDelegate& d) {
            d.didReceiveMessageId(id, chatter, e);
        });
    }
    notifyDelegates([message, failure](IMClientDelegate& d) { d.didSendMessage(message, failure); });
}

std::int64_t IMClient::sendsResumedSince() { return nowMillis() - std::int64_t(sendGiveUp().count() * 1000); }

void IMClient::resumeSends() {
    if (!store_) return;
    // What an earlier run left on its way (the store failed what is older than the give-up):
    // it goes again in its order, with its own id, having waited since it was sent.
    const auto left = store_->delivering();
    for (const auto& message : left) {
        auto job = std::make_shared<SendJob>();
        job->client = weak_from_this();
        job->message = message;
        job->waitingSince = message->timestamp;
        outbox_.push_back(std::move(job));
    }
    if (left.empty()) return;
    logf("im: {} message(s) left on their way by an earlier run go again", left.size());
    if (outage_) scheduleGiveUp();
    pumpSends();
}

}  // namespace platform::kits
