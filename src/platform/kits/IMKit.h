#pragma once
// The instant-messaging kit: a client (IMClient) of an IM service (IMService) of our own.
//
// The service keeps IM accounts with their passwords, each account's conversations with their
// unread counts, the device token bound to each account, and which clients are logged in. One
// service serves the process (IMService::shared()); several clients can share it, so a test can
// put two users side by side. The service allows one device per account: a client that logs in
// to an account already logged in elsewhere makes the earlier client's delegates hear
// didLoginFromOtherDevice, and that client is logged out.
//
// The client is what the app talks to (IMClient::shared()): registration with an app key, the
// application's life cycle, asynchronous login (its completion always runs later, on the main
// run loop, never inside the call), the automatic-login setting, synchronous log-off that can
// unbind the device token, the logged-in account's conversations, and chat-manager delegates.
// Delegates are held weakly and always called on a later turn of the main run loop (or of the
// loop given when adding them); a delegate removed or gone by then is not called. Every call
// the app makes on the client is recorded in the KitJournal under "im", passwords masked.
//
// Messages, message bodies, receipts and a message store are for the chat screens to add; the
// conversation is an object of the service so that they can grow on it.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/JsonFwd.h"

namespace platform {
class RunLoop;
}

namespace platform::kits {

class IMService;

enum class IMErrorCode {
    InvalidAppKey,            // registerSDK with an empty app key
    InvalidUsername,          // empty user name
    UserNotFound,             // no such IM account
    AuthenticationFailed,     // wrong password
    NotLoggedIn,              // log-off without a login
    ServiceUnavailable,       // the service went away (reset) while a login was on its way
};

struct IMError {
    IMErrorCode code;
    std::string description;
};

// What a successful login reports.
struct IMLoginInfo {
    std::string username;
};

enum class IMConversationType { Chat, GroupChat, ChatRoom };

// One conversation of an account with another party (`chatter`), as the service keeps it.
class IMConversation {
public:
    IMConversation(std::string chatter, IMConversationType type) : chatter_(std::move(chatter)), type_(type) {}

    const std::string& chatter() const { return chatter_; }
    IMConversationType conversationType() const { return type_; }
    int unreadMessagesCount() const { return unread_; }

private:
    friend class IMService;
    std::string chatter_;
    IMConversationType type_;
    int unread_ = 0;
};

using IMConversations = std::vector<std::shared_ptr<IMConversation>>;

// The chat manager's delegate. Every method is optional: the defaults do nothing.
class IMClientDelegate {
public:
    virtual ~IMClientDelegate() = default;
    virtual void didUpdateConversationList(const IMConversations& conversations) { (void)conversations; }
    virtual void didUnreadMessagesCountChanged() {}
    virtual void didFinishedReceiveOfflineMessages() {}
    virtual void didFinishedReceiveOfflineCmdMessages() {}
    // The account was logged in on another device; this client is logged out already.
    virtual void didLoginFromOtherDevice() {}
};

class IMClient : public std::enable_shared_from_this<IMClient> {
public:
    using LoginCompletion = std::function<void(const IMLoginInfo& info, const std::optional<IMError>& error)>;

    // The app's client, on IMService::shared().
    static IMClient& shared();
    // A client of its own on `service` (tests: a second device).
    static std::shared_ptr<IMClient> make(std::shared_ptr<IMService> service);

    // --- Registration and the application's life cycle ---
    std::optional<IMError> registerSDK(const std::string& appKey, const std::string& apnsCertName);
    const std::string& appKey() const { return appKey_; }
    const std::string& apnsCertName() const { return apnsCertName_; }
    void didFinishLaunching(const Json& launchOptions);
    void willResignActive();
    void didEnterBackground();
    void willEnterForeground();
    void willTerminate();
    // The device token the push service gave; bound to the account at login.
    void bindDeviceToken(const std::string& deviceToken);
    const std::string& deviceToken() const { return deviceToken_; }

    // --- Login ---
    // Checks the account on the service and reports on a later turn of the main loop: the
    // client is logged in when the completion runs without an error, its device token is bound
    // to the account, and its delegates then hear didFinishedReceiveOfflineMessages (the offline
    // messages a login brings are in). Logging in to another account first logs the earlier one
    // off (its token stays bound there). A reset() before the turn drops the completion.
    void asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion);
    bool isLoggedIn() const { return !loginUser_.empty(); }
    // The logged-in account; empty when logged out.
    const std::string& loginUser() const { return loginUser_; }
    void setIsAutoLoginEnabled(bool enabled);
    bool isAutoLoginEnabled() const { return autoLogin_; }
    // Logs off at once. With `unbindDeviceToken` the account no longer has this device's token,
    // so the IM service's notifications stop reaching the device. An error when not logged in.
    std::optional<IMError> logoff(bool unbindDeviceToken);

