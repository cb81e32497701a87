/*
 * Runs a messaging client's account, session and conversations, and the in-process service it can
 * talk to. Going out, a login opens the account's store at once and makes a link; the login's
 * answer puts that link in force, or keeps the account and schedules another try, or lets the
 * account go. Coming in, wires from the link are decoded, stored in one transaction, counted as
 * unread and announced to the delegates by posted calls. The account outlives the session:
 * loginUser_ and the store stay while link_ comes and goes, and block calls, sends and receipts
 * wait for the next login.
 */
#include "platform/kits/IMKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/kits/IMBlockRules.h"
#include "platform/kits/IMClientParts.h"
#include "platform/kits/IMRemote.h"
#include "platform/kits/IMServiceLink.h"
#include "platform/kits/IMStore.h"
#include "platform/kits/IMWire.h"
#include "platform/kits/KitJournal.h"

namespace platform::kits {

using namespace imdetail;

// --- The client's ear on its link ---

class IMClientEvents : public IMLinkEvents {
public:
    // The client is held weakly: a link that lives on after it must neither keep it alive nor call
    // into it.
    explicit IMClientEvents(std::weak_ptr<IMClient> client) : client_(std::move(client)) {}
    // The link whose events these are (none: the in-process service's deliveries).
    void setLink(const IMServiceLink* link) { link_ = link; }
    // The answer says whether the batch may count as taken. A client that is gone, or a link it
    // has let go of, answers true; false comes from received() when something could not be stored.
    bool linkReceived(std::vector<std::string> wires) override {
        auto client = client_.lock();
        if (!client || !current(*client)) return true;
        IMMessages messages;
        // An unreadable wire is left out without turning the answer to false, so it does not hold
        // back the readable ones of its batch.
        for (const auto& wire : wires) {
            if (auto message = fromWire(wire)) messages.push_back(std::move(message));
            else logWarning("im: a message from the service that cannot be read was dropped");
        }
        return client->received(std::move(messages), false);
    }
    void linkReceipt(const IMReceipt& receipt) override {
        if (auto client = client_.lock(); client && current(*client)) client->receiptArrived(receipt);
    }
    void linkKicked() override {
        if (auto client = client_.lock(); client && current(*client)) client->kicked();
    }
    // There is no current() test here because sessionLost() compares the link with the one in
    // force itself. The loss of a link whose login is still running is therefore ignored.
    void linkLost() override {
        if (auto client = client_.lock()) client->sessionLost(link_);
    }

private:
    // Events of a link the client has let go of are not its business any more.
    bool current(const IMClient& client) const {
        // Two links can be current at once: when the same account logs in again, the earlier
        // session stays in force until the new login is answered, and events of both are taken.
        return !link_ || client.link_.get() == link_ || client.loggingIn_.get() == link_;
    }
    std::weak_ptr<IMClient> client_;
    // Used for comparison only and not dereferenced here, so it may outlast the link it names.
    const IMServiceLink* link_ = nullptr;
};

// --- The link to the in-process service ---

class InProcessLink : public IMServiceLink {
public:
    // The client is a plain pointer because the link belongs to it, in link_, loggingIn_ or
    // abandonedLogins_. The shared flag alive_ is what posted tasks look at before they touch the
    // link.
    InProcessLink(std::shared_ptr<IMService> service, IMClient* client)
        : service_(std::move(service)), client_(client), alive_(std::make_shared<bool>(true)) {}
    // Posted tasks hold their own share of the flag, so they can still read it after the link is
    // gone, find it false and leave `this` alone.
    ~InProcessLink() override { *alive_ = false; }

    void login(const std::string& username, const std::string& password, const std::string& deviceToken,
               const std::string&, std::function<void(IMLoginResult)> done) override {
        // Answered on a later turn even when the login fails, so `done` does not run inside
        // login(). The device id is not used here: the service tells logins apart by the client's
        // address.
        later([this, alive = alive_, username, password, deviceToken, done = std::move(done)] {
            IMLoginResult result;
            if (!service_->reachable_) result.error = error(IMErrorCode::ServerNotReachable, "The IM service is not reachable");
            else result.error = service_->checkLogin(username, password);
            if (!result.error) {
                // detach() comes first because a client has one login at a time: an entry under
                // another name would otherwise stay in logins_ and lead to this client as well.
                service_->detach(client_);
                service_->attach(username, client_);
                auto& account = service_->accounts_[username];
                if (!deviceToken.empty()) account.deviceToken = deviceToken;
                // Taken after attach(), which first moves what an earlier client could not store
                // to the front of this list. Taken before, those messages would miss this login.
                result.offline = std::move(account.offline);
                account.offline.clear();
                username_ = username;
                // A copy is kept because the result moves away with the answer, while
                // offlineNotStored() needs the wires again if the client's store refuses them.
                offlineGiven_ = result.offline;
            }
            const bool ok = !result.error;
            done(std::move(result));
            // The answer may have cancelled the link, or let go of it (a login a sign-out left):
            // then nothing of it is touched any more.
            if (!*alive) return;
            // The client gives messages back while `done` runs. Once it has returned, they count
            // as taken and the copy can go.
            offlineGiven_.clear();
            // The read receipts that waited come after the login, once the client has taken it.
            if (!ok || service_->clientOf(username) != client_ || client_->link_.get() != this) return;
            auto& account = service_->accounts_[username];
            // The list is moved out and emptied before the client hears of any receipt, so each
            // one is handed over once.
            auto receipts = std::move(account.receipts);
            account.receipts.clear();
            for (const auto& receipt : receipts) client_->receiptArrived(receipt);
        });
    }
    // The account is found by the client's address, and before detach(), which removes the very
    // entry that leads to it. With `unbindDeviceToken` false the token stays bound to the account
    // after the log-off.
    void logoff(bool unbindDeviceToken) override {
        for (const auto& [username, client] : service_->logins_) {
            if (client != client_) continue;
            if (unbindDeviceToken) service_->accounts_[username].deviceToken.reset();
            break;
        }
        service_->detach(client_);
    }
    // An empty token changes nothing here; removing a binding is the work of logoff(true).
    void bindDeviceToken(const std::string& deviceToken) override {
        for (const auto& [username, client] : service_->logins_) {
            if (client == client_ && !deviceToken.empty()) service_->accounts_[username].deviceToken = deviceToken;
        }
    }
    void upload(std::vector<std::uint8_t> data, std::function<void(IMUploadResult)> done) override {
        // The lambda is mutable so that the bytes can be moved into the service instead of being
        // copied once more.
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
            // The bytes are copied out, so the service still has the file for the next one who
            // asks.
            done({*data, std::nullopt});
        });
    }
    void send(const std::string& wire, std::function<void(IMSendResult)> done) override {
        // The answer captures the flag and not the link. Cancelling therefore silences the answer
        // only: the send already posted still runs in the service.
        const auto alive = alive_;
        service_->send(client_, wire, [alive, done = std::move(done)](std::optional<IMError> e, std::int64_t timestamp) {
            if (*alive) done({std::move(e), timestamp});
        });
    }
    void sendReceipt(const IMReceipt& receipt, std::function<void(std::optional<IMError>)> done) override {
        const auto alive = alive_;
        service_->sendReceipt(client_, receipt, [alive, done = std::move(done)](std::optional<IMError> e) {
            if (*alive) done(std::move(e));
        });
    }
    // What the login brought and the client could not store stays with the service, which hands
    // it over again after a wait.
    void offlineNotStored() override {
        // The wires go back under the name of the login that brought them, and the service tries
        // again after a wait. The list is emptied afterwards, so a second call does nothing.
        if (!offlineGiven_.empty()) service_->keepUnstored(username_, std::move(offlineGiven_));
        offlineGiven_.clear();
    }
    // The service in this process answers at once.
    std::optional<IMError> block(const std::string& imId, bool bothWays, Duration) override {
        return service_->block(client_, imId, bothWays);
    }
    std::optional<IMError> unblock(const std::string& imId, Duration) override { return service_->unblock(client_, imId); }
    void cancelAll() override {
        *alive_ = false;
        // The old flag stays false for everything posted so far, while a new one lets calls made
        // on this link from now on be answered. Setting the same flag back to true would wake the
        // cancelled tasks.
        alive_ = std::make_shared<bool>(true);
    }

