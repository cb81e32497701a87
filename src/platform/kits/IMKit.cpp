#include "platform/kits/IMKit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "platform/core/Digest.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMBlockRules.h"
#include "platform/kits/IMRemote.h"
#include "platform/kits/IMServiceLink.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/IMWire.h"
#include "platform/kits/KitJournal.h"
#include "platform/media/Image.h"

namespace platform::kits {

namespace {

constexpr const char* kKit = "im";
// The longest side of a thumbnail made for a sent image, in pixels.
constexpr double kThumbnailSide = 200;

const char* flag(bool on) { return on ? "true" : "false"; }

std::int64_t nowMillis() { return RunLoop::main().clock().nowMillis(); }

// A message id nobody else makes: 128 random bits in hexadecimal.
std::string newMessageId() {
    static std::mt19937_64 random{std::random_device{}()};
    return fmt::format("{:016x}{:016x}", random(), random());
}

bool writeFileAtomically(const std::filesystem::path& path, const std::vector<std::uint8_t>& data) {
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    const auto partial = path.string() + ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) return false;
    }
    std::filesystem::rename(partial, path, ec);
    return !ec;
}

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The name of a message's file in the account's folder: made here from the message id (a
// digest, so nothing of the id's text reaches the file system) and the kind of file.
std::string attachmentFileName(const std::string& messageId, IMMessageBodyType type, bool thumbnail) {
    const char* extension = ".dat";
    if (thumbnail || type == IMMessageBodyType::Image) extension = ".jpg";
    else if (type == IMMessageBodyType::Voice) extension = ".amr";
    else if (type == IMMessageBodyType::Video) extension = ".mp4";
    return md5Hex(messageId) + (thumbnail ? "-thumb" : "") + extension;
}

IMError error(IMErrorCode code, std::string description) { return IMError{code, std::move(description)}; }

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

// --- The client's ear on its link ---

class IMClientEvents : public IMLinkEvents {
public:
    explicit IMClientEvents(std::weak_ptr<IMClient> client) : client_(std::move(client)) {}
    void linkReceived(std::vector<std::string> wires) override {
        auto client = client_.lock();
        if (!client) return;
        IMMessages messages;
        for (const auto& wire : wires) {
            if (auto message = fromWire(wire)) messages.push_back(std::move(message));
            else logWarning("im: a message from the service that cannot be read was dropped");
        }
        client->received(std::move(messages), false);
    }
    void linkReceipt(const IMReceipt& receipt) override {
        if (auto client = client_.lock()) client->receiptArrived(receipt);
    }
    void linkKicked() override {
        if (auto client = client_.lock()) client->kicked();
    }

private:
    std::weak_ptr<IMClient> client_;
};

// --- The link to the in-process service ---

class InProcessLink : public IMServiceLink {
public:
    InProcessLink(std::shared_ptr<IMService> service, IMClient* client)
        : service_(std::move(service)), client_(client), alive_(std::make_shared<bool>(true)) {}
    ~InProcessLink() override { *alive_ = false; }

    void login(const std::string& username, const std::string& password, const std::string& deviceToken,
               std::function<void(IMLoginResult)> done) override {
        later([this, username, password, deviceToken, done = std::move(done)] {
            IMLoginResult result;
            result.error = service_->checkLogin(username, password);
            if (!result.error) {
                service_->detach(client_);
                service_->attach(username, client_);
                auto& account = service_->accounts_[username];
                if (!deviceToken.empty()) account.deviceToken = deviceToken;
                result.offline = std::move(account.offline);
                account.offline.clear();
            }
            done(std::move(result));
        });
    }
    void logoff(bool unbindDeviceToken) override {
        for (const auto& [username, client] : service_->logins_) {
            if (client != client_) continue;
            if (unbindDeviceToken) service_->accounts_[username].deviceToken.reset();
            break;
        }
        service_->detach(client_);
    }
    void bindDeviceToken(const std::string& deviceToken) override {
        for (const auto& [username, client] : service_->logins_) {
            if (client == client_ && !deviceToken.empty()) service_->accounts_[username].deviceToken = deviceToken;
        }
    }
    void upload(std::vector<std::uint8_t> data, std::function<void(IMUploadResult)> done) override {
        later([this, data = std::move(data), done = std::move(done)]() mutable {
            if (!service_->reachable_) return done({{}, error(IMErrorCode::ServerNotReachable, "The IM service is not reachable")});
            done({service_->upload(std::move(data)), std::nullopt});
        });
    }
    void download(const std::string& remotePath, std::function<void(IMFetchResult)> done) override {
        later([this, remotePath, done = std::move(done)] {
            if (!service_->reachable_) return done({std::nullopt, error(IMErrorCode::ServerNotReachable, "The IM service is not reachable")});
            const auto* data = service_->file(remotePath);
            if (!data) return done({std::nullopt, error(IMErrorCode::FileNotFound, "No such file on the IM service")});
            done({*data, std::nullopt});
        });
    }
    void send(const std::string& wire, std::function<void(IMSendResult)> done) override {
        const auto alive = alive_;
        service_->send(client_, wire, [alive, done = std::move(done)](std::optional<IMError> e, std::int64_t timestamp) {
            if (*alive) done({std::move(e), timestamp});
        });
    }
    void sendReceipt(const IMReceipt& receipt) override { service_->sendReceipt(client_, receipt); }
    // The service in this process answers at once.
    std::optional<IMError> block(const std::string& imId, bool bothWays, Duration) override {
        return service_->block(client_, imId, bothWays);
    }
    std::optional<IMError> unblock(const std::string& imId, Duration) override { return service_->unblock(client_, imId); }
    void cancelAll() override {
        *alive_ = false;
        alive_ = std::make_shared<bool>(true);
    }

private:
    // Runs `task` on a later turn of the main loop, unless the link is gone or cancelled by then.
    void later(std::function<void()> task) {
        RunLoop::main().post([alive = alive_, task = std::move(task)] {
            if (*alive) task();
        });
    }

    std::shared_ptr<IMService> service_;
    IMClient* client_;
    std::shared_ptr<bool> alive_;
};

// --- IMConversation ---

IMConversation::IMConversation(std::string chatter, IMConversationType type, std::shared_ptr<IMStore> store,
                               std::weak_ptr<IMClient> client)
    : chatter_(std::move(chatter)), type_(type), store_(std::move(store)), client_(std::move(client)) {}

IMMessages IMConversation::loadNumbersOfMessages(int count, std::int64_t before) const {
    if (!store_ || count <= 0) return {};
    return store_->page(chatter_, before, count);
}

IMMessages IMConversation::loadAllMessages() const { return store_ ? store_->all(chatter_) : IMMessages{}; }

IMMessageRef IMConversation::latestMessage() const { return store_ ? store_->latest(chatter_) : nullptr; }

IMMessageRef IMConversation::loadMessageWithId(const std::string& messageId) const {
    if (!store_) return nullptr;
    auto message = store_->message(messageId);
    return message && message->conversationChatter == chatter_ ? message : nullptr;
}

bool IMConversation::markMessageWithId(const std::string& messageId, bool asRead) {
    if (!store_) return false;
    auto client = client_.lock();
    const std::string me = client ? client->loginInfo().value_or(IMLoginInfo{}).username : std::string();
    const int changed = store_->setRead(messageId, asRead, me);
    if (changed == 0) return false;
    unread_ += asRead ? -changed : changed;
    if (unread_ < 0) unread_ = 0;
    unreadChanged();
    return true;
}

void IMConversation::markAllMessagesAsRead(bool asRead) {
    if (setAllRead(asRead)) unreadChanged();
}

bool IMConversation::setAllRead(bool asRead) {
    auto client = client_.lock();
    const std::string me = client ? client->loginInfo().value_or(IMLoginInfo{}).username : std::string();
    const int changed = store_ ? store_->setAllRead(chatter_, asRead, me) : 0;
    if (changed == 0) return false;
    if (asRead) unread_ = 0;
    else unread_ = store_ ? store_->unreadCount(chatter_, me) : 0;
    return true;
}

bool IMConversation::removeMessageWithId(const std::string& messageId) {
    if (!store_) return false;
    auto message = loadMessageWithId(messageId);
    if (!message || !store_->remove(messageId)) return false;
    auto client = client_.lock();
    const std::string me = client ? client->loginInfo().value_or(IMLoginInfo{}).username : std::string();
    if (!message->isRead && message->from != me) {
        if (unread_ > 0) --unread_;
        unreadChanged();
    }
    return true;
}

void IMConversation::removeAllMessages() {
    if (!store_) return;
    store_->removeAll(chatter_);
    if (unread_ != 0) {
        unread_ = 0;
        unreadChanged();
    }
}

void IMConversation::unreadChanged() {
    // May run on a worker: the delegates hear of it on the main loop.
    RunLoop::main().postFromAnyThread([client = client_] {
        if (auto c = client.lock()) c->announceUnread();
    });
}

// --- IMClient ---

IMClient& IMClient::shared() {
    // The kits live for the process and are never destroyed, so screens released at exit can
    // still leave the client's delegates.
    static const auto* client = new std::shared_ptr<IMClient>(make(IMService::shared()));
    return **client;
}

std::shared_ptr<IMClient> IMClient::make(std::shared_ptr<IMService> service) {
    return std::make_shared<IMClient>(std::move(service));
}

std::shared_ptr<IMClient> IMClient::makeRemote(std::string baseUrl) {
    auto client = std::make_shared<IMClient>(nullptr);
    client->remoteUrl_ = std::move(baseUrl);
    return client;
}

IMClient::IMClient(std::shared_ptr<IMService> service) : service_(std::move(service)) {}

IMClient::~IMClient() {
    if (link_) link_->cancelAll();
    if (service_) service_->detach(this);
}

std::optional<IMError> IMClient::registerSDK(const std::string& appKey, const std::string& apnsCertName) {
    KitJournal::shared().record(kKit, "registerSDK", {appKey, apnsCertName});
    if (appKey.empty()) return IMError{IMErrorCode::InvalidAppKey, "The app key is empty"};
    appKey_ = appKey;
    apnsCertName_ = apnsCertName;
    return std::nullopt;
}

void IMClient::didFinishLaunching(const Json& launchOptions) {
    KitJournal::shared().record(kKit, "didFinishLaunching", {launchOptions.dump()});
}

void IMClient::willResignActive() { KitJournal::shared().record(kKit, "willResignActive"); }
void IMClient::didEnterBackground() { KitJournal::shared().record(kKit, "didEnterBackground"); }
void IMClient::willEnterForeground() { KitJournal::shared().record(kKit, "willEnterForeground"); }
void IMClient::willTerminate() { KitJournal::shared().record(kKit, "willTerminate"); }

void IMClient::bindDeviceToken(const std::string& deviceToken) {
    KitJournal::shared().record(kKit, "bindDeviceToken", {deviceToken});
    deviceToken_ = deviceToken;
    if (isLoggedIn() && link_ && !deviceToken_.empty()) link_->bindDeviceToken(deviceToken_);
}

std::shared_ptr<IMServiceLink> IMClient::makeLink() {
    std::string url = remoteUrl_;
    // The app's client speaks to the stand-in when the settings name its IM service.
    if (url.empty() && this == &shared()) url = Settings::string("IMServiceURL");
    if (!url.empty()) return makeRemoteLink(url, std::make_shared<IMClientEvents>(weak_from_this()));
    return std::make_shared<InProcessLink>(service_ ? service_ : IMService::shared(), this);
}

void IMClient::asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) {
    KitJournal::shared().record(kKit, "asyncLogin", {username, kMasked});
    std::weak_ptr<IMClient> weakSelf = weak_from_this();
    std::uint64_t generation = loginGeneration_;
    auto link = makeLink();
    // The client keeps the link while its login runs; the answer holds it only weakly, since the
    // link owns the request that holds the answer.
    loggingIn_ = link;
    std::weak_ptr<IMServiceLink> weakLink = link;
    link->login(username, password, deviceToken_,
                [weakSelf, generation, weakLink, username, completion = std::move(completion)](IMLoginResult result) {
        auto self = weakSelf.lock();
        auto link = weakLink.lock();
        if (!link) return;
        if (self && self->loggingIn_ == link) self->loggingIn_.reset();
        if (!self || self->loginGeneration_ != generation) {
            link->cancelAll();
            return;
        }
        IMLoginInfo info{username};
        if (result.error) {
            link->cancelAll();
            if (completion) completion(info, result.error);
            return;
        }
        if (self->link_ && self->link_ != link) {
            // The earlier login ends: the stand-in hears of it (in process the new login has
            // replaced it already), and nothing of it runs any more.
            if (!dynamic_cast<InProcessLink*>(self->link_.get())) self->link_->logoff(false);
            self->link_->cancelAll();
        }
        self->link_ = link;
        if (self->loginUser_ != username || !self->store_) {
            {
                std::lock_guard lock(self->loginMutex_);
                self->loginUser_ = username;
            }
            self->openStore(username);
        }
        IMMessages offline;
        for (const auto& wire : result.offline) {
            if (auto message = fromWire(wire)) {
                message->isOfflineMessage = true;
                offline.push_back(std::move(message));
            }
        }
        if (!offline.empty()) self->received(std::move(offline), true);
        if (completion) completion(info, std::nullopt);
        self->notifyDelegates([](IMClientDelegate& d) { d.didFinishedReceiveOfflineMessages(); });
    });
}

