#pragma once
// The instant-messaging kit: a client (IMClient) of an IM service.
//
// What is final here (the chat screens build on it): every public name of IMClient,
// IMConversation and IMClientDelegate, their meanings as told below, IMErrorCode's 1014
// (MessageContentRefused) and the types of IMMessage.h. Later changes only add members.
//
// The service keeps IM accounts with their passwords, the device token bound to each account,
// which clients are logged in, and the messages and read receipts waiting for an account that is
// logged out (they come at its next login). Two
// services speak the same way to a client: IMService, in this process (unit tests; two clients
// of one service can talk to each other), and the stand-in's IM service over HTTP on the
// loopback (IMRemote.h), which the shared client uses when the setting "IMServiceURL" names it.
// The service allows one device per account: a client that logs in to an account already logged
// in elsewhere makes the earlier client's delegates hear didLoginFromOtherDevice, and that client
// is logged out. The stand-in's service tells devices apart by the client's device id: a later
// login of the same device (an earlier login of it that reached the service late, or the app
// launched again) ends the earlier session as unknown, and that client logs in again by itself.
//
// The session: a client keeps the account of its login (its store, conversations and messages)
// from the call of asyncLogin on, before the service has answered, until it logs off, another
// device takes the account, or the service refuses that first login (then what was sent for it
// meanwhile fails). When the service no
// longer knows the session (it restarted, or answers "not logged in"), or cannot be reached, or
// the first login could not reach it, the client logs in again by itself, waiting longer after
// each failure (IMBackoff in IMServiceLink.h: about 1 s, doubling up to about 60 s, on the main
// loop's clock; while a message of mine waits, at most the setting "IMReconnectWhileSendingSeconds",
// 5 by default, so that it goes within that of the service's return). Each wait is drawn at
// random between three quarters of it and all of it, so that clients a restart of the service cut
// off together do not log in again together; a wait the service asks for (a 503's "Retry-After",
// up to the longest wait) is the least before the next login. Meanwhile isLoggedIn() is false, the account's conversations stay readable,
// sends wait in their order and go once the session is back, and block-list calls fail with
// NotLoggedIn (those with a completion wait for the session, for a while). Messages of mine go to the service one at a time in the order they were sent
// (an attachment's upload holds the messages behind it). A send that fails on its way (no
// connection, a reset, no answer in time, a server error) counts as the session lost: the message
// stays first in the queue and goes again once the client has logged in again. Only the service's
// refusal fails a message, or waiting through an outage for longer than the setting
// "IMSendGiveUpSeconds" (300 by default, on the main loop's clock; counted from the outage's start,
// or from the send when it came later): such a message fails, whichever its place, and the others
// wait on. A message on its way to the service without an answer yet is not given up: the service
// may have taken it, so its answer decides. One whose answer a lost session cut off goes again on
// the next session (as on a new login of the account), and that send's answer decides; until it
// goes, it waits as a message sent at the cut, and fails when that wait is over.
// Messages of mine an earlier run left delivering (the app ended or was killed while they waited)
// go back into the queue in their order when the account's store opens, with their own ids (a
// receiver that has one already drops the repeat), counted as waiting since they were sent; those
// older than the setting's time fail then.
//
// A log-off ends a login under way too: its answer is dropped (a session it opened on the service
// is logged off) and it is not tried again.
//
// The client is what the app talks to (IMClient::shared()): registration with an app key, the
// application's life cycle, asynchronous login (its completion always runs later, on the main
// run loop, never inside the call), the automatic-login setting, synchronous log-off that can
// unbind the device token, the logged-in account's conversations and their messages, sending,
// read receipts, fetching attachments, and chat-manager delegates. Messages live in a store of
// the account on this device (IMStore.h: one SQLite file per account in the home folder), so
// messages, their states, flags and extensions outlive the process.
//
// Delegates are held weakly and always called on a later turn of the main run loop (or of the
// loop given when adding them); a delegate removed or gone by then is not called. Every call
// the app makes on the client is recorded in the KitJournal under "im", passwords masked.
//
// Main thread only, except where a member says it is thread-safe (what the chat screen's worker
// calls: loading pages, marking read, read receipts, saving extensions, the login name).

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/core/JsonFwd.h"
#include "platform/kits/IMMessage.h"