private:
    // Runs `task` on a later turn of the main loop, unless the link is gone or cancelled by then.
    void later(std::function<void()> task) {
        // The flag is captured as it is at the time of posting, so a cancelAll() between posting
        // and running is seen even though alive_ itself has been replaced by then.
        RunLoop::main().post([alive = alive_, task = std::move(task)] {
            if (*alive) task();
        });
    }

    std::shared_ptr<IMService> service_;
    IMClient* client_;
    std::shared_ptr<bool> alive_;
    std::string username_;                   // of the login
    std::vector<std::string> offlineGiven_;  // what the login brought, while the client takes it
};

// --- IMConversation ---

IMConversation::IMConversation(std::string chatter, IMConversationType type, std::shared_ptr<IMStore> store,
                               std::weak_ptr<IMClient> client)
    : chatter_(std::move(chatter)), type_(type), store_(std::move(store)), client_(std::move(client)) {}

// Without a store (a conversation opened with no account) or with a count of zero or less the page
// is empty.
IMMessages IMConversation::loadNumbersOfMessages(int count, std::int64_t before) const {
    if (!store_ || count <= 0) return {};
    return store_->page(chatter_, before, count);
}

IMMessages IMConversation::loadAllMessages() const { return store_ ? store_->all(chatter_) : IMMessages{}; }

IMMessageRef IMConversation::latestMessage() const { return store_ ? store_->latest(chatter_) : nullptr; }

IMMessageRef IMConversation::loadMessageWithId(const std::string& messageId) const {
    if (!store_) return nullptr;
    return store_->messageIn(chatter_, messageId);
}

// setRead() tells how many messages changed, and the counter follows: from 3 unread, marking one
// as read gives 2, and marking it unread again gives 3. The counter is held at 0 or above. False
// means that nothing changed, for instance because the message was read already; then nothing is
// announced either.
bool IMConversation::markMessageWithId(const std::string& messageId, bool asRead) {
    if (!store_) return false;
    auto client = client_.lock();
    const std::string me = client ? client->loginInfo().value_or(IMLoginInfo{}).username : std::string();
    const int changed = store_->setRead(chatter_, messageId, asRead, me);
    if (changed == 0) return false;
    unread_ += asRead ? -changed : changed;
    if (unread_ < 0) unread_ = 0;
    unreadChanged();
    return true;
}

void IMConversation::markAllMessagesAsRead(bool asRead) {
    if (setAllRead(asRead)) unreadChanged();
}

// Tells whether anything changed and leaves the announcement to the caller, so that
// IMService::markAllRead() can go through many conversations and announce once.
bool IMConversation::setAllRead(bool asRead) {
    auto client = client_.lock();
    const std::string me = client ? client->loginInfo().value_or(IMLoginInfo{}).username : std::string();
    const int changed = store_ ? store_->setAllRead(chatter_, asRead, me) : 0;
    if (changed == 0) return false;
    // Read is simply zero. For unread the store is asked again, because `changed` speaks only of
    // the messages that were touched and not of those that were unread before.
    if (asRead) unread_ = 0;
    else unread_ = store_ ? store_->unreadCount(chatter_, me) : 0;
    return true;
}

bool IMConversation::removeMessageWithId(const std::string& messageId) {
    if (!store_) return false;
    // The message is loaded first because the store removes by sender and id together, and the
    // caller knows only the id.
    auto message = loadMessageWithId(messageId);
    return message && removeMessage(message->from, messageId);
}

bool IMConversation::removeMessage(const std::string& sender, const std::string& messageId) {
    if (!store_) return false;
    auto message = store_->message(sender, messageId);
    // A message filed under another conversation is left alone, even if sender and id match;
    // otherwise this conversation's counter would be lowered for a message it never held.
    if (!message || message->conversationChatter != chatter_ || !store_->remove(sender, messageId)) return false;
    auto client = client_.lock();
    const std::string me = client ? client->loginInfo().value_or(IMLoginInfo{}).username : std::string();
    // Only an unread message from somebody else lowers the counter. The message was loaded before
    // its removal, so its read mark can still be looked at here.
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

// A client has to be owned by a shared_ptr: its timers, answers and posted calls reach it through
// weak_from_this(), which yields nothing for an object that is not shared.
std::shared_ptr<IMClient> IMClient::make(std::shared_ptr<IMService> service) {
    return std::make_shared<IMClient>(std::move(service));
}

// The service stays null for such a client. makeLink() looks at the URL first, and the places that
// call detach() test the pointer.
std::shared_ptr<IMClient> IMClient::makeRemote(std::string baseUrl) {
    auto client = std::make_shared<IMClient>(nullptr);
    client->remoteUrl_ = std::move(baseUrl);
    return client;
}

IMClient::IMClient(std::shared_ptr<IMService> service)
    : service_(std::move(service)), backoff_(std::make_unique<IMBackoff>()) {}

// Timer and link are stopped first, so that nothing of theirs runs any more. The service keeps
// plain pointers to its clients, so this one's entry must be gone before the memory is.
IMClient::~IMClient() {
    if (reconnect_) reconnect_->invalidate();
    if (link_) link_->cancelAll();
    if (service_) service_->detach(this);
}

std::optional<IMError> IMClient::registerSDK(const std::string& appKey, const std::string& apnsCertName) {
    KitJournal::shared().record(kKit, "registerSDK", {appKey, apnsCertName});
    // An empty key is refused before anything is assigned, so a key registered earlier stays in
    // force.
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
    // The token is remembered even without a session: connect() passes it with the next login.
    // With a session it is bound at once, unless it is empty.
    deviceToken_ = deviceToken;
    if (isLoggedIn() && link_ && !deviceToken_.empty()) link_->bindDeviceToken(deviceToken_);
}

std::shared_ptr<IMServiceLink> IMClient::makeLink(const std::shared_ptr<IMClientEvents>& events) {
    std::string url = remoteUrl_;
    // The app's client speaks to the stand-in when the settings name its IM service.
    if (url.empty() && this == &shared()) url = Settings::string("IMServiceURL");
    // The client's own URL comes first, then the setting (for the shared client alone), then the
    // service in this process. The link is built before setLink() because its address is not known
    // earlier, while a remote link needs the events object to be made.
    std::shared_ptr<IMServiceLink> link;
    if (!url.empty()) link = makeRemoteLink(url, events);
    else link = std::make_shared<InProcessLink>(service_ ? service_ : IMService::shared(), this);
    events->setLink(link.get());
    return link;
}

void IMClient::asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) {
    KitJournal::shared().record(kKit, "asyncLogin", {username, kMasked});
    if (username.empty()) {
        // Nothing to log in to: refused without touching the account there is, and not tried again.
        logWarning("im: a login without a user name was refused");
        if (completion) {
            RunLoop::main().post([completion = std::move(completion)] {
                completion(IMLoginInfo{}, error(IMErrorCode::InvalidUsername, "The user name is empty"));
            });
        }
        return;
    }
    // A retry that is still waiting belongs to the earlier login; this one takes its place.
    if (reconnect_) reconnect_->invalidate();
    // wantedUser_ is the account to log in to, loginUser_ the one whose store is open. Retries run
    // only while the two are the same, and an answer for a user no longer wanted is dropped.
    wantedUser_ = username;
    password_ = password;
    // The account is known from here on, before the service answers: a chat opened meanwhile
    // reads and writes its store, and a text sent meanwhile is stored as mine and waits for the
    // session in its order. An earlier account is logged off first.
    if (loginUser_ != username) {
        // The earlier session is logged off without unbinding its device token. This works after
        // wantedUser_ has been set because leaveAccount() does not touch that name.
        if (hasAccount()) leaveAccount(false);
        adoptAccount(username);
    }
    connect(std::move(completion));
}