void IMClient::setIsAutoLoginEnabled(bool enabled) {
    KitJournal::shared().record(kKit, "setIsAutoLoginEnabled", {flag(enabled)});
    autoLogin_ = enabled;
}

std::optional<IMError> IMClient::logoff(bool unbindDeviceToken) {
    KitJournal::shared().record(kKit, "logoff", {flag(unbindDeviceToken)});
    if (!isLoggedIn()) return IMError{IMErrorCode::NotLoggedIn, "Not logged in"};
    if (link_) {
        link_->logoff(unbindDeviceToken);
        link_->cancelAll();
        link_.reset();
    }
    if (service_) service_->detach(this);
    {
        std::lock_guard lock(loginMutex_);
        loginUser_.clear();
    }
    closeStore();
    return std::nullopt;
}

std::optional<IMLoginInfo> IMClient::loginInfo() const {
    std::lock_guard lock(loginMutex_);
    if (loginUser_.empty()) return std::nullopt;
    return IMLoginInfo{loginUser_};
}

void IMClient::openStore(const std::string& username) {
    closeStore();
    store_ = IMStore::open(IMStore::folderFor(username));
    if (!store_) logError("im: the message store of an account cannot be opened");
    loadAllConversationsFromDatabase();
}

void IMClient::closeStore() {
    conversations_.clear();
    conversationOrder_.clear();
    store_.reset();
}

