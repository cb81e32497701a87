#pragma once
// What an IM client needs of its service, one link per logged-in client: the login (which brings
// the messages that waited), log-off, the device token, uploads and downloads of attachment
// files, sending a message and a read receipt, and the block list. Two links speak it: one to the in-process
// IMService (IMKit.cpp) and one to the stand-in's IM service over HTTP (IMRemote.h). Messages
// travel as the wire text of IMWire.h. Every completion runs on a later turn of the main loop;
// nothing runs after cancelAll(). Main thread only.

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
};

struct IMSendResult {
    std::optional<IMError> error;
    std::int64_t timestamp = 0;   // the service's time for the message, when it took it
};

struct IMFetchResult {
    std::optional<std::vector<std::uint8_t>> data;
    std::optional<IMError> error;
};

struct IMUploadResult {
    std::string remotePath;
    std::optional<IMError> error;
};

// What the service pushes to a logged-in client.
class IMLinkEvents {
public:
    virtual ~IMLinkEvents() = default;
    virtual void linkReceived(std::vector<std::string> wires) = 0;
    virtual void linkReceipt(const IMReceipt& receipt) = 0;
    virtual void linkKicked() = 0;   // the account logged in on another device
};

class IMServiceLink {
public:
    virtual ~IMServiceLink() = default;
    virtual void login(const std::string& username, const std::string& password, const std::string& deviceToken,
                       std::function<void(IMLoginResult)> done) = 0;
    virtual void logoff(bool unbindDeviceToken) = 0;
    virtual void bindDeviceToken(const std::string& deviceToken) = 0;
    virtual void upload(std::vector<std::uint8_t> data, std::function<void(IMUploadResult)> done) = 0;
    virtual void download(const std::string& remotePath, std::function<void(IMFetchResult)> done) = 0;
    virtual void send(const std::string& wire, std::function<void(IMSendResult)> done) = 0;
    virtual void sendReceipt(const IMReceipt& receipt) = 0;
    // Blocks or unblocks an IM id for the logged-in account. Unlike the rest, these hold the
    // calling thread until the service has answered, at most `timeout`.
    virtual std::optional<IMError> block(const std::string& imId, bool bothWays, Duration timeout) = 0;
    virtual std::optional<IMError> unblock(const std::string& imId, Duration timeout) = 0;
    // Drops every exchange in flight without calling its completion.
    virtual void cancelAll() = 0;
};

}  // namespace platform::kits