// Serves first logins and retries alike. Generation and user name are remembered at the start, so
// that the answer can tell whether it has been overtaken.
void IMClient::connect(LoginCompletion completion) {
    std::weak_ptr<IMClient> weakSelf = weak_from_this();
    const std::uint64_t generation = loginGeneration_;
    const std::string username = wantedUser_;
    auto link = makeLink(std::make_shared<IMClientEvents>(weakSelf));
    // The cursor belongs to the account whose store is open. Handed to the link of another account
    // it would name a place in the wrong history.
    if (username == loginUser_) link->setCursor(cursor_);
    // The client keeps the link while its login runs; the answer holds it only weakly, since the
    // link owns the request that holds the answer.
    loggingIn_ = link;
    std::weak_ptr<IMServiceLink> weakLink = link;
    link->login(username, password_, deviceToken_, deviceId_,
                [weakSelf, generation, weakLink, username, completion = std::move(completion)](IMLoginResult result) {
        auto self = weakSelf.lock();
        auto link = weakLink.lock();
        // A link released meanwhile, by reset() or by a newer login that took its place in
        // loggingIn_, ends here without calling `completion`.
        if (!link) return;
        // Cleared before anything else, because hurryReconnect(), reconnectNow(), the retry timer
        // and kicked() all behave differently while a login is running.
        if (self && self->loggingIn_ == link) self->loggingIn_.reset();
        if (self) {
            // A login a log-off let go: a session it opened ends at once, and nothing else happens.
            auto& abandoned = self->abandonedLogins_;
            const auto it = std::find_if(abandoned.begin(), abandoned.end(), [&](const auto& a) { return a.first == link; });
            if (it != abandoned.end()) {
                // Read before the erase, which makes the iterator invalid.
                const bool unbind = it->second;
                abandoned.erase(it);
                logf("im: a login answered after the log-off was dropped{}", result.error ? "" : "; its session is ended");
                if (!result.error) {
                    // The messages that waited for it were not taken: they wait for the next login.
                    if (!result.offline.empty()) link->offlineNotStored();
                    link->logoff(unbind);
                }
                link->cancelAll();
                return;
            }
        }
        // reset() raises the generation; a log-off or a login to another account changes
        // wantedUser_. In both cases nobody waits for this answer any more, and the session is not
        // put in force.
        if (!self || self->loginGeneration_ != generation || self->wantedUser_ != username) {
            link->cancelAll();
            return;
        }
        IMLoginInfo info{username};
        if (result.error) {
            link->cancelAll();
            // The same refusal can end in two ways. A wrong password at an account's first login
            // lets the account go; after one successful login it is treated like an outage, and
            // the client keeps trying.
            const bool unreachable = isTransportFailure(result.error);
            if (unreachable || self->accountTaken_) {
                // The account stays: its conversations can be read and its sends wait for the
                // session, which is tried again later.
                logWarning("im: the login failed ({}); trying again later", result.error->description);
                if (self->loginUser_ != username) self->adoptAccount(username);
                self->outageBegan();
                // Noted before scheduleReconnect(), which stretches its wait to the time noted
                // here.
                self->noteRetryAfter(result.retryAfter);
                self->scheduleReconnect();
            } else {
                // The service refused the account it never took: it is let go, and what was sent
                // for it meanwhile fails, to be sent again by hand.
                logWarning("im: the login failed ({})", result.error->description);
                // An empty name also stops later tries: the retry timer and reconnectNow() both
                // return on it.
                self->wantedUser_.clear();
                self->password_.clear();
                if (self->loginUser_ == username) self->leaveAccount(false);
            }
            if (completion) completion(info, result.error);
            return;
        }
        if (self->link_ && self->link_ != link) {
            // The earlier login ends: the stand-in hears of it (in process the new login has
            // replaced it already), and nothing of it runs any more.
            if (!dynamic_cast<InProcessLink*>(self->link_.get())) self->link_->logoff(false);
            self->link_->cancelAll();
            self->link_.reset();
            self->sendCut();   // goes again on this session (pumpSends below)
        }
        // The store is missing when it could not be opened before, so each successful login tries
        // to open it again.
        if (self->loginUser_ != username || !self->store_) self->adoptAccount(username);
        // In force before the offline messages are taken: received() fetches thumbnails and voice
        // files through fetchFile(), which refuses without a link.
        self->link_ = link;
        self->online_ = true;
        // The waits between logins start again from the shortest, unless my first message keeps
        // failing on its way: then the next try waits longer still, whatever the login said.
        if (!self->sendsFailing_) self->backoff_->reset();
        // The service answers; the sends that waited end the outage when one of them gets through.
        if (self->outbox_.empty()) self->outageEnded();
        IMMessages offline;
        for (const auto& wire : result.offline) {
            if (auto message = fromWire(wire)) {
                message->isOfflineMessage = true;
                offline.push_back(std::move(message));
            } else {
                logWarning("im: a message from the service that cannot be read was skipped");
            }
        }
        // False means that at least one message was not kept, and the link then takes the login's
        // messages back. Those that were stored are recognised as repeats when they come again,
        // and skipped.
        if (!offline.empty() && !self->received(std::move(offline), true)) link->offlineNotStored();
        // The link's cursor went on from the client's, and goes back only over what was not stored.
        self->cursor_ = link->cursor();
        // From here on a refused login no longer ends the account; it is tried again like an
        // unreachable service.
        self->accountTaken_ = true;
        if (completion) completion(info, std::nullopt);
        self->notifyDelegates([](IMClientDelegate& d) { d.didFinishedReceiveOfflineMessages(); });
        // What waited for the session goes now: block-list calls, my messages in their order,
        // then my receipts.
        self->runWaitingBlockJobs();
        self->pumpSends();
        if (self->store_) {
            // These receipts had been asked for but not confirmed by the service. sendReceiptNow()
            // tests for the session each time, so a session lost halfway leaves the rest marked as
            // wanted.
            for (const auto& message : self->store_->receiptsWanted())
                self->sendReceiptNow(message->from, message->messageId);
        }
    });
}

void IMClient::adoptAccount(const std::string& username) {
    // For another user the waiting work, the cursor and the mark of a taken account all start
    // afresh. For the same user they stay, and the store is just opened again.
    if (loginUser_ != username) {
        endAccount(false);
        cursor_ = 0;
        accountTaken_ = false;
    }
    {
        std::lock_guard lock(loginMutex_);
        loginUser_ = username;
    }
    // After the name is set, because loading the conversations counts unread messages from that
    // user's point of view.
    openStore(username);
}

namespace {

// The longest wait for the next login while a message of mine waits for the session, however
// long the back-off has grown: the service's return is found within it, at the cost of one login
// a wait, only while a message waits (at most until its give-up). A service that asked for a
// longer wait (Retry-After) gets it.
Duration waitWhileSending() { return Duration{double(Settings::positiveNumber("IMReconnectWhileSendingSeconds", 5))}; }

// The run loop's own clock, so that these times can be compared with a timer's fireDate().
MonoTime monoNow() { return RunLoop::main().clock().monotonic(); }

MonoTime::duration monoSpan(Duration d) { return std::chrono::duration_cast<MonoTime::duration>(d); }

}  // namespace

void IMClient::scheduleReconnect() {
    // While a message waits, the back-off is capped: a wait of 60 s becomes the spread of the
    // setting, 5 s by default. Without a waiting message the full back-off applies. The back-off
    // is asked in both cases.
    auto wait = backoff_->next();
    if (!outbox_.empty()) wait = std::min(wait, IMBackoff::spread(waitWhileSending()));
    postReconnect(wait);
}

// Brings a waiting login forward. With the default of 5 s, a login due in 40 s is posted anew for
// about 5 s from now, while one due in 3 s is left as it is. If the service asked for 20 s more,
// that is the soonest time instead. Without a waiting timer, or with a session or a login under
// way, there is nothing to hurry.
void IMClient::hurryReconnect() {
    if (!reconnect_ || !reconnect_->isValid() || online_ || loggingIn_) return;
    const auto wait = waitWhileSending();
    const auto soonest = std::max(monoNow() + monoSpan(wait), retryNotBefore_);
    if (reconnect_->fireDate() > soonest) postReconnect(IMBackoff::spread(wait));
}

