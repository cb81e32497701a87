#pragma once
// What an IM client needs of its service, one link per logged-in client: the login (which brings
// the messages that waited), log-off, the device token, uploads and downloads of attachment
// files, sending a message and a read receipt, and the block list. Two links speak it: one to the in-process
// IMService (IMKit.cpp) and one to the stand-in's IM service over HTTP (IMRemote.h). Messages
// travel as the wire text of IMWire.h. Every completion runs on a later turn of the main loop;
// nothing runs after cancelAll(). Main thread only.
//
// A link that finds its session gone (the service no longer knows it, or cannot be reached for a
// while) says so once through linkLost() and does nothing more; the client logs in again on a
// new link, waiting longer after each failure (IMBackoff).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/kits/IMKit.h"

namespace platform::kits {

struct IMLoginResult {
    std::optional<IMError> error;
    std::vector<std::string> offline;   // wire texts of the messages that waited, oldest first
    Duration retryAfter{0};             // the least wait before the next try the service asked for
};

// How long to wait before the next attempt after failures in a row: the setting
// "IMReconnectInitialSeconds" (1) after the first, doubling up to "IMReconnectMaxSeconds" (60).
// Waits run on the main loop's clock.
//
// Each wait is spread at random, between three quarters of it and all of it, so that the clients
// a restart of the service cut off at one moment do not all come back at the same instants. The
// draw is random unless set (setDraw: tests fix it); on a manual clock, with none set, every wait
// is its whole length. The service may ask for a least wait (a 503's
// "Retry-After"): a try waits at least that, drawn between it and a quarter more (atLeast).
class IMBackoff {
public:
    // The wait before the next attempt; each call doubles the one after.
    Duration next();
    // A success: the next failure waits the initial time again.
    void reset() { failures_ = 0; }
    int failures() const { return failures_; }

    // `wait` spread: between three quarters of it and all of it.
    static Duration spread(Duration wait);
    // The wait before a try the service asked to come no sooner than `least` from now: `wait`
    // when longer, else `least` spread between itself and a quarter more.
    static Duration atLeast(Duration wait, Duration least);
    // The longest wait between tries: the setting "IMReconnectMaxSeconds" (60), at least the
    // initial one. A least wait the service asks for is cut to it.
    static Duration longest();
    // Sets where the spread's draws come from: a number from 0 to 1 each (1: the whole wait, and
    // the least wait itself); none: random. Main thread only.
    static void setDraw(std::function<double()> draw);

private:
    int failures_ = 0;
};

// Whether an error means the service no longer knows the session (it must be logged in again),
// rather than a failure of one exchange.
inline bool isSessionLost(const std::optional<IMError>& error) {
    return error && error->code == IMErrorCode::NotLoggedIn;
}

// Whether an error is a failure of the way to the service (no connection, a reset, no answer in
// time, a server error or an answer that cannot be read) rather than the service's refusal: the
// same exchange may well succeed once the service is back.
inline bool isTransportFailure(const std::optional<IMError>& error) {
    return error && (error->code == IMErrorCode::ServerNotReachable || error->code == IMErrorCode::ServiceUnavailable);
}

struct IMSendResult {
    std::optional<IMError> error;
    std::int64_t timestamp = 0;   // the service's time for the message, when it took it
    Duration retryAfter{0};       // the least wait before the next try the service asked for
};

struct IMFetchResult {
    std::optional<std::vector<std::uint8_t>> data;
    std::optional<IMError> error;
};

struct IMUploadResult {
    std::string remotePath;
    std::optional<IMError> error;
    Duration retryAfter{0};   // the least wait before the next try the service asked for
};

// What the service pushes to a logged-in client.
class IMLinkEvents {
public:
    virtual ~IMLinkEvents() = default;
    // Messages for the account; false when one that could be read was not stored, so the link
    // does not confirm it (the service brings it again).
    virtual bool linkReceived(std::vector<std::string> wires) = 0;
    virtual void linkReceipt(const IMReceipt& receipt) = 0;
    virtual void linkKicked() = 0;   // the account logged in on another device
    // The session is gone: the service answered "not logged in", or could not be reached for a while.
    virtual void linkLost() {}
};

class IMServiceLink {
public:
    virtual ~IMServiceLink() = default;
    // `device` names this device, the app's installation where it runs (empty: none), so the
    // service can tell a later login of the same device from one elsewhere.
    virtual void login(const std::string& username, const std::string& password, const std::string& deviceToken,
                       const std::string& device, std::function<void(IMLoginResult)> done) = 0;
    virtual void logoff(bool unbindDeviceToken) = 0;
    virtual void bindDeviceToken(const std::string& deviceToken) = 0;
    virtual void upload(std::vector<std::uint8_t> data, std::function<void(IMUploadResult)> done) = 0;
    virtual void download(const std::string& remotePath, std::function<void(IMFetchResult)> done) = 0;
    virtual void send(const std::string& wire, std::function<void(IMSendResult)> done) = 0;
    // Sends my read receipt; `done` hears none once the service has taken it.
    virtual void sendReceipt(const IMReceipt& receipt, std::function<void(std::optional<IMError>)> done) = 0;
    // The seq of the last event this link has seen; a new link of the same account goes on from
    // it (setCursor before its login), so what was confirmed is not asked for again.
    virtual std::int64_t cursor() const { return 0; }
    virtual void setCursor(std::int64_t after) { (void)after; }
    // The messages the login brought could not all be stored: they are not confirmed (the cursor
    // goes back before the first of them) and are asked for again after a wait.
    virtual void offlineNotStored() {}
    // Blocks or unblocks an IM id for the logged-in account. Unlike the rest, these hold the
    // calling thread until the service has answered, at most `timeout`.
    virtual std::optional<IMError> block(const std::string& imId, bool bothWays, Duration timeout) = 0;
    virtual std::optional<IMError> unblock(const std::string& imId, Duration timeout) = 0;
    // Drops every exchange in flight without calling its completion.
    virtual void cancelAll() = 0;
};

}  // namespace platform::kits