void IMClient::loadAllConversationsFromDatabase() {
    conversations_.clear();
    conversationOrder_.clear();
    if (!store_) return;
    const std::string me = loginUser();
    for (const auto& stored : store_->conversations()) {
        auto conversation = std::make_shared<IMConversation>(stored.chatter, stored.type, store_, weak_from_this());
        conversation->unread_ = store_->unreadCount(stored.chatter, me);
        conversations_[stored.chatter] = conversation;
        conversationOrder_.push_back(conversation);
    }
}

IMConversations IMClient::conversations() const {
    if (!isLoggedIn()) return {};
    return conversationOrder_;
}

int IMClient::totalUnreadCount() const {
    int total = 0;
    for (const auto& c : conversations()) total += c->unreadMessagesCount();
    return total;
}

std::shared_ptr<IMConversation> IMClient::conversationForChatter(const std::string& chatter, IMConversationType type) {
    if (!isLoggedIn() || chatter.empty()) return nullptr;
    return conversationFor(chatter, type, false);
}

std::shared_ptr<IMConversation> IMClient::conversationFor(const std::string& chatter, IMConversationType type,
                                                          bool announce) {
    if (auto it = conversations_.find(chatter); it != conversations_.end()) return it->second;
    auto conversation = std::make_shared<IMConversation>(chatter, type, store_, weak_from_this());
    if (store_) store_->saveConversation(chatter, type);
    conversations_[chatter] = conversation;
    conversationOrder_.push_back(conversation);
    if (announce) {
        auto list = conversationOrder_;
        notifyDelegates([list](IMClientDelegate& d) { d.didUpdateConversationList(list); });
    }
    return conversation;
}