void IMClient::noteRetryAfter(Duration least) {
    // Written as a negation so that a value that is not a number returns here too, along with zero
    // and negative ones.
    if (!(least > Duration{0})) return;
    // The later of the two times stands: a shorter wait asked for afterwards does not shorten an
    // earlier one.
    retryNotBefore_ = std::max(retryNotBefore_, monoNow() + monoSpan(IMBackoff::atLeast(Duration{0}, least)));
}

void IMClient::postReconnect(Duration wait) {
    // One login waits at a time; posting a new one replaces it.
    if (reconnect_) reconnect_->invalidate();
    // Never sooner than the service asked.
    const auto now = monoNow();
    // If the wait is 5 s and 22 s of the service's own wait are left, the login is posted for 22 s
    // from now.
    if (retryNotBefore_ > now + monoSpan(wait)) wait = std::chrono::duration_cast<Duration>(retryNotBefore_ - now);
    reconnect_ = RunLoop::main().postAfter(wait, [weakSelf = weak_from_this()] {
        auto self = weakSelf.lock();
        // Tested when the timer fires, since a log-off, another account or a session may have come
        // during the wait.
        if (!self || self->wantedUser_.empty() || self->wantedUser_ != self->loginUser_) return;
        if (self->online_ || self->loggingIn_) return;
        logf("im: logging in again");
        self->connect(nullptr);
    });
}

void IMClient::reconnectNow() {
    // A valid timer is the sign that a login is waiting. Without one there is either a session, a
    // login under way or no account to return to, and the call does nothing.
    if (!reconnect_ || !reconnect_->isValid() || online_ || loggingIn_) return;
    if (wantedUser_.empty() || wantedUser_ != loginUser_) return;
    // The service asked for a wait that is not over: the login waiting for its turn keeps it.
    if (monoNow() < retryNotBefore_) return;
    reconnect_->invalidate();
    logf("im: logging in again now");
    connect(nullptr);
}

void IMClient::sessionLost(const IMServiceLink* link) {
    // A null link means whichever session is in force. A link that has been replaced is ignored,
    // so a late failure of an old session does not tear down the new one.
    if (!link_ || (link && link != link_.get())) return;
    logWarning("im: the session with the IM service was lost; logging in again");
    outageBegan();
    // Saved before the link goes, so that the next link can carry on from the same place. Account,
    // store and conversations stay as they are.
    cursor_ = link_->cursor();
    link_->cancelAll();
    link_.reset();
    online_ = false;
    sendCut();
    // After sendCut(), because the length of the wait depends on whether outbox_ holds messages.
    scheduleReconnect();
}

void IMClient::setIsAutoLoginEnabled(bool enabled) {
    KitJournal::shared().record(kKit, "setIsAutoLoginEnabled", {flag(enabled)});
    autoLogin_ = enabled;
}

std::optional<IMError> IMClient::logoff(bool unbindDeviceToken) {
    KitJournal::shared().record(kKit, "logoff", {flag(unbindDeviceToken)});
    // A login under way (the first one of an account, say) ends here too, with its retries.
    const bool wasLoggingIn = loggingIn_ || !wantedUser_.empty();
    // `wasLoggingIn` is read before this call empties loggingIn_. A log-off that merely stopped a
    // login or its retries counts as done; NotLoggedIn is for a client that had nothing to end.
    abandonLogin(unbindDeviceToken);
    if (reconnect_) reconnect_->invalidate();
    wantedUser_.clear();
    password_.clear();
    if (!hasAccount()) {
        if (wasLoggingIn) return std::nullopt;
        return IMError{IMErrorCode::NotLoggedIn, "Not logged in"};
    }
    leaveAccount(unbindDeviceToken);
    return std::nullopt;
}

void IMClient::abandonLogin(bool unbindDeviceToken) {
    if (!loggingIn_) return;
    // The link lives on until the login's answer, which then ends what it opened.
    abandonedLogins_.emplace_back(std::move(loggingIn_), unbindDeviceToken);
    loggingIn_.reset();
}

std::optional<IMLoginInfo> IMClient::loginInfo() const {
    // Assignments to loginUser_ in this code take the same lock, so the name can be copied here
    // whole from another thread.
    std::lock_guard lock(loginMutex_);
    if (loginUser_.empty()) return std::nullopt;
    return IMLoginInfo{loginUser_};
}

void IMClient::openStore(const std::string& username) {
    closeStore();
    // If the store cannot be opened, store_ stays null and the account goes on without one; the
    // users of store_ test for that. The conversations are loaded before resumeSends(), which may
    // need them.
    store_ = IMStore::open(IMStore::folderFor(username), sendsResumedSince());
    if (!store_) logError("im: the message store of an account cannot be opened");
    loadAllConversationsFromDatabase();
    resumeSends();
}

// Ends the waiting work, then the session, then the name and the store. wantedUser_ is left alone,
// since asyncLogin() has set it to the next account by the time it calls this; logoff() clears it
// itself.
void IMClient::leaveAccount(bool unbindDeviceToken) {
    endAccount(false);
    if (link_) {
        link_->logoff(unbindDeviceToken);
        link_->cancelAll();
        link_.reset();
    }
    online_ = false;
    // Covers a client that has no link in force. When the link's log-off has already removed the
    // entry, this finds nothing.
    if (service_) service_->detach(this);
    {
        std::lock_guard lock(loginMutex_);
        loginUser_.clear();
    }
    closeStore();
    accountTaken_ = false;
}

void IMClient::closeStore() {
    // The map and the ordered list hold the same conversations and must change together. A
    // conversation still held by a screen has its own share of the store, so the reset below gives
    // up the client's share only.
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
        // The counter is filled from the store once, here; afterwards the conversation and
        // received() keep it up to date by steps.
        conversation->unread_ = store_->unreadCount(stored.chatter, me);
        conversations_[stored.chatter] = conversation;
        conversationOrder_.push_back(conversation);
    }
}

IMConversations IMClient::conversations() const {
    if (!hasAccount()) return {};
    // A copy, so the caller can go through it while conversations are added or removed.
    return conversationOrder_;
}

int IMClient::totalUnreadCount() const {
    int total = 0;
    for (const auto& c : conversations()) total += c->unreadMessagesCount();
    return total;
}

std::shared_ptr<IMConversation> IMClient::conversationForChatter(const std::string& chatter, IMConversationType type) {
    if (chatter.empty()) return nullptr;
    // Without an account the screen still gets a conversation: empty, and its sends fail.
    if (!hasAccount()) return std::make_shared<IMConversation>(chatter, type, nullptr, weak_from_this());
    return conversationFor(chatter, type, false);
}

std::shared_ptr<IMConversation> IMClient::conversationFor(const std::string& chatter, IMConversationType type,
                                                          bool announce) {
    // Found by the chatter alone: the type given matters only when the conversation is made. A new
    // one goes to the end of the list, which received() relies on when it takes conversations
    // back.
    if (auto it = conversations_.find(chatter); it != conversations_.end()) return it->second;
    auto conversation = std::make_shared<IMConversation>(chatter, type, store_, weak_from_this());
    if (store_) store_->saveConversation(chatter, type);
    conversations_[chatter] = conversation;
    conversationOrder_.push_back(conversation);
    if (announce) {
        // The delegates are called later, so they get the list as it is now and not as it may have
        // become by then.
        auto list = conversationOrder_;
        notifyDelegates([list](IMClientDelegate& d) { d.didUpdateConversationList(list); });
    }
    return conversation;
}

bool IMClient::removeConversationByChatter(const std::string& chatter, bool deleteMessages) {
    KitJournal::shared().record(kKit, "removeConversationByChatter", {chatter, flag(deleteMessages)});
    auto it = conversations_.find(chatter);
    if (it == conversations_.end()) return false;
    // Read before the conversation is let go. The erase from the ordered list also has to come
    // before the erase from the map, because it compares with the map's entry.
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
    // Unknown chatters are skipped. In contrast to the removal of one conversation, the delegates
    // are told neither of the list nor of the unread count.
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
        // std::stod stops at the first character that does not fit, so the number of characters
        // used is compared with the length: "2.5" gives 2.5 s, but "5s" uses one of two and falls
        // back to 5 s. "inf" parses in full and is turned away by the test for a finite number.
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
    // The answer comes inside this call, within the time limit. A session found to be lost starts
    // the reconnect, but the call is not tried again; the form with a completion does that.
    auto outcome = link_->block(imId, bothWays, blockTimeout());
    if (isSessionLost(outcome)) sessionLost(nullptr);
    return outcome;
}