namespace platform {
class RunLoop;
class Timer;
}

namespace platform::kits {

class IMClient;
class IMService;
class IMStore;
class IMServiceLink;
class IMClientEvents;
class InProcessLink;
class IMBackoff;
enum class IMBlockWay;

enum class IMErrorCode {
    InvalidAppKey = 1,          // registerSDK with an empty app key
    InvalidUsername = 2,        // empty user name
    UserNotFound = 3,           // no such IM account
    AuthenticationFailed = 4,   // wrong password
    NotLoggedIn = 5,            // log-off, send or fetch without a login
    ServiceUnavailable = 6,     // the service went away (reset) while a request was on its way
    ServerNotReachable = 7,     // no answer from the service (down, or the connection broke)
    InvalidMessage = 8,         // a message without a receiver or a body, or a body it cannot send
    SenderRefused = 9,          // the service refused a message whose sender is not the login
    FileNotFound = 10,          // an attachment that is neither on this device nor on the service
    TooLarge = 11,              // an attachment over the service's limit
    Blocked = 12,               // a message between two accounts one of which blocks the other
    AlreadyBlocked = 13,        // a block asked for that is in place already
    StorageFailed = 14,         // the message could not be written to this device's store
    MessageContentRefused = 1014,  // the service refused the message's content (its word list)
};

struct IMError {
    IMErrorCode code;
    std::string description;
    // The code as a number (1014 for refused content).
    int errorCode() const { return static_cast<int>(code); }
};

// What a successful login reports.
struct IMLoginInfo {
    std::string username;
};

// One conversation of the logged-in account with another party (`chatter`): its messages in
// the account's store and its unread count.
class IMConversation : public std::enable_shared_from_this<IMConversation> {
public:
    IMConversation(std::string chatter, IMConversationType type, std::shared_ptr<IMStore> store = nullptr,
                   std::weak_ptr<IMClient> client = {});

    const std::string& chatter() const { return chatter_; }
    IMConversationType conversationType() const { return type_; }
    // Received messages not yet read. Thread-safe.
    int unreadMessagesCount() const { return unread_; }

    // Whether messages arriving for it are announced (on by default; the chat screen turns it on).
    void enableReceiveMessage(bool enabled) { receiving_ = enabled; }
    bool isReceivingMessages() const { return receiving_; }

    // Up to `count` messages stamped before `before` (Unix milliseconds), oldest first: the
    // newest `count` of them. Thread-safe; costs the same however many messages are stored.
    IMMessages loadNumbersOfMessages(int count, std::int64_t before) const;
    IMMessages loadAllMessages() const;
    // The newest message, none when there is none. Thread-safe.
    IMMessageRef latestMessage() const;
    IMMessageRef loadMessageWithId(const std::string& messageId) const;

    // Marks one message read (or unread). True when its flag changed. Thread-safe: the unread
    // count changes at once, the delegates hear of it on the main loop.
    bool markMessageWithId(const std::string& messageId, bool asRead);
    // Marks every message read (or unread). Thread-safe, as above.
    void markAllMessagesAsRead(bool asRead);
    // Removes one message from the store. True when it was there.
    bool removeMessageWithId(const std::string& messageId);
    // Removes the message of `sender` with that id (a peer may use an id of mine). True when it
    // was there.
    bool removeMessage(const std::string& sender, const std::string& messageId);
    void removeAllMessages();

private:
    friend class IMService;
    friend class IMClient;
    void unreadChanged();
    // Marks every message read (or unread) without telling; true when the count changed.
    bool setAllRead(bool asRead);
    std::string chatter_;
    IMConversationType type_;
    std::shared_ptr<IMStore> store_;
    std::weak_ptr<IMClient> client_;
    std::atomic<int> unread_{0};
    std::atomic<bool> receiving_{true};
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