bool IMClient::removeConversationByChatter(const std::string& chatter, bool deleteMessages) {
    KitJournal::shared().record(kKit, "removeConversationByChatter", {chatter, flag(deleteMessages)});
    auto it = conversations_.find(chatter);
    if (it == conversations_.end()) return false;
    const bool hadUnread = it->second->unreadMessagesCount() > 0;
    if (store_) store_->removeConversation(chatter, deleteMessages);
    std::erase(conversationOrder_, it->second);
    conversations_.erase(it);
    auto list = conversationOrder_;
    notifyDelegates([list](IMClientDelegate& d) { d.didUpdateConversationList(list); });
    if (hadUnread) announceUnread();
    return true;
}

void IMClient::removeConversationsByChatters(const std::vector<std::string>& chatters, bool deleteMessages) {
    for (const auto& chatter : chatters) {
        auto it = conversations_.find(chatter);
        if (it == conversations_.end()) continue;
        if (store_) store_->removeConversation(chatter, deleteMessages);
        std::erase(conversationOrder_, it->second);
        conversations_.erase(it);
    }
}

std::shared_ptr<IMStore> IMClient::store() const { return store_; }

namespace {

// How long a block-list call waits for the service: the setting, 5 s when it is unset or not a
// positive number.
Duration blockTimeout() {
    const auto text = Settings::string("IMBlockTimeoutSeconds");
    double seconds = 0;
    try {
        std::size_t used = 0;
        seconds = text.empty() ? 0 : std::stod(text, &used);
        if (used != text.size()) seconds = 0;
    } catch (const std::exception&) {
        seconds = 0;
    }
    return Duration{std::isfinite(seconds) && seconds > 0 ? seconds : 5.0};
}

}  // namespace

std::optional<IMError> IMClient::blockUser(const std::string& imId, bool bothWays) {
    KitJournal::shared().record(kKit, "blockUser", {imId, flag(bothWays)});
    if (!isLoggedIn() || !link_) return error(IMErrorCode::NotLoggedIn, "Not logged in");
    return link_->block(imId, bothWays, blockTimeout());
}

std::optional<IMError> IMClient::unblockUser(const std::string& imId) {
    KitJournal::shared().record(kKit, "unblockUser", {imId});
    if (!isLoggedIn() || !link_) return error(IMErrorCode::NotLoggedIn, "Not logged in");
    if (imId.empty()) return error(IMErrorCode::InvalidUsername, "No IM id to unblock");
    return link_->unblock(imId, blockTimeout());
}

// --- Sending ---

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
    if (!isLoggedIn()) problem = error(IMErrorCode::NotLoggedIn, "Not logged in");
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
            const auto path = folder / attachmentFileName(message->messageId, IMMessageBodyType::Image, false);
            const auto thumbPath = folder / attachmentFileName(message->messageId, IMMessageBodyType::Image, true);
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
    if (isLoggedIn() && !message->to.empty()) {
        conversationFor(message->to, message->messageType, true);
        if (store_ && !store_->insert(*message)) logWarning("im: a sent message could not be stored");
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
    if (!isLoggedIn()) {
        finishSend(message, error(IMErrorCode::NotLoggedIn, "Not logged in"), 0);
        return message;
    }
    message->deliveryState = IMDeliveryState::Delivering;
    if (store_) store_->update(*message);
    startSend(message);
    return message;
}

// One message on its way: its files go up one after the other, then the message that names
// them. Held only by the exchange in flight, so nothing of it stays once the send has ended.
struct IMClient::SendJob : std::enable_shared_from_this<SendJob> {
    struct Upload {
        std::shared_ptr<IMFileMessageBody> body;
        bool thumbnail = false;
    };
    std::weak_ptr<IMClient> client;
    std::shared_ptr<IMServiceLink> link;
    IMMessageRef message;
    std::vector<Upload> uploads;

    void step() {
        auto owner = client.lock();
        if (!owner) return;
        auto self = shared_from_this();
        if (uploads.empty()) {
            link->send(toWire(*message), [self](IMSendResult result) {
                if (auto c = self->client.lock()) c->finishSend(self->message, std::move(result.error), result.timestamp);
            });
            return;
        }
        const Upload upload = uploads.front();
        uploads.erase(uploads.begin());
        auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(upload.body);
        const std::string path = upload.thumbnail && visual ? visual->thumbnailLocalPath : upload.body->localPath;
        auto data = path.empty() ? std::nullopt : readWholeFile(path);
        if (!data) {
            owner->finishSend(message, error(IMErrorCode::FileNotFound, "The file to send is not there"), 0);
            return;
        }
        link->upload(std::move(*data), [self, upload, visual](IMUploadResult result) {
            auto c = self->client.lock();
            if (!c) return;
            if (result.error) return c->finishSend(self->message, std::move(result.error), 0);
            if (upload.thumbnail && visual) visual->thumbnailRemotePath = result.remotePath;
            else upload.body->remotePath = result.remotePath;
            self->step();
        });
    }
};

