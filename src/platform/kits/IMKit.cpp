#include "platform/kits/IMKit.h"

#include <algorithm>

#include "platform/core/Json.h"
#include "platform/core/RunLoop.h"
#include "platform/kits/KitJournal.h"

namespace platform::kits {

namespace {

constexpr const char* kKit = "im";

const char* flag(bool on) { return on ? "true" : "false"; }

}  // namespace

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

IMClient::IMClient(std::shared_ptr<IMService> service) : service_(std::move(service)) {}

IMClient::~IMClient() { service_->detach(this); }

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
    auto account = service_->accounts_.find(loginUser_);
    if (isLoggedIn() && !deviceToken_.empty() && account != service_->accounts_.end())
        account->second.deviceToken = deviceToken_;
}

void IMClient::asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) {
    KitJournal::shared().record(kKit, "asyncLogin", {username, kMasked});
    std::weak_ptr<IMClient> weakSelf = weak_from_this();
    std::uint64_t generation = loginGeneration_;
    RunLoop::main().post([weakSelf, generation, username, password, completion = std::move(completion)] {
        auto self = weakSelf.lock();
        if (!self || self->loginGeneration_ != generation) return;
        IMLoginInfo info{username};
        if (auto error = self->service_->checkLogin(username, password)) {
            if (completion) completion(info, error);
            return;
        }
        if (self->loginUser_ != username) {
            self->service_->detach(self.get());
            self->service_->attach(username, self.get());
            self->loginUser_ = username;
        }
        if (!self->deviceToken_.empty()) self->service_->accounts_[username].deviceToken = self->deviceToken_;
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
    if (unbindDeviceToken) {
        auto it = service_->accounts_.find(loginUser_);
        if (it != service_->accounts_.end()) it->second.deviceToken.reset();
    }
    service_->detach(this);
    loginUser_.clear();
    return std::nullopt;
}

IMConversations IMClient::conversations() const {
    if (!isLoggedIn()) return {};
    return service_->conversationsOf(loginUser_);
}

int IMClient::totalUnreadCount() const {
    int total = 0;
    for (const auto& c : conversations()) total += c->unreadMessagesCount();
    return total;
}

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
    loginUser_.clear();
    notifyDelegates([](IMClientDelegate& d) { d.didLoginFromOtherDevice(); });
}

void IMClient::reset() {
    service_->detach(this);
    appKey_.clear();
    apnsCertName_.clear();
    deviceToken_.clear();
    loginUser_.clear();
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
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return {};
    return it->second.order;
}

bool IMService::deliverUnread(const std::string& to, const std::string& from, int count, IMConversationType type) {
    auto it = accounts_.find(to);
    if (it == accounts_.end() || count < 0) return false;
    Account& account = it->second;
    auto& conversation = account.conversations[from];
    bool created = !conversation;
    if (created) {
        conversation = std::make_shared<IMConversation>(from, type);
        account.order.push_back(conversation);
    }
    conversation->unread_ += count;
    conversationsChanged(to, created);
    return true;
}

void IMService::markRead(const std::string& username, const std::string& chatter) {
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return;
    auto c = it->second.conversations.find(chatter);
    if (c == it->second.conversations.end() || c->second->unread_ == 0) return;
    c->second->unread_ = 0;
    conversationsChanged(username, false);
}

void IMService::markAllRead(const std::string& username) {
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return;
    bool changed = false;
    for (auto& c : it->second.order) {
        changed = changed || c->unread_ != 0;
        c->unread_ = 0;
    }
    if (changed) conversationsChanged(username, false);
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
    for (auto& [username, client] : logins_) client->loginUser_.clear();
    logins_.clear();
    accounts_.clear();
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

void IMService::conversationsChanged(const std::string& username, bool listChanged) {
    IMClient* client = clientOf(username);
    if (!client) return;
    if (listChanged) {
        auto list = conversationsOf(username);
        client->notifyDelegates([list](IMClientDelegate& d) { d.didUpdateConversationList(list); });
    }
    client->notifyDelegates([](IMClientDelegate& d) { d.didUnreadMessagesCountChanged(); });
}

}  // namespace platform::kits