    // --- Messages (main loop) ---
    // A send (or resend) ended: the message's deliveryState tells how (2 delivered, 3 failed).
    // `error` is the reason of a failure.
    virtual void didSendMessage(const IMMessageRef& message, const std::optional<IMError>& error) {
        (void)message, (void)error;
    }
    // A message arrived for the logged-in account, stored already; command messages come to
    // didReceiveCmdMessage instead.
    virtual void didReceiveMessage(const IMMessageRef& message) { (void)message; }
    virtual void didReceiveCmdMessage(const IMMessageRef& message) { (void)message; }
    // The peer read one of my messages; its isReadAcked is set in the store already.
    virtual void didReceiveHasReadResponse(const IMReceipt& receipt) { (void)receipt; }
    // A fetch of a message's attachment or thumbnail ended; on success its download state is 1.
    virtual void didMessageAttachmentsStatusChanged(const IMMessageRef& message, const std::optional<IMError>& error) {
        (void)message, (void)error;
    }
    // How far a fetch has come (0..1).
    virtual void didFetchingMessageAttachments(const IMMessageRef& message, float progress) {
        (void)message, (void)progress;
    }
    // The service reported an error for a message of mine after taking it (1014: its content
    // was refused). Comes before didSendMessage of the same message.
    virtual void didReceiveMessageId(const std::string& messageId, const std::string& chatter, const IMError& error) {
        (void)messageId, (void)chatter, (void)error;
    }
    // The messages (and command messages) that waited for this account while it was logged
    // out, of every conversation, oldest first; stored already. Heard at login before
    // didFinishedReceiveOfflineMessages, and only when there are some.
    virtual void didReceiveOfflineMessages(const IMMessages& messages) { (void)messages; }
    virtual void didReceiveOfflineCmdMessages(const IMMessages& messages) { (void)messages; }
};

class IMClient : public std::enable_shared_from_this<IMClient> {
public:
    using LoginCompletion = std::function<void(const IMLoginInfo& info, const std::optional<IMError>& error)>;

    // The app's client, on IMService::shared().
    static IMClient& shared();
    // A client of its own on `service` (tests: a second device).
    static std::shared_ptr<IMClient> make(std::shared_ptr<IMService> service);
    // A client of the stand-in's IM service at `baseUrl` ("http://127.0.0.1:PORT/im/").
    static std::shared_ptr<IMClient> makeRemote(std::string baseUrl);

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
    // The name of this device, which the app gives from its installation and where it runs
    // (platform/core/DeviceName.h): the same at every launch there, another for a copy of the
    // app's home opened elsewhere. Sent with each login, so that the service tells this device's
    // own later login (one that reached it late, or the app's next launch) from a login on
    // another device, which alone signs this one out. Not the push token, and no secret.
    // Unrecorded: it names the device, it is no step of the app's use of the kit.
    void setDeviceId(std::string deviceId) { deviceId_ = std::move(deviceId); }
    const std::string& deviceId() const { return deviceId_; }

    // --- Login ---
    // Checks the account on the service and reports on a later turn of the main loop: the
    // client is logged in when the completion runs without an error, its device token is bound
    // to the account, and its delegates then hear didFinishedReceiveOfflineMessages (the offline
    // messages a login brings are in). Logging in to another account first logs the earlier one
    // off (its token stays bound there). A reset() before the turn drops the completion.
    void asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion);
    // Whether a session with the service is up now (false while the client logs in again).
    bool isLoggedIn() const { return !loginUser_.empty() && online_; }
    // The account: the one logged in, or the one the client is logging in again to; empty when
    // logged out.
    const std::string& loginUser() const { return loginUser_; }
    void setIsAutoLoginEnabled(bool enabled);
    bool isAutoLoginEnabled() const { return autoLogin_; }
    // Logs off at once, ending a login under way (see above). With `unbindDeviceToken` the account
    // no longer has this device's token, so the IM service's notifications stop reaching the
    // device. An error when there was neither an account nor a login under way.
    std::optional<IMError> logoff(bool unbindDeviceToken);

    // The login information of the account (as loginUser()), none when logged out; its username
    // tells my messages apart.
    // Thread-safe.
    std::optional<IMLoginInfo> loginInfo() const;

    // --- Conversations of the account (none when logged out) ---
    // Every conversation, oldest first (in the order they were made).
    IMConversations conversations() const;
    int totalUnreadCount() const;
    // The conversation with `chatter`, made (empty, unannounced) when there is none. Logged out,
    // one of its own that keeps nothing (a send on it fails as not logged in). None when `chatter`
    // is empty.
    std::shared_ptr<IMConversation> conversationForChatter(const std::string& chatter,
                                                           IMConversationType type = IMConversationType::Chat);
    // Reads the conversations of the account's store again, without announcing them.
    void loadAllConversationsFromDatabase();
    // Removes a conversation (with its messages when asked) and announces the new list. False
    // when there was none.
    bool removeConversationByChatter(const std::string& chatter, bool deleteMessages);
    // The same for several, without announcing.
    void removeConversationsByChatters(const std::vector<std::string>& chatters, bool deleteMessages);