    // --- Conversations of the logged-in account (none when logged out) ---
    IMConversations conversations() const;
    int totalUnreadCount() const;

    // --- Delegates ---
    // Adding one already added changes nothing; `queue` null means the main run loop. A
    // delegate that is destroyed is dropped by itself, so removing it in its destructor is
    // allowed but not needed.
    void addDelegate(std::weak_ptr<IMClientDelegate> delegate, RunLoop* queue = nullptr);
    void removeDelegate(const IMClientDelegate* delegate);
    void removeDelegate(const std::shared_ptr<IMClientDelegate>& delegate) { removeDelegate(delegate.get()); }

    // Back to the first state: not registered, logged out, no delegates, no token, automatic
    // login off. Unrecorded.
    void reset();

    explicit IMClient(std::shared_ptr<IMService> service);
    ~IMClient();
    IMClient(const IMClient&) = delete;
    IMClient& operator=(const IMClient&) = delete;

private:
    friend class IMService;
    struct DelegateEntry {
        std::weak_ptr<IMClientDelegate> delegate;
        const IMClientDelegate* identity = nullptr;   // what removeDelegate() compares
        RunLoop* queue = nullptr;
    };
    bool isDelegate(const IMClientDelegate* delegate) const;
    // Calls `method` on each delegate on its queue, on a later turn.
    void notifyDelegates(std::function<void(IMClientDelegate&)> method);
    void kicked();   // the service logged this client out for another device

    std::shared_ptr<IMService> service_;
    std::string appKey_;
    std::string apnsCertName_;
    std::string deviceToken_;
    std::string loginUser_;
    bool autoLogin_ = false;
    std::uint64_t loginGeneration_ = 0;   // tells a login's completion from a later one
    std::vector<DelegateEntry> delegates_;
};

class IMService : public std::enable_shared_from_this<IMService> {
public:
    // The process's service, shared by IMClient::shared() and the app's accounts.
    static const std::shared_ptr<IMService>& shared();
    static std::shared_ptr<IMService> make() { return std::make_shared<IMService>(); }

    // --- Accounts ---
    // Creates the account, or sets a new password on an existing one. False for an empty name.
    bool registerAccount(const std::string& username, const std::string& password);
    bool hasAccount(const std::string& username) const;
    // The device token bound to the account by its last login, if any.
    std::optional<std::string> boundDeviceToken(const std::string& username) const;
    // Whether a client is logged in to the account now.
    bool isLoggedIn(const std::string& username) const;

    // --- Conversations (hooks for tests and for the chat screens to come) ---
    IMConversations conversationsOf(const std::string& username) const;
    // Adds `count` unread messages from `from` to `to`'s conversation with them, creating the
    // conversation. A logged-in client of `to` tells its delegates. False (nothing changes) when
    // `to` has no account or `count` is negative.
    bool deliverUnread(const std::string& to, const std::string& from, int count,
                       IMConversationType type = IMConversationType::Chat);
    // Marks one conversation, or all of them, read.
    void markRead(const std::string& username, const std::string& chatter);
    void markAllRead(const std::string& username);
    // The end of the offline messages (and offline command messages) a login brought.
    void finishOfflineMessages(const std::string& username);
    void finishOfflineCmdMessages(const std::string& username);

    // Another device logs in to `username`: the client logged in there is logged out and its
    // delegates hear didLoginFromOtherDevice.
    void loginFromOtherDevice(const std::string& username);

    // Forgets every account, conversation and login.
    void reset();

private:
    friend class IMClient;
    struct Account {
        std::string password;
        std::optional<std::string> deviceToken;
        std::map<std::string, std::shared_ptr<IMConversation>> conversations;  // by chatter
        std::vector<std::shared_ptr<IMConversation>> order;                    // newest last
    };

    std::optional<IMError> checkLogin(const std::string& username, const std::string& password) const;
    void attach(const std::string& username, IMClient* client);
    void detach(IMClient* client);
    IMClient* clientOf(const std::string& username) const;
    void conversationsChanged(const std::string& username, bool listChanged);

    std::map<std::string, Account> accounts_;
    std::map<std::string, IMClient*> logins_;   // account -> the client logged in to it
};

}  // namespace platform::kits
