#pragma once
// Named notifications between parts of the app. Delivery is synchronous, on the posting thread
// (the main thread), to observers in the order they were added. Removing an observer, even while
// a notification is being delivered, guarantees it is not called again.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Json.h"

namespace platform {

struct Notification {
    std::string name;
    const void* object = nullptr;  // the sender, compared by identity; may be none
    Json userInfo;                 // null when there is none
};

using ObserverToken = std::uint64_t;

class NotificationCenter {
public:
    using Handler = std::function<void(const Notification&)>;

    static NotificationCenter& defaultCenter();

    // Observes `name` (empty: every name) from `object` (none: any sender). `owner` groups
    // observers so removeObserver(owner) drops them all, as a screen does when it goes away.
    ObserverToken addObserver(const void* owner, std::string name, Handler handler,
                              const void* object = nullptr);
    void removeObserver(ObserverToken token);
    void removeObserver(const void* owner);
    void removeObserver(const void* owner, const std::string& name);

    void post(const std::string& name, const void* object = nullptr, Json userInfo = nullptr);
    void post(const Notification& notification);

    std::size_t observerCount() const;
    void removeAll();

private:
    struct Entry {
        ObserverToken token;
        const void* owner;
        std::string name;
        const void* object;
        std::shared_ptr<Handler> handler;
        std::shared_ptr<bool> alive;
    };
    std::vector<Entry> entries_;
    ObserverToken nextToken_ = 1;
};

}  // namespace platform