std::optional<IMError> IMClient::unblockUser(const std::string& imId) {
    KitJournal::shared().record(kKit, "unblockUser", {imId});
    if (!isLoggedIn() || !link_) return error(IMErrorCode::NotLoggedIn, "Not logged in");
    if (imId.empty()) return error(IMErrorCode::InvalidUsername, "No IM id to unblock");
    auto outcome = link_->unblock(imId, blockTimeout());
    if (isSessionLost(outcome)) sessionLost(nullptr);
    return outcome;
}

// One block-list call on its way: it sits in blockJobs_ until a session can take it. The
// completion is used up by finishBlockJob(), and `ended` keeps a late timer or a leftover place in
// the queue from finishing it twice.
struct IMClient::BlockJob {
    // The call on the link, given the time left.
    std::function<std::optional<IMError>(IMServiceLink& link, Duration timeout)> call;
    BlockCompletion completion;
    // Covers the whole call, the wait for a session and the exchange together.
    std::chrono::steady_clock::time_point deadline;
    TimerRef expiry;   // ends the wait for the session (real time)
    bool ended = false;
};

void IMClient::blockUser(const std::string& imId, bool bothWays, BlockCompletion completion) {
    KitJournal::shared().record(kKit, "blockUser", {imId, flag(bothWays)});
    auto job = std::make_shared<BlockJob>();
    // The id and the way are captured, not the link: the job may run on a session that does not
    // exist yet.
    job->call = [imId, bothWays](IMServiceLink& link, Duration timeout) { return link.block(imId, bothWays, timeout); };
    job->completion = std::move(completion);
    startBlockJob(job);
}

void IMClient::unblockUser(const std::string& imId, BlockCompletion completion) {
    KitJournal::shared().record(kKit, "unblockUser", {imId});
    auto job = std::make_shared<BlockJob>();
    job->completion = std::move(completion);
    // Refused without waiting for a session, yet the completion still comes by a posted call, as
    // for the other outcomes.
    if (imId.empty()) return finishBlockJob(job, error(IMErrorCode::InvalidUsername, "No IM id to unblock"));
    job->call = [imId](IMServiceLink& link, Duration timeout) { return link.unblock(imId, timeout); };
    startBlockJob(job);
}

void IMClient::startBlockJob(const std::shared_ptr<BlockJob>& job) {
    const Duration timeout = blockTimeout();
    job->deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    // Without a session it waits while the client logs in again to the account, at most the
    // call's time.
    if (!hasAccount() || wantedUser_ != loginUser_) return finishBlockJob(job, error(IMErrorCode::NotLoggedIn, "Not logged in"));
    // Queued even if a session is there. runWaitingBlockJobs() then takes it in the same call,
    // behind those already waiting, so the calls reach the service in the order they were made.
    blockJobs_.push_back(job);
    std::weak_ptr<IMClient> weakSelf = weak_from_this();
    std::weak_ptr<BlockJob> weakJob = job;
    // The timer's task holds the job weakly, because the job holds the timer; strong both ways,
    // neither would be freed.
    job->expiry = RunLoop::main().postAfterRealTime(timeout, [weakSelf, weakJob] {
        auto self = weakSelf.lock();
        auto job = weakJob.lock();
        if (!self || !job || job->ended) return;
        std::erase(self->blockJobs_, job);
        self->finishBlockJob(job, error(IMErrorCode::ServerNotReachable, "The IM session did not come back in time"));
    });    runWaitingBlockJobs();
}

void IMClient::runWaitingBlockJobs() {
    // Tested anew for each job, since a call made in the loop can end the session.
    while (!blockJobs_.empty() && isLoggedIn() && link_) {
        auto job = blockJobs_.front();
        blockJobs_.pop_front();
        if (job->ended) continue;
        // A job with a limit of 5 s that has waited 2 s for the session gives the link 3 s. With
        // nothing left it fails here without being sent.
        const auto left = job->deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            finishBlockJob(job, error(IMErrorCode::ServerNotReachable, "The IM session did not come back in time"));
            continue;
        }
        auto outcome = job->call(*link_, std::chrono::duration_cast<Duration>(left));
        if (isSessionLost(outcome)) {
            // The service forgot the session: the call waits for the next one, in its time.
            blockJobs_.push_front(job);
            // Drops the link and schedules a login, whose success runs the queue again. The job's
            // own timer is still going and ends it if that takes too long.
            sessionLost(nullptr);
            return;
        }
        finishBlockJob(job, std::move(outcome));
    }
}

void IMClient::finishBlockJob(const std::shared_ptr<BlockJob>& job, std::optional<IMError> outcome) {
    // Marked as ended and its timer stopped before the completion is posted. An empty outcome
    // means success.
    job->ended = true;
    if (job->expiry) job->expiry->invalidate();
    if (!job->completion) return;
    RunLoop::main().post([completion = std::move(job->completion), outcome = std::move(outcome)] { completion(outcome); });
    // A std::function that was moved from may hold anything, so it is emptied explicitly; a second
    // finish then finds no completion.
    job->completion = nullptr;
}

void IMClient::endBlockJobs(bool silently) {
    // The queue is moved out first, so that blockJobs_ is already empty while the jobs are being
    // ended.
    auto waiting = std::move(blockJobs_);
    blockJobs_.clear();
    for (const auto& job : waiting) {
        // The silent way, used by reset(), drops the jobs without calling their completions;
        // otherwise each hears NotLoggedIn.
        if (silently) {
            job->ended = true;
            if (job->expiry) job->expiry->invalidate();
        } else {
            finishBlockJob(job, error(IMErrorCode::NotLoggedIn, "Not logged in"));
        }
    }
}

// Stops what hangs on the account: the retry, the block calls and the sends. Link, user name and
// store are left to the caller, since adoptAccount(), leaveAccount(), kicked() and reset() each
// treat them differently.
void IMClient::endAccount(bool silently) {
    if (reconnect_) reconnect_->invalidate();
    endBlockJobs(silently);
    endSends(silently);
}

void IMClient::sendReadAckForMessage(const IMMessageRef& message) {
    if (!message) return;
    // May be called on a worker: the message is the kit's, read and changed on the main loop only.
    RunLoop::main().postFromAnyThread([weakSelf = weak_from_this(), message] {
        auto self = weakSelf.lock();
        if (!self || !self->hasAccount()) return;
        // My own messages need no receipt, and one already acknowledged is not sent again. The
        // mark is set before the sending, so a second call in the meantime ends here.
        if (message->isReadAcked || message->from == self->loginUser_) return;
        message->isReadAcked = true;
        KitJournal::shared().record(kKit, "sendReadAckForMessage", {message->messageId});
        // Wanted until the service has taken it: a receipt that does not get there goes again
        // once the session is back.
        if (self->store_) self->store_->setReadAcked(message->from, message->messageId, IMStore::Receipt::Wanted);
        self->sendReceiptNow(message->from, message->messageId);
    });
}