    // --- Messages ---
    using Progress = std::function<void(float progress)>;
    using FetchCompletion = std::function<void(const IMMessageRef& message, const std::optional<IMError>& error)>;
    // Sends `message` (its `to` and bodies; the chat type, encryption flag and extension as set):
    // gives it an id, its sender (the login), the time and the state Delivering, stores it in
    // the conversation with its receiver (making the conversation, announced), and returns it at
    // once. The outcome comes later on the main loop: the state becomes 2 or 3 and the delegates
    // hear didSendMessage (and didReceiveMessageId first for an error the service reports). An
    // image body is written as JPEG at its options' quality with a thumbnail before it goes up.
    IMMessageRef asyncSendMessage(const IMMessageRef& message, Progress progress = {});
    // Sends a stored message of mine again (same id), as above.
    IMMessageRef asyncResendMessage(const IMMessageRef& message, Progress progress = {});
    // Tells the sender I read `message` and sets its isReadAcked (in the store too). Nothing for
    // my own messages or ones acknowledged already. Thread-safe: the flag is set and the receipt
    // sent on the main loop, so a worker never touches the message.
    void sendReadAckForMessage(const IMMessageRef& message);
    // Fetches the attachment of a received image, video, voice or file into this account's
    // folder, under a name made from the message id. Delegates hear
    // didMessageAttachmentsStatusChanged.
    void asyncFetchMessage(const IMMessageRef& message, Progress progress = {});
    // The same, then `completion` (main loop) before the delegates.
    void asyncFetchMessage(const IMMessageRef& message, Progress progress, FetchCompletion completion);
    // Fetches the thumbnail of a received image or video, then calls `completion` (main loop)
    // and the delegates, as above.
    void asyncFetchMessageThumbnail(const IMMessageRef& message, Progress progress, FetchCompletion completion);
    // Saves the message's extension dictionary to the store. Thread-safe. False when the message
    // is not stored.
    bool updateMessageExtToDB(const IMMessage& message);

    // --- Block list (IMBlockRules.h) ---
    // Blocks `imId` for the logged-in account on the service: its messages are refused from now
    // on and, with `bothWays`, messages to it as well. The call waits for the service's answer,
    // at most the setting "IMBlockTimeoutSeconds" (5 by default); none on success, else why:
    // not logged in, an empty id or the account's own (InvalidUsername), no such account,
    // blocked in that way already (AlreadyBlocked), or no answer (ServerNotReachable).
    std::optional<IMError> blockUser(const std::string& imId, bool bothWays);
    // Lifts whatever block the logged-in account has on `imId`, waiting as above. Success too
    // when there was none.
    std::optional<IMError> unblockUser(const std::string& imId);
    // The same, for a screen that must not fail while the client is logging in again: the call
    // waits for the session to come back, then asks the service, all within the setting's time
    // (real time). `completion` hears the outcome on a later turn of the main loop: none on
    // success, else why (no account: NotLoggedIn; the session not back in time or no answer:
    // ServerNotReachable). A log-off or another device ends the wait with NotLoggedIn; reset()
    // drops the completion.
    using BlockCompletion = std::function<void(const std::optional<IMError>& error)>;
    void blockUser(const std::string& imId, bool bothWays, BlockCompletion completion);
    void unblockUser(const std::string& imId, BlockCompletion completion);

    // The store of the logged-in account (none when logged out); tests look into it.
    std::shared_ptr<IMStore> store() const;

    // --- Delegates ---
    // Adding one already added changes nothing; `queue` null means the main run loop. A
    // delegate that is destroyed is dropped by itself, so removing it in its destructor is
    // allowed but not needed.
    void addDelegate(std::weak_ptr<IMClientDelegate> delegate, RunLoop* queue = nullptr);
    void removeDelegate(const IMClientDelegate* delegate);
    void removeDelegate(const std::shared_ptr<IMClientDelegate>& delegate) { removeDelegate(delegate.get()); }