void IMClient::startSend(const IMMessageRef& message) {
    auto job = std::make_shared<SendJob>();
    job->client = weak_from_this();
    job->link = link_;
    job->message = message;
    for (const auto& body : message->messageBodies) {
        auto file = std::dynamic_pointer_cast<IMFileMessageBody>(body);
        if (!file) continue;
        if (file->remotePath.empty()) job->uploads.push_back({file, false});
        auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(body);
        if (visual && visual->thumbnailRemotePath.empty() && !visual->thumbnailLocalPath.empty())
            job->uploads.push_back({file, true});
    }
    job->step();
}

void IMClient::finishSend(const IMMessageRef& message, std::optional<IMError> failure, std::int64_t) {
    message->deliveryState = failure ? IMDeliveryState::Failed : IMDeliveryState::Delivered;
    if (store_ && store_->message(message->messageId)) store_->update(*message);
    // An error the service reported after taking the message comes first, by its id.
    if (failure && (failure->code == IMErrorCode::MessageContentRefused || failure->code == IMErrorCode::SenderRefused)) {
        notifyDelegates([id = message->messageId, chatter = message->conversationChatter, e = *failure](IMClientDelegate& d) {
            d.didReceiveMessageId(id, chatter, e);
        });
    }
    notifyDelegates([message, failure](IMClientDelegate& d) { d.didSendMessage(message, failure); });
}

void IMClient::sendReadAckForMessage(const IMMessageRef& message) {
    if (!message || message->isReadAcked || message->from == loginInfo().value_or(IMLoginInfo{}).username) return;
    message->isReadAcked = true;
    RunLoop::main().postFromAnyThread([weakSelf = weak_from_this(), message] {
        auto self = weakSelf.lock();
        if (!self || !self->isLoggedIn()) return;
        KitJournal::shared().record(kKit, "sendReadAckForMessage", {message->messageId});
        if (self->store_) self->store_->setReadAcked(message->messageId);
        if (self->link_) self->link_->sendReceipt(IMReceipt{message->messageId, self->loginUser_, message->from, nowMillis()});
    });
}

bool IMClient::updateMessageExtToDB(const IMMessage& message) {
    std::shared_ptr<IMStore> store;
    {
        std::lock_guard lock(loginMutex_);
        store = store_;
    }
    return store && store->updateExt(message);
}

// --- Fetching ---

void IMClient::asyncFetchMessage(const IMMessageRef& message, Progress) {
    KitJournal::shared().record(kKit, "asyncFetchMessage", {message ? message->messageId : std::string()});
    fetchFile(message, false, nullptr);
}

void IMClient::asyncFetchMessage(const IMMessageRef& message, Progress, FetchCompletion completion) {
    KitJournal::shared().record(kKit, "asyncFetchMessage", {message ? message->messageId : std::string()});
    fetchFile(message, false, std::move(completion));
}

void IMClient::asyncFetchMessageThumbnail(const IMMessageRef& message, Progress, FetchCompletion completion) {
    KitJournal::shared().record(kKit, "asyncFetchMessageThumbnail", {message ? message->messageId : std::string()});
    fetchFile(message, true, std::move(completion));
}

void IMClient::fetchFile(const IMMessageRef& message, bool thumbnail, FetchCompletion completion) {
    auto file = message ? std::dynamic_pointer_cast<IMFileMessageBody>(message->firstBody()) : nullptr;
    auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(file);
    auto finish = [weakSelf = weak_from_this(), message, completion, thumbnail, file, visual](std::optional<IMError> e) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (file) {
            auto& status = thumbnail ? visual->thumbnailDownloadStatus : file->attachmentDownloadStatus;
            status = e ? IMDownloadStatus::Failed : IMDownloadStatus::Successed;
            if (self->store_ && self->store_->message(message->messageId)) self->store_->update(*message);
        }
        if (completion) completion(message, e);
        self->notifyDelegates([message, e](IMClientDelegate& d) { d.didMessageAttachmentsStatusChanged(message, e); });
    };
    if (!file || (thumbnail && !visual)) {
        RunLoop::main().post([finish] { finish(error(IMErrorCode::FileNotFound, "The message has no file")); });
        return;
    }
    const std::string remote = thumbnail ? visual->thumbnailRemotePath : file->remotePath;
    if (!isLoggedIn() || !link_ || !store_) {
        RunLoop::main().post([finish] { finish(error(IMErrorCode::NotLoggedIn, "Not logged in")); });
        return;
    }
    if (remote.empty()) {
        RunLoop::main().post([finish] { finish(error(IMErrorCode::FileNotFound, "The file is not on the IM service")); });
        return;
    }
    (thumbnail ? visual->thumbnailDownloadStatus : file->attachmentDownloadStatus) = IMDownloadStatus::Downloading;
    const auto type = message->firstBody()->messageBodyType();
    const auto path = store_->filesFolder() / attachmentFileName(message->messageId, type, thumbnail);
    link_->download(remote, [finish, path, thumbnail, file, visual](IMFetchResult result) {
        if (result.error) return finish(result.error);
        if (!result.data || !writeFileAtomically(path, *result.data))
            return finish(error(IMErrorCode::FileNotFound, "The fetched file cannot be kept"));
        if (thumbnail) {
            visual->thumbnailLocalPath = path.string();
        } else {
            file->localPath = path.string();
            file->fileLength = static_cast<std::int64_t>(result.data->size());
            if (auto voice = std::dynamic_pointer_cast<IMVoiceMessageBody>(file); voice && voice->chatVoice)
                voice->chatVoice->localPath = path.string();
        }
        finish(std::nullopt);
    });
}

