#pragma once
// The one holder of what the command road needs to address the server: the application id, the
// session token and the server address that relative command paths are appended to. There is
// exactly one instance, made on first use (thread-safe) and kept to the end of the process; it
// can be neither made elsewhere nor copied, so every reference is to the same object. Used from
// the main thread.

#include <optional>
#include <string>
#include <utility>

namespace muyou {

class NetworkManager {
public:
    static NetworkManager& sharedInstance();

    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // Stores the three values together, replacing the earlier ones; none clears one.
    void startWithAid(std::optional<std::string> aid, std::optional<std::string> sesToken,
                      std::optional<std::string> httpAdress);

    const std::optional<std::string>& aid() const { return aid_; }
    const std::optional<std::string>& sessionToken() const { return sessionToken_; }
    const std::optional<std::string>& httpAdress() const { return httpAdress_; }
    void setHttpAdress(std::optional<std::string> httpAdress) { httpAdress_ = std::move(httpAdress); }

private:
    NetworkManager() = default;

    std::optional<std::string> aid_;
    std::optional<std::string> sessionToken_;
    std::optional<std::string> httpAdress_;
};

}  // namespace muyou