    // Back to the first state: not registered, logged out, no delegates, no token, no device id,
    // automatic login off. Unrecorded.
    void reset();

    explicit IMClient(std::shared_ptr<IMService> service);
    ~IMClient();
    IMClient(const IMClient&) = delete;
    IMClient& operator=(const IMClient&) = delete;

private:
    friend class IMService;
    friend class IMConversation;
    friend class IMClientEvents;
    friend class InProcessLink;
    struct DelegateEntry {
        std::weak_ptr<IMClientDelegate> delegate;
        const IMClientDelegate* identity = nullptr;   // what removeDelegate() compares
        RunLoop* queue = nullptr;
    };
    bool isDelegate(const IMClientDelegate* delegate) const;
    // Calls `method` on each delegate on its queue, on a later turn.
    void notifyDelegates(std::function<void(IMClientDelegate&)> method);
    void kicked();   // the service logged this client out for another device
    bool hasAccount() const { return !loginUser_.empty(); }
    // Logs in to the wanted account on a new link; `completion` (none for a reconnection) hears
    // the outcome. A login that cannot reach the service keeps the account and tries again.
    void connect(LoginCompletion completion);
    // The session of `link` (none: the current one) is gone: log in again after a wait.
    void sessionLost(const IMServiceLink* link);
    void scheduleReconnect();
    // A message of mine waits: a login waiting longer than the wait while sending comes nearer.
    void hurryReconnect();
    // Sets the next login `wait` from now, or when the service asked for, if later.
    void postReconnect(Duration wait);
    // The service asked for no try sooner than `least` from now (a 503's "Retry-After").
    void noteRetryAfter(Duration least);
    // A login waiting for its turn goes at once (the person tries again by hand).
    void reconnectNow();
    // Takes `username` as the client's account (its store open), the earlier account's link gone.
    void adoptAccount(const std::string& username);
    // Lets the account go: its session ended (unbinding the device token when asked), its waiting
    // sends failed, its store closed.
    void leaveAccount(bool unbindDeviceToken);
    // Ends the account's session for good (log-off, another device, reset): queued sends fail
    // unless `silently`.
    void endAccount(bool silently);
    // Empties the send queue: its messages fail as not logged in unless `silently`.
    void endSends(bool silently);
    // The session the first message was going out on is gone, and its answer with it: the message
    // goes again, from where it was, on the next session (a receiver that has it drops the repeat).
    // Through an outage it waits the setting's time from the cut, as a message sent then.
    void sendCut();
    // The service cannot be reached (or forgot the session): from now on, unless an outage is
    // counted already, each waiting send gives up after the setting's time.
    void outageBegan();
    // The service answers again: sends wait for it as long as it takes.
    void outageEnded();
    // Fails the waiting messages that have waited the setting's time through the outage (but the
    // message itself on its way), and sets the timer for the next.
    void giveUpSends();
    void scheduleGiveUp();
    // Lets the login under way go: its answer is dropped, and a session it opened is logged off.
    void abandonLogin(bool unbindDeviceToken);
    // Sends the read receipt of a received message; marked sent in the store once the service took it.
    void sendReceiptNow(const std::string& sender, const std::string& messageId);