// --- What the service brings ---

void IMClient::received(IMMessages messages, bool offline) {
    if (!isLoggedIn()) return;
    const auto listBefore = conversationOrder_.size();
    IMMessages stored, commands;
    bool unreadGrew = false;
    auto keep = [&] {
        for (auto& message : messages) {
            // One-to-one: the peer is the sender; in a group, the group (the receiver).
            message->conversationChatter =
                message->messageType == IMConversationType::Chat ? message->from : message->to;
            message->isOfflineMessage = offline;
            message->deliveryState = IMDeliveryState::Delivered;
            if (message->bodyType() == IMMessageBodyType::Command) {
                commands.push_back(message);
                continue;
            }
            auto conversation = conversationFor(message->conversationChatter, message->messageType, false);
            if (store_ && !store_->insert(*message)) continue;   // known already: a repeat
            ++conversation->unread_;
            unreadGrew = true;
            stored.push_back(message);
        }
        return true;
    };
    if (store_) store_->inTransaction(keep);
    else keep();

    // Thumbnails and voice files come at once; a picture comes when it is opened.
    for (const auto& message : stored) {
        const auto type = message->bodyType();
        if (type == IMMessageBodyType::Image || type == IMMessageBodyType::Video) fetchFile(message, true, nullptr);
        else if (type == IMMessageBodyType::Voice) fetchFile(message, false, nullptr);
    }

    if (offline) {
        if (!stored.empty()) notifyDelegates([stored](IMClientDelegate& d) { d.didReceiveOfflineMessages(stored); });
        if (!commands.empty()) {
            notifyDelegates([commands](IMClientDelegate& d) { d.didReceiveOfflineCmdMessages(commands); });
            notifyDelegates([](IMClientDelegate& d) { d.didFinishedReceiveOfflineCmdMessages(); });
        }
        return;
    }
    for (const auto& message : stored) {
        auto it = conversations_.find(message->conversationChatter);
        if (it != conversations_.end() && !it->second->isReceivingMessages()) continue;
        notifyDelegates([message](IMClientDelegate& d) { d.didReceiveMessage(message); });
    }
    for (const auto& command : commands)
        notifyDelegates([command](IMClientDelegate& d) { d.didReceiveCmdMessage(command); });
    if (conversationOrder_.size() != listBefore) {
        auto list = conversationOrder_;
        notifyDelegates([list](IMClientDelegate& d) { d.didUpdateConversationList(list); });
    }
    if (unreadGrew) announceUnread();
}

void IMClient::receiptArrived(const IMReceipt& receipt) {
    if (!isLoggedIn()) return;
    if (store_) store_->setReadAcked(receipt.chatId);
    notifyDelegates([receipt](IMClientDelegate& d) { d.didReceiveHasReadResponse(receipt); });
}

void IMClient::announceUnread() {
    notifyDelegates([](IMClientDelegate& d) { d.didUnreadMessagesCountChanged(); });
}

// --- Delegates ---

void IMClient::addDelegate(std::weak_ptr<IMClientDelegate> delegate, RunLoop* queue) {
    KitJournal::shared().record(kKit, "addDelegate");
    std::erase_if(delegates_, [](const DelegateEntry& e) { return e.delegate.expired(); });
    auto strong = delegate.lock();
    if (!strong) return;
    if (isDelegate(strong.get())) return;
    delegates_.push_back({std::move(delegate), strong.get(), queue});
}

void IMClient::removeDelegate(const IMClientDelegate* delegate) {
    KitJournal::shared().record(kKit, "removeDelegate");
    std::erase_if(delegates_, [&](const DelegateEntry& e) { return e.delegate.expired() || e.identity == delegate; });
}

bool IMClient::isDelegate(const IMClientDelegate* delegate) const {
    return std::any_of(delegates_.begin(), delegates_.end(), [&](const DelegateEntry& e) {
        return e.identity == delegate && !e.delegate.expired();
    });
}

void IMClient::notifyDelegates(std::function<void(IMClientDelegate&)> method) {
    std::weak_ptr<IMClient> weakSelf = weak_from_this();
    for (const auto& entry : delegates_) {
        RunLoop& queue = entry.queue ? *entry.queue : RunLoop::main();
        queue.post([weakSelf, delegate = entry.delegate, method] {
            auto self = weakSelf.lock();
            auto d = delegate.lock();
            // Only a delegate still added when its turn comes hears the news.
            if (self && d && self->isDelegate(d.get())) method(*d);
        });
    }
}