void IMClient::sendReceiptNow(const std::string& sender, const std::string& messageId) {
    // Without a session nothing is lost: the store has the receipt marked as wanted, and the next
    // login's answer sends it.
    if (!isLoggedIn() || !link_) return;
    // Kept for comparison only. If another link is in force when the failure arrives,
    // sessionLost() leaves that one alone.
    const IMServiceLink* link = link_.get();
    link_->sendReceipt(IMReceipt{messageId, loginUser_, sender, nowMillis()},
                       [weakSelf = weak_from_this(), store = std::weak_ptr<IMStore>(store_), sender, messageId,
                        link](std::optional<IMError> failure) {
                           auto self = weakSelf.lock();
                           if (!self) return;
                           if (!failure) {
                               // The mark goes to the store the receipt came from. If the account
                               // has changed meanwhile and that store is closed, the weak pointer
                               // is empty and the new account's store is not touched.
                               if (auto kept = store.lock()) kept->setReadAcked(sender, messageId, IMStore::Receipt::Sent);
                               return;
                           }
                           logWarning("im: a read receipt did not reach the service: {}", failure->description);
                           if (isSessionLost(failure)) self->sessionLost(link);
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
    // Without a completion the outcome still reaches the delegates, through
    // didMessageAttachmentsStatusChanged().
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
    // Only the first body of a message is looked at. A cast that does not fit gives null, and so
    // does a cast from null, so a text message ends up with neither a file nor a picture.
    auto file = message ? std::dynamic_pointer_cast<IMFileMessageBody>(message->firstBody()) : nullptr;
    auto visual = std::dynamic_pointer_cast<IMVisualMessageBody>(file);
    auto finish = [weakSelf = weak_from_this(), message, completion, thumbnail, file, visual](std::optional<IMError> e) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (file) {
            auto& status = thumbnail ? visual->thumbnailDownloadStatus : file->attachmentDownloadStatus;
            status = e ? IMDownloadStatus::Failed : IMDownloadStatus::Successed;
            // Only the bodies: a read mark set meanwhile stays.
            if (self->store_) self->store_->updateBodies(*message);
        }
        if (completion) completion(message, e);
        self->notifyDelegates([message, e](IMClientDelegate& d) { d.didMessageAttachmentsStatusChanged(message, e); });
    };
    if (!file || (thumbnail && !visual)) {
        RunLoop::main().post([finish] { finish(error(IMErrorCode::FileNotFound, "The message has no file")); });
        return;
    }
    const std::string remote = thumbnail ? visual->thumbnailRemotePath : file->remotePath;
    // The refusals are posted and not called directly, so that the completion does not run before
    // this function has returned.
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
    // The name is made here, with an extension from the kind of body; nothing of the remote path
    // or the sender's file name goes into it.
    const auto path = store_->filesFolder() / attachmentFileName(type, thumbnail);
    link_->download(remote, [finish, path, thumbnail, file, visual](IMFetchResult result) {
        if (result.error) return finish(result.error);
        // The local path is set only after the whole file has been written and renamed into place,
        // so a body does not point at half a file.
        if (!result.data || !writeFileAtomically(path, *result.data))
            return finish(error(IMErrorCode::FileNotFound, "The fetched file cannot be kept"));
        if (thumbnail) {
            visual->thumbnailLocalPath = path.string();
        } else {
            file->localPath = path.string();
            // The length of what was really fetched replaces the one that came with the message.
            file->fileLength = static_cast<std::int64_t>(result.data->size());
            // A voice body carries a second object with a path of its own, which has to follow.
            if (auto voice = std::dynamic_pointer_cast<IMVoiceMessageBody>(file); voice && voice->chatVoice)
                voice->chatVoice->localPath = path.string();
        }
        finish(std::nullopt);
    });
}

// --- What the service brings ---

bool IMClient::received(IMMessages messages, bool offline) {
    // True tells the caller that the batch may be confirmed, false that it should come again.
    // Without an account there is nobody to keep it for, and it counts as taken.
    if (!hasAccount()) return true;
    // Serves two purposes: conversations beyond this number are taken back when the transaction
    // fails, and a different size at the end means that the delegates need the new list.
    const auto listBefore = conversationOrder_.size();
    IMMessages stored, commands;
    bool allKept = true;
    auto keep = [&] {
        for (auto& message : messages) {
            // The service hosts one-to-one chats only, filed under the peer who sent them: a
            // message of another type would be filed under the receiver's own id.
            if (message->messageType != IMConversationType::Chat) {
                logWarning("im: a message of chat type {} was dropped: only one-to-one chats are taken",
                           static_cast<int>(message->messageType));
                // Dropped without touching allKept: the message counts as taken, since a repeat
                // would be dropped again.
                continue;
            }
            message->conversationChatter = message->from;
            message->isOfflineMessage = offline;
            message->deliveryState = IMDeliveryState::Delivered;
            if (message->bodyType() == IMMessageBodyType::Command) {
                // Commands go to the delegates only: they are neither stored nor counted as
                // unread, and they open no conversation.
                commands.push_back(message);
                continue;
            }
            // Not announced one by one; the list is told once at the end, after the batch has been
            // kept.
            conversationFor(message->conversationChatter, message->messageType, false);
            if (store_) {
                const auto added = store_->add(*message);
                // A repeat is neither counted nor announced again, which is what lets a partly
                // stored batch be handed over a second time.
                if (added == IMStore::Added::Repeat) continue;   // known already (by sender and id)
                if (added == IMStore::Added::Failed) {
                    logError("im: a received message could not be stored; it is not confirmed");
                    allKept = false;
                    continue;
                }
            }
            stored.push_back(message);
        }
        // True even when single messages failed, so that the others are kept. The failure travels
        // in allKept, which makes the whole call answer false.
        return true;
    };
    if (store_ && !store_->inTransaction(keep)) {
        // Nothing of the batch was kept: it is not confirmed, comes again, and is announced then.
        logError("im: received messages could not be stored; they are not confirmed");
        // With 3 conversations before and 5 now, the fourth and the fifth leave the map here and
        // the list below. The map has to go first, because the list is where their names are read
        // from.
        for (auto it = conversationOrder_.begin() + static_cast<std::ptrdiff_t>(listBefore); it != conversationOrder_.end(); ++it)
            conversations_.erase((*it)->chatter());
        conversationOrder_.resize(listBefore);
        return false;
    }
    // Without a store the same steps run outside a transaction: the messages are announced and
    // counted but not written.
    if (!store_) keep();
    // What was stored counts as unread once it is kept.
    const bool unreadGrew = !stored.empty();
    for (const auto& message : stored) {
        if (auto it = conversations_.find(message->conversationChatter); it != conversations_.end()) ++it->second->unread_;
    }

    // Thumbnails and voice files come at once; a picture comes when it is opened.
    for (const auto& message : stored) {
        const auto type = message->bodyType();
        if (type == IMMessageBodyType::Image || type == IMMessageBodyType::Video) fetchFile(message, true, nullptr);
        else if (type == IMMessageBodyType::Voice) fetchFile(message, false, nullptr);
    }

    if (offline) {
        // An offline batch is told in one call, and its messages are not announced singly as
        // below. The end of the offline messages is told by the login's answer in connect().
        if (!stored.empty()) notifyDelegates([stored](IMClientDelegate& d) { d.didReceiveOfflineMessages(stored); });
        if (!commands.empty()) {
            notifyDelegates([commands](IMClientDelegate& d) { d.didReceiveOfflineCmdMessages(commands); });
            notifyDelegates([](IMClientDelegate& d) { d.didFinishedReceiveOfflineCmdMessages(); });
        }
        return allKept;
    }
    for (const auto& message : stored) {
        auto it = conversations_.find(message->conversationChatter);
        // A conversation that is not receiving keeps its messages: they are stored and counted as
        // unread like the others, and just this call is left out.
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
    return allKept;
}

void IMClient::receiptArrived(const IMReceipt& receipt) {
    if (!hasAccount()) return;
    // A receipt speaks only for a message of mine to the one who read it: another user's receipt
    // naming my message id marks nothing.
    if (store_ && !store_->setReadBy(loginUser_, receipt.chatId, receipt.from)) return;
    notifyDelegates([receipt](IMClientDelegate& d) { d.didReceiveHasReadResponse(receipt); });
}

void IMClient::announceUnread() {
    notifyDelegates([](IMClientDelegate& d) { d.didUnreadMessagesCountChanged(); });
}

// --- Delegates ---

void IMClient::addDelegate(std::weak_ptr<IMClientDelegate> delegate, RunLoop* queue) {
    KitJournal::shared().record(kKit, "addDelegate");
    // Expired entries go first, because a new delegate may sit at the address of one that is gone.
    std::erase_if(delegates_, [](const DelegateEntry& e) { return e.delegate.expired(); });
    auto strong = delegate.lock();
    if (!strong) return;
    if (isDelegate(strong.get())) return;
    // The plain address is kept beside the weak pointer so that a delegate can be removed from its
    // own destructor, when the weak pointer can no longer be locked. It is compared and not
    // dereferenced.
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
        // An entry without a queue uses the main loop. The call is posted in every case, so a
        // delegate that adds or removes delegates does not disturb this walk through the list.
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
    // Like leaveAccount(), but without a log-off to the service, which has ended the session
    // itself. Clearing the wanted user keeps the client from logging in again and pushing the
    // other device out.
    endAccount(false);
    wantedUser_.clear();
    password_.clear();
    if (link_) {
        link_->cancelAll();
        link_.reset();
    }
    online_ = false;
    {
        std::lock_guard lock(loginMutex_);
        loginUser_.clear();
    }
    closeStore();
    notifyDelegates([](IMClientDelegate& d) { d.didLoginFromOtherDevice(); });
}

void IMClient::reset() {
    // Letting go of these links is enough to drop their logins: the answer holds its link weakly
    // and returns when it is gone.
    loggingIn_.reset();
    abandonedLogins_.clear();
    endAccount(true);
    wantedUser_.clear();
    password_.clear();
    cursor_ = 0;
    backoff_->reset();
    retryNotBefore_ = {};
    if (link_) {
        link_->cancelAll();
        link_.reset();
    }
    online_ = false;
    if (service_) service_->detach(this);
    appKey_.clear();
    apnsCertName_.clear();
    deviceToken_.clear();
    deviceId_.clear();
    {
        std::lock_guard lock(loginMutex_);
        loginUser_.clear();
    }
    closeStore();
    autoLogin_ = false;
    // A login answer that still arrives carries the old number and is dropped in connect().
    ++loginGeneration_;
    // Calls already posted to delegates check the list when their turn comes, so they fall silent
    // as well.
    delegates_.clear();
}

// --- IMService ---

const std::shared_ptr<IMService>& IMService::shared() {
    // Lives for the process and is never destroyed (see IMClient::shared).
    static const auto* service = [] {
        // The shared service is marked as one that opens accounts: checkLogin() then takes an
        // unknown user name with a password as a new account.
        auto made = new std::shared_ptr<IMService>(make());
        (*made)->opensAccounts_ = true;
        return made;
    }();
    return *service;
}

bool IMService::registerAccount(const std::string& username, const std::string& password) {
    if (username.empty()) return false;
    // For an account that exists this changes the password and leaves its messages and device
    // token as they are.
    accounts_[username].password = password;
    return true;
}

bool IMService::hasAccount(const std::string& username) const { return accounts_.contains(username); }

std::optional<std::string> IMService::boundDeviceToken(const std::string& username) const {
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return std::nullopt;
    // Empty in two cases: the account is unknown, or no token is bound to it.
    return it->second.deviceToken;
}

bool IMService::isLoggedIn(const std::string& username) const { return logins_.contains(username); }

IMConversations IMService::conversationsOf(const std::string& username) const {
    IMClient* client = clientOf(username);
    return client ? client->conversations() : IMConversations{};
}

// Makes `count` text messages, "1", "2", "3" for a count of 3. They do not go through send(), so
// neither refused words nor blocks apply. The messages are written to wires and read back, and the
// client sees what the service would bring it. True means that the account exists, even if the
// client's store refused the batch and it waits for another try.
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
        if (!client->received(std::move(messages), false)) keepUnstored(to, std::move(wires));
    } else {
        for (auto& wire : wires) it->second.offline.push_back(std::move(wire));
    }
    return true;
}