    // What the service brings (main loop): messages for the account, a receipt of the peer.
    // `offline` messages came with the login: stored and announced as a batch. False when one of
    // them could not be stored (the others are kept), so it is not confirmed to the service.
    bool received(IMMessages messages, bool offline);
    void receiptArrived(const IMReceipt& receipt);
    // The link to the service for a login: in process, or the stand-in's when the client is
    // remote (or the shared one and the setting "IMServiceURL" is set).
    std::shared_ptr<IMServiceLink> makeLink(const std::shared_ptr<IMClientEvents>& events);
    // Opens the account's store, reads its conversations and queues again what an earlier run
    // left on its way.
    void openStore(const std::string& username);
    void closeStore();
    std::shared_ptr<IMConversation> conversationFor(const std::string& chatter, IMConversationType type,
                                                    bool announce);
    struct BlockJob;
    // Runs a block-list call now when the session is up, else keeps it until the session is back
    // or its time is over.
    void startBlockJob(const std::shared_ptr<BlockJob>& job);
    // Runs the block-list calls that waited for the session, in their order.
    void runWaitingBlockJobs();
    // Ends a block-list call: its completion on a later turn.
    void finishBlockJob(const std::shared_ptr<BlockJob>& job, std::optional<IMError> outcome);
    // Ends every waiting block-list call with NotLoggedIn, or drops them `silently`.
    void endBlockJobs(bool silently);
    struct SendJob;
    // Queues a message of mine; the queue sends one at a time while the session is up.
    void startSend(const IMMessageRef& message);
    // Messages stamped before this time (Unix ms) have waited longer than the give-up.
    static std::int64_t sendsResumedSince();
    // Queues the store's messages still delivering (an earlier run's), in their order.
    void resumeSends();
    void pumpSends();
    // `retryAfter`: the least wait before the next try the service asked for with a failure.
    void sendEnded(const std::shared_ptr<SendJob>& job, std::optional<IMError> error, std::int64_t timestamp,
                   Duration retryAfter);
    void finishSend(const IMMessageRef& message, std::optional<IMError> error, std::int64_t timestamp);
    void fetchFile(const IMMessageRef& message, bool thumbnail, FetchCompletion completion);
    void announceUnread();

    std::shared_ptr<IMService> service_;   // none for a client of the stand-in
    std::string remoteUrl_;               // the stand-in's IM service, for a remote client
    std::shared_ptr<IMServiceLink> link_;  // the logged-in link
    std::shared_ptr<IMServiceLink> loggingIn_;  // the link of the login under way
    // Logins let go by a log-off, kept until their answer, with whether to unbind the token.
    std::vector<std::pair<std::shared_ptr<IMServiceLink>, bool>> abandonedLogins_;
    std::shared_ptr<IMStore> store_;
    std::map<std::string, std::shared_ptr<IMConversation>> conversations_;  // by chatter
    IMConversations conversationOrder_;                                      // oldest first
    mutable std::mutex loginMutex_;       // guards loginUser_ for other threads' reads
    std::string appKey_;
    std::string apnsCertName_;
    std::string deviceToken_;
    std::string deviceId_;
    std::string loginUser_;
    std::string wantedUser_;              // the account asked for by the last login, until it is given up
    std::string password_;                // of that account, for logging in again
    std::atomic<bool> online_{false};     // a session is up on link_
    std::unique_ptr<IMBackoff> backoff_;  // waits between logins in a row that failed
    std::shared_ptr<Timer> reconnect_;    // the next login of the account, when one waits
    MonoTime retryNotBefore_{};           // no login before this: the service asked for a wait
    std::int64_t cursor_ = 0;             // the last event seen of the account, across its links
    std::deque<std::shared_ptr<SendJob>> outbox_;   // my messages in their order; the first on its way
    std::deque<std::shared_ptr<BlockJob>> blockJobs_;   // block-list calls waiting for the session
    bool sending_ = false;
    // The first message's send found no working service (no answer, a server error, or the
    // session gone) and none has been answered since: a login alone does not end the back-off.
    bool sendsFailing_ = false;
    std::uint64_t sendTicket_ = 0;
    std::shared_ptr<Timer> giveUp_;       // ends the soonest wait to run out when the outage lasts too long
    bool outage_ = false;                 // the service has not answered since a failure
    bool autoLogin_ = false;
    bool accountTaken_ = false;           // a login of the account has succeeded since it was taken
    std::uint64_t loginGeneration_ = 0;   // tells a login's completion from a later one
    std::vector<DelegateEntry> delegates_;
};

class IMService : public std::enable_shared_from_this<IMService> {
public:
    // The process's service, shared by IMClient::shared() and the app's accounts. Unlike a service
    // of make(), it opens an account it does not know at the account's first login (with that
    // password, checked from then on): it is the app's own when no IM service is named, and the
    // signed-in user's IM account is known only to the marketplace.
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