void IMClient::kicked() {
    if (loggingIn_) {
        // This device's own new login ends its earlier session on the service: the new login
        // takes over when it is answered; nobody else logged in.
        logf("im: the earlier session ended for this device's new login");
        return;
    }
    if (link_) {
        link_->cancelAll();
        link_.reset();
    }
    {
        std::lock_guard lock(loginMutex_);
        loginUser_.clear();
    }
    closeStore();
    notifyDelegates([](IMClientDelegate& d) { d.didLoginFromOtherDevice(); });
}

void IMClient::reset() {
    loggingIn_.reset();
    if (link_) {
        link_->cancelAll();
        link_.reset();
    }
    if (service_) service_->detach(this);
    appKey_.clear();
    apnsCertName_.clear();
    deviceToken_.clear();
    {
        std::lock_guard lock(loginMutex_);
        loginUser_.clear();
    }
    closeStore();
    autoLogin_ = false;
    ++loginGeneration_;
    delegates_.clear();
}

// --- IMService ---

const std::shared_ptr<IMService>& IMService::shared() {
    // Lives for the process and is never destroyed (see IMClient::shared).
    static const auto* service = new std::shared_ptr<IMService>(make());
    return *service;
}

bool IMService::registerAccount(const std::string& username, const std::string& password) {
    if (username.empty()) return false;
    accounts_[username].password = password;
    return true;
}

bool IMService::hasAccount(const std::string& username) const { return accounts_.contains(username); }

std::optional<std::string> IMService::boundDeviceToken(const std::string& username) const {
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return std::nullopt;
    return it->second.deviceToken;
}

bool IMService::isLoggedIn(const std::string& username) const { return logins_.contains(username); }

IMConversations IMService::conversationsOf(const std::string& username) const {
    IMClient* client = clientOf(username);
    return client ? client->conversations() : IMConversations{};
}

bool IMService::deliverUnread(const std::string& to, const std::string& from, int count, IMConversationType type) {
    auto it = accounts_.find(to);
    if (it == accounts_.end() || count < 0) return false;
    std::vector<std::string> wires;
    for (int i = 1; i <= count; ++i) {
        IMMessage message(to, {std::make_shared<IMTextMessageBody>(IMChatText{std::to_string(i)})});
        message.messageId = newMessageId();
        message.from = from;
        message.messageType = type;
        message.timestamp = nowMillis();
        wires.push_back(toWire(message));
    }
    if (IMClient* client = clientOf(to)) {
        // One batch, told once: as the service hands over what it holds for a client.
        IMMessages messages;
        for (const auto& wire : wires) messages.push_back(fromWire(wire));
        client->received(std::move(messages), false);
    } else {
        for (auto& wire : wires) it->second.offline.push_back(std::move(wire));
    }
    return true;
}

bool IMService::deliver(const IMMessage& message) {
    IMMessage copy = message;
    if (copy.messageId.empty()) copy.messageId = newMessageId();
    if (copy.timestamp == 0) copy.timestamp = nowMillis();
    return route(copy.to, toWire(copy));
}

void IMService::markRead(const std::string& username, const std::string& chatter) {
    IMClient* client = clientOf(username);
    if (!client) return;
    auto it = client->conversations_.find(chatter);
    if (it != client->conversations_.end()) it->second->markAllMessagesAsRead(true);
}

void IMService::markAllRead(const std::string& username) {
    IMClient* client = clientOf(username);
    if (!client) return;
    // One announcement for all of them.
    bool changed = false;
    for (auto& conversation : client->conversationOrder_) changed = conversation->setAllRead(true) || changed;
    if (changed) client->announceUnread();
}

void IMService::setRefusedWords(std::vector<std::string> words) { refusedWords_ = std::move(words); }

void IMService::setReachable(bool reachable) { reachable_ = reachable; }

std::size_t IMService::offlineCount(const std::string& username) const {
    auto it = accounts_.find(username);
    return it == accounts_.end() ? 0 : it->second.offline.size();
}

void IMService::finishOfflineMessages(const std::string& username) {
    if (IMClient* client = clientOf(username))
        client->notifyDelegates([](IMClientDelegate& d) { d.didFinishedReceiveOfflineMessages(); });
}

void IMService::finishOfflineCmdMessages(const std::string& username) {
    if (IMClient* client = clientOf(username))
        client->notifyDelegates([](IMClientDelegate& d) { d.didFinishedReceiveOfflineCmdMessages(); });
}

void IMService::loginFromOtherDevice(const std::string& username) {
    IMClient* client = clientOf(username);
    if (!client) return;
    logins_.erase(username);
    // The other device binds its own token; this one's no longer reaches the account.
    accounts_[username].deviceToken.reset();
    client->kicked();
}

void IMService::reset() {
    for (auto& [username, client] : logins_) {
        std::lock_guard lock(client->loginMutex_);
        client->loginUser_.clear();
    }
    logins_.clear();
    accounts_.clear();
    files_.clear();
    refusedWords_.clear();
    blocks_.clear();
    reachable_ = true;
}

IMBlockWay IMService::blockWay(const std::string& owner, const std::string& other) const {
    auto list = blocks_.find(owner);
    if (list == blocks_.end()) return IMBlockWay::None;
    auto it = list->second.find(other);
    return it == list->second.end() ? IMBlockWay::None : it->second;
}