bool IMService::deliver(const IMMessage& message) {
    IMMessage copy = message;
    // Only what is missing is filled in: a given id or time stays, which allows the same message
    // to be delivered twice on purpose.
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
    // The call stands before the `||`. The other way round, the first conversation that changed
    // would keep the remaining ones from being marked.
    for (auto& conversation : client->conversationOrder_) changed = conversation->setAllRead(true) || changed;
    if (changed) client->announceUnread();
}

void IMService::setRefusedWords(std::vector<std::string> words) { refusedWords_ = std::move(words); }

// Sessions are not ended by this. Logins, sends, uploads, downloads and block calls answer
// ServerNotReachable until it is set back.
void IMService::setReachable(bool reachable) { reachable_ = reachable; }

std::size_t IMService::offlineCount(const std::string& username) const {
    auto it = accounts_.find(username);
    // Counts what waits for a login, and not what a logged-in client failed to store.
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
    // The entry goes first, since kicked() does not call detach(). Messages the client could not
    // store move to the offline list when their pending try finds nobody logged in.
    logins_.erase(username);
    // The other device binds its own token; this one's no longer reaches the account.
    accounts_[username].deviceToken.reset();
    client->kicked();
}

void IMService::reset() {
    for (auto& [username, client] : logins_) {
        std::lock_guard lock(client->loginMutex_);
        // The names are cleared directly, so no client is told and no delegate is called.
        client->loginUser_.clear();
    }
    logins_.clear();
    for (auto& [username, account] : accounts_) {
        if (account.unstoredTry) account.unstoredTry->invalidate();
    }
    accounts_.clear();
    // The file numbers go on counting, so a path handed out before the reset does not come to name
    // a new file.
    files_.clear();
    refusedWords_.clear();
    blocks_.clear();
    reachable_ = true;
}

IMBlockWay IMService::blockWay(const std::string& owner, const std::string& other) const {
    // Looked up with find(), because the index operator would add an empty list for everyone who
    // is asked about.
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
    // A one-way block may grow to both ways, but asking for one way while both are in place gives
    // AlreadyBlocked; to narrow it, unblock first.
    if (auto refusal = imBlockRefusal(owner, imId, blockWay(owner, imId), bothWays)) return refusal;
    if (!accounts_.contains(imId)) return error(IMErrorCode::UserNotFound, "No such user: " + imId);
    blocks_[owner][imId] = bothWays ? IMBlockWay::BothWays : IMBlockWay::Incoming;
    return std::nullopt;
}

std::optional<IMError> IMService::unblock(IMClient* client, const std::string& imId) {
    if (!reachable_) return error(IMErrorCode::ServerNotReachable, "The IM service is not reachable");
    const auto login = std::find_if(logins_.begin(), logins_.end(), [client](const auto& e) { return e.second == client; });
    if (login == logins_.end()) return error(IMErrorCode::NotLoggedIn, "Not logged in");
    // Removing a block that is not there succeeds as well.
    if (auto list = blocks_.find(login->first); list != blocks_.end()) list->second.erase(imId);
    return std::nullopt;
}

void IMService::send(IMClient* client, const std::string& wire,
                     std::function<void(std::optional<IMError>, std::int64_t)> done) {
    std::weak_ptr<IMService> weakSelf = weak_from_this();
    // The client's address is only compared with the entries of logins_, so a client that is gone
    // by the time this runs is simply not logged in. If the service itself is gone, `done` is not
    // called.
    RunLoop::main().post([weakSelf, client, wire, done = std::move(done)] {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!self->reachable_) return done(error(IMErrorCode::ServerNotReachable, "The IM service is not reachable"), 0);
        auto message = fromWire(wire);
        if (!message) return done(error(IMErrorCode::InvalidMessage, "The message cannot be read"), 0);
        if (message->messageType != IMConversationType::Chat)
            return done(error(IMErrorCode::InvalidMessage, "Only one-to-one chats are hosted"), 0);
        const auto login = std::find_if(self->logins_.begin(), self->logins_.end(),
                                        [client](const auto& entry) { return entry.second == client; });
        if (login == self->logins_.end()) return done(error(IMErrorCode::NotLoggedIn, "Not logged in"), 0);
        // Nobody can write in another account's name: the sender in the wire must be the account
        // this client is logged in to.
        if (message->from != login->first)
            return done(error(IMErrorCode::SenderRefused, "The sender is not the logged-in account"), 0);
        const auto text = searchableText(*message);
        for (const auto& word : self->refusedWords_) {
            // An empty word is found in every text and would refuse every message, hence the first
            // test.
            if (!word.empty() && text.find(word) != std::string::npos)
                return done(error(IMErrorCode::MessageContentRefused, "The message's content was refused"), 0);
        }
        if (!self->accounts_.contains(message->to))
            return done(error(IMErrorCode::UserNotFound, "No such receiver"), 0);
        // If A blocks B one way, B's messages to A are refused while A's to B pass. If A blocks B
        // both ways, both are refused. The receiver's block has to be the first argument.
        if (imBlockRefuses(self->blockWay(message->to, message->from), self->blockWay(message->from, message->to)))
            return done(error(IMErrorCode::Blocked, "One of the two blocks the other"), 0);
        // The service's own time, whatever the sender's clock says.
        message->timestamp = nowMillis();
        // To a client that is logged in this only posts the delivery, so the sender hears of its
        // success before the receiver gets the message. The account was checked above, so the
        // result needs no look.
        self->route(message->to, toWire(*message));
        done(std::nullopt, message->timestamp);
    });
}