    // --- Hooks for tests ---
    // The conversations of the client logged in to the account (none when nobody is).
    IMConversations conversationsOf(const std::string& username) const;
    // Delivers `count` text messages from `from` to `to` ("1", "2", ...): a logged-in client of
    // `to` stores them in its conversation with `from` (making it) and tells its delegates once
    // for the batch; for a logged-out account they wait as offline messages. False (nothing
    // changes) when `to` has no account or `count` is negative.
    bool deliverUnread(const std::string& to, const std::string& from, int count,
                       IMConversationType type = IMConversationType::Chat);
    // Delivers one message as the service would (its sender is not checked): to the logged-in
    // client of its receiver, else kept for that account's next login. A command body makes a
    // command message. False when the receiver has no account.
    bool deliver(const IMMessage& message);
    // Marks one conversation, or all of them, read on the logged-in client of the account.
    void markRead(const std::string& username, const std::string& chatter);
    void markAllRead(const std::string& username);
    // Messages whose text holds one of these words are refused with 1014.
    void setRefusedWords(std::vector<std::string> words);
    // The service drops every exchange while off: sends and fetches fail as not reachable.
    void setReachable(bool reachable);
    // Messages waiting for the account's next login.
    std::size_t offlineCount(const std::string& username) const;
    // The end of the offline messages (and offline command messages) a login brought.
    void finishOfflineMessages(const std::string& username);
    void finishOfflineCmdMessages(const std::string& username);

    // Another device logs in to `username`: the client logged in there is logged out and its
    // delegates hear didLoginFromOtherDevice.
    void loginFromOtherDevice(const std::string& username);

    // How `owner` blocks `other` now.
    IMBlockWay blockWay(const std::string& owner, const std::string& other) const;

    // Forgets every account, conversation, login and block.
    void reset();

private:
    friend class IMClient;
    friend class InProcessLink;
    struct Account {
        std::string password;
        std::optional<std::string> deviceToken;
        std::vector<std::string> offline;   // wire texts waiting for the next login, oldest first
        std::vector<IMReceipt> receipts;    // read receipts of the account's messages, waiting likewise
        // Wire texts the logged-in client could not store, oldest first: handed over again after
        // a wait (doubling while they fail), or at the next login once it has logged off.
        std::vector<std::string> unstored;
        std::shared_ptr<IMBackoff> unstoredWait;
        std::shared_ptr<Timer> unstoredTry;   // the next handover of the unstored ones, when one waits
    };
    // What a logged-in client's link sends (main loop; `done` on a later turn).
    void send(IMClient* client, const std::string& wire, std::function<void(std::optional<IMError>, std::int64_t)> done);
    void sendReceipt(IMClient* client, const IMReceipt& receipt, std::function<void(std::optional<IMError>)> done);
    std::string upload(std::vector<std::uint8_t> data);
    const std::vector<std::uint8_t>* file(const std::string& remotePath) const;

    // Checks a login; the app's own service opens an account it does not know at its first login.
    std::optional<IMError> checkLogin(const std::string& username, const std::string& password);
    // What a logged-in client's link asks of the block list (answered at once).
    std::optional<IMError> block(IMClient* client, const std::string& imId, bool bothWays);
    std::optional<IMError> unblock(IMClient* client, const std::string& imId);
    void attach(const std::string& username, IMClient* client);
    void detach(IMClient* client);
    IMClient* clientOf(const std::string& username) const;
    // Hands a wire message to the receiver's client on a later turn, or keeps it offline.
    bool route(const std::string& receiver, std::string wire);
    // Gives wire messages to the account's logged-in client now (none logged in: kept offline);
    // what it could not store is kept (keepUnstored).
    void handOver(const std::string& username, std::vector<std::string> wires);
    // Keeps wire messages the account's client could not store, to hand them over after a wait.
    void keepUnstored(const std::string& username, std::vector<std::string> wires);
    // The account's unstored messages: to its logged-in client, else to its offline ones.
    void handOverUnstored(const std::string& username);
    // The account's unstored messages go ahead of its offline ones (they are older), for its next
    // login, which waits for no earlier failure.
    static void unstoredToOffline(Account& account);

    std::map<std::string, Account> accounts_;
    std::map<std::string, IMClient*> logins_;   // account -> the client logged in to it
    std::map<std::string, std::vector<std::uint8_t>> files_;   // uploads by remote path
    std::vector<std::string> refusedWords_;
    std::map<std::string, std::map<std::string, IMBlockWay>> blocks_;   // owner -> blocked -> how
    bool reachable_ = true;
    bool opensAccounts_ = false;   // the app's service: see checkLogin
    std::uint64_t nextFile_ = 1;
};

}  // namespace platform::kits