std::optional<IMError> IMService::block(IMClient* client, const std::string& imId, bool bothWays) {
    if (!reachable_) return error(IMErrorCode::ServerNotReachable, "The IM service is not reachable");
    const auto login = std::find_if(logins_.begin(), logins_.end(), [client](const auto& e) { return e.second == client; });
    if (login == logins_.end()) return error(IMErrorCode::NotLoggedIn, "Not logged in");
    const auto& owner = login->first;
    if (auto refusal = imBlockRefusal(owner, imId, blockWay(owner, imId), bothWays)) return refusal;
    if (!accounts_.contains(imId)) return error(IMErrorCode::UserNotFound, "No such user: " + imId);
    blocks_[owner][imId] = bothWays ? IMBlockWay::BothWays : IMBlockWay::Incoming;
    return std::nullopt;
}

std::optional<IMError> IMService::unblock(IMClient* client, const std::string& imId) {
    if (!reachable_) return error(IMErrorCode::ServerNotReachable, "The IM service is not reachable");
    const auto login = std::find_if(logins_.begin(), logins_.end(), [client](const auto& e) { return e.second == client; });
    if (login == logins_.end()) return error(IMErrorCode::NotLoggedIn, "Not logged in");
    if (auto list = blocks_.find(login->first); list != blocks_.end()) list->second.erase(imId);
    return std::nullopt;
}

void IMService::send(IMClient* client, const std::string& wire,
                     std::function<void(std::optional<IMError>, std::int64_t)> done) {
    std::weak_ptr<IMService> weakSelf = weak_from_this();
    RunLoop::main().post([weakSelf, client, wire, done = std::move(done)] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!self->reachable_) return done(error(IMErrorCode::ServerNotReachable, "The IM service is not reachable"), 0);
        auto message = fromWire(wire);
        if (!message) return done(error(IMErrorCode::InvalidMessage, "The message cannot be read"), 0);
        const auto login = std::find_if(self->logins_.begin(), self->logins_.end(),
                                        [client](const auto& entry) { return entry.second == client; });
        if (login == self->logins_.end()) return done(error(IMErrorCode::NotLoggedIn, "Not logged in"), 0);
        if (message->from != login->first)
            return done(error(IMErrorCode::SenderRefused, "The sender is not the logged-in account"), 0);
        const auto text = searchableText(*message);
        for (const auto& word : self->refusedWords_) {
            if (!word.empty() && text.find(word) != std::string::npos)
                return done(error(IMErrorCode::MessageContentRefused, "The message's content was refused"), 0);
        }
        if (!self->accounts_.contains(message->to))
            return done(error(IMErrorCode::UserNotFound, "No such receiver"), 0);
        if (imBlockRefuses(self->blockWay(message->to, message->from), self->blockWay(message->from, message->to)))
            return done(error(IMErrorCode::Blocked, "One of the two blocks the other"), 0);
        const auto timestamp = nowMillis();
        self->route(message->to, wire);
        done(std::nullopt, timestamp);
    });
}

void IMService::sendReceipt(IMClient* client, const IMReceipt& receipt) {
    std::weak_ptr<IMService> weakSelf = weak_from_this();
    RunLoop::main().post([weakSelf, client, receipt] {
        auto self = weakSelf.lock();
        if (!self) return;
        const auto login = std::find_if(self->logins_.begin(), self->logins_.end(),
                                        [client](const auto& entry) { return entry.second == client; });
        if (login == self->logins_.end()) return;
        IMReceipt sent = receipt;
        sent.from = login->first;   // who read it is the one logged in, whatever the receipt says
        if (IMClient* reader = self->clientOf(sent.to)) reader->receiptArrived(sent);
    });
}

std::string IMService::upload(std::vector<std::uint8_t> data) {
    const std::string path = fmt::format("files/{}", nextFile_++);
    files_[path] = std::move(data);
    return path;
}

const std::vector<std::uint8_t>* IMService::file(const std::string& remotePath) const {
    auto it = files_.find(remotePath);
    return it == files_.end() ? nullptr : &it->second;
}

bool IMService::route(const std::string& receiver, std::string wire) {
    auto it = accounts_.find(receiver);
    if (it == accounts_.end()) return false;
    if (IMClient* client = clientOf(receiver)) {
        std::weak_ptr<IMClient> target = client->weak_from_this();
        RunLoop::main().post([target, wire = std::move(wire)] {
            auto c = target.lock();
            if (!c) return;
            IMClientEvents(target).linkReceived({wire});
        });
    } else {
        it->second.offline.push_back(std::move(wire));
    }
    return true;
}

std::optional<IMError> IMService::checkLogin(const std::string& username, const std::string& password) const {
    if (username.empty()) return IMError{IMErrorCode::InvalidUsername, "The user name is empty"};
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return IMError{IMErrorCode::UserNotFound, "No such user: " + username};
    if (it->second.password != password) return IMError{IMErrorCode::AuthenticationFailed, "Wrong password"};
    return std::nullopt;
}

void IMService::attach(const std::string& username, IMClient* client) {
    // One device per account: the client logged in there before is logged out.
    IMClient* earlier = clientOf(username);
    logins_[username] = client;
    if (earlier && earlier != client) earlier->kicked();
}

void IMService::detach(IMClient* client) {
    std::erase_if(logins_, [client](const auto& entry) { return entry.second == client; });
}

IMClient* IMService::clientOf(const std::string& username) const {
    auto it = logins_.find(username);
    return it == logins_.end() ? nullptr : it->second;
}

}  // namespace platform::kits