void IMService::sendReceipt(IMClient* client, const IMReceipt& receipt,
                            std::function<void(std::optional<IMError>)> done) {
    std::weak_ptr<IMService> weakSelf = weak_from_this();
    RunLoop::main().post([weakSelf, client, receipt, done = std::move(done)] {
        auto self = weakSelf.lock();
        if (!self) return;
        const auto login = std::find_if(self->logins_.begin(), self->logins_.end(),
                                        [client](const auto& entry) { return entry.second == client; });
        if (login == self->logins_.end()) return done(error(IMErrorCode::NotLoggedIn, "Not logged in"));
        // The reader is answered before the receipt is passed on, and also when its addressee has
        // no account; such a receipt is dropped.
        done(std::nullopt);
        IMReceipt sent = receipt;
        sent.from = login->first;   // who read it is the one logged in, whatever the receipt says
        if (IMClient* sender = self->clientOf(sent.to)) sender->receiptArrived(sent);
        else if (auto account = self->accounts_.find(sent.to); account != self->accounts_.end())
            account->second.receipts.push_back(sent);   // waits, like a message, for the sender's login
    });
}

std::string IMService::upload(std::vector<std::uint8_t> data) {
    const std::string path = fmt::format("files/{}", nextFile_++);
    files_[path] = std::move(data);
    return path;
}

const std::vector<std::uint8_t>* IMService::file(const std::string& remotePath) const {
    auto it = files_.find(remotePath);
    // Points into files_ and is good only while the entry stays, so a caller that needs the bytes
    // longer copies them.
    return it == files_.end() ? nullptr : &it->second;
}

bool IMService::route(const std::string& receiver, std::string wire) {
    auto it = accounts_.find(receiver);
    // False has one meaning, an unknown receiver; kept offline counts as routed.
    if (it == accounts_.end()) return false;
    if (clientOf(receiver)) {
        // To the client logged in when its turn comes (kept offline if none is by then).
        RunLoop::main().post([weakSelf = weak_from_this(), receiver, wire = std::move(wire)]() mutable {
            if (auto self = weakSelf.lock()) self->handOver(receiver, {std::move(wire)});
        });
    } else {
        it->second.offline.push_back(std::move(wire));
    }
    return true;
}

// Puts what a client could not store in front of the offline messages, since it was handed out
// earlier: unstored 2, 3 and offline 4, 5 become 2, 3, 4, 5. The pending try is called off, or it
// would run for messages that now wait for a login, and the wait starts from the shortest again.
void IMService::unstoredToOffline(Account& account) {
    account.offline.insert(account.offline.begin(), std::make_move_iterator(account.unstored.begin()),
                           std::make_move_iterator(account.unstored.end()));
    account.unstored.clear();
    if (account.unstoredTry) account.unstoredTry->invalidate();
    account.unstoredTry.reset();
    if (account.unstoredWait) account.unstoredWait->reset();
}

void IMService::handOver(const std::string& username, std::vector<std::string> wires) {
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return;
    auto& account = it->second;
    IMClient* client = clientOf(username);
    if (!client) {
        account.offline.insert(account.offline.end(), std::make_move_iterator(wires.begin()),
                               std::make_move_iterator(wires.end()));
        return;
    }
    IMMessages messages;
    // The wires are kept beside the decoded messages because those move into received(), while
    // keepUnstored() needs something to hand over again.
    std::vector<std::string> readable;
    for (auto& wire : wires) {
        if (auto message = fromWire(wire)) {
            messages.push_back(std::move(message));
            readable.push_back(std::move(wire));
        } else {
            logWarning("im: a message from the service that cannot be read was dropped");
        }
    }
    if (messages.empty()) return;
    // The whole readable batch is kept for another try, even if part of it was stored; the client
    // knows those by sender and id.
    if (!client->received(std::move(messages), false)) return keepUnstored(username, std::move(readable));
    // With nothing left unstored the next failure starts from the shortest wait again.
    if (account.unstored.empty() && account.unstoredWait) account.unstoredWait->reset();
}

void IMService::keepUnstored(const std::string& username, std::vector<std::string> wires) {
    auto it = accounts_.find(username);
    if (it == accounts_.end() || wires.empty()) return;
    auto& account = it->second;
    account.unstored.insert(account.unstored.end(), std::make_move_iterator(wires.begin()),
                            std::make_move_iterator(wires.end()));
    // One timer serves an account: whatever fails meanwhile joins the list and goes with it.
    if (account.unstoredTry && account.unstoredTry->isValid()) return;   // handed over with the next try
    if (!account.unstoredWait) account.unstoredWait = std::make_shared<IMBackoff>();
    // The wait object stays with the account between tries, so repeated failures go on from where
    // the back-off was.
    account.unstoredTry = RunLoop::main().postAfter(account.unstoredWait->next(), [weakSelf = weak_from_this(), username] {
        if (auto self = weakSelf.lock()) self->handOverUnstored(username);
    });
}

void IMService::handOverUnstored(const std::string& username) {
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return;
    auto& account = it->second;
    if (!clientOf(username)) return unstoredToOffline(account);
    // Timer and list are emptied before the hand-over, because a renewed failure comes back
    // through keepUnstored(), which adds to the list and needs to see no pending timer in order to
    // post one.
    account.unstoredTry.reset();
    auto wires = std::move(account.unstored);
    account.unstored.clear();
    handOver(username, std::move(wires));
}

std::optional<IMError> IMService::checkLogin(const std::string& username, const std::string& password) {
    if (username.empty()) return IMError{IMErrorCode::InvalidUsername, "The user name is empty"};
    // On the shared service the first login with a password opens the account and fixes that
    // password: "a" with "x" succeeds, and "a" with "y" then gives AuthenticationFailed. An empty
    // password opens nothing.
    if (opensAccounts_ && !accounts_.contains(username) && !password.empty()) accounts_[username].password = password;
    auto it = accounts_.find(username);
    if (it == accounts_.end()) return IMError{IMErrorCode::UserNotFound, "No such user: " + username};
    if (it->second.password != password) return IMError{IMErrorCode::AuthenticationFailed, "Wrong password"};
    return std::nullopt;
}

void IMService::attach(const std::string& username, IMClient* client) {
    // One device per account: the client logged in there before is logged out.
    IMClient* earlier = clientOf(username);
    // The earlier client is looked up before this overwrites its entry, and told last, when the
    // service already has the new login in place. If it reacts to kicked() it finds itself logged
    // out.
    logins_[username] = client;
    // What the earlier client could not store comes with this login.
    if (auto account = accounts_.find(username); account != accounts_.end())
        unstoredToOffline(account->second);
    if (earlier && earlier != client) earlier->kicked();
}

void IMService::detach(IMClient* client) {
    // Matches by address and removes every entry of this client, so that no pointer to it stays
    // behind.
    std::erase_if(logins_, [&](const auto& entry) {
        if (entry.second != client) return false;
        // What it could not store waits for the account's next login.
        if (auto account = accounts_.find(entry.first); account != accounts_.end())
            unstoredToOffline(account->second);
        return true;
    });
}

IMClient* IMService::clientOf(const std::string& username) const {
    auto it = logins_.find(username);
    // Null when nobody is logged in. The pointer stays good because a client removes itself
    // through detach() when it is destroyed.
    return it == logins_.end() ? nullptr : it->second;
}

}  // namespace platform::kits
