#include "platform/core/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

ObserverToken NotificationCenter::addObserver(const void* owner, std::string name, Handler handler,
                                              const void* object) {
    const ObserverToken token = nextToken_++;
    entries_.push_back(Entry{token, owner, std::move(name), object,
                             std::make_shared<Handler>(std::move(handler)), std::make_shared<bool>(true)});
    return token;
}

void NotificationCenter::removeObserver(ObserverToken token) {
    std::erase_if(entries_, [&](const Entry& e) {
        if (e.token != token) return false;
        *e.alive = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* owner) {
    std::erase_if(entries_, [&](const Entry& e) {
        if (e.owner != owner) return false;
        *e.alive = false;
        return true;
    });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
    std::erase_if(entries_, [&](const Entry& e) {
        if (e.owner != owner || e.name != name) return false;
        *e.alive = false;
        return true;
    });
}

void NotificationCenter::post(const std::string& name, const void* object, Json userInfo) {
    post(Notification{name, object, std::move(userInfo)});
}

void NotificationCenter::post(const Notification& notification) {
    // Deliver to a snapshot: observers added during delivery wait for the next post, and
    // observers removed during delivery are skipped through their `alive` flag.
    std::vector<std::pair<std::shared_ptr<Handler>, std::shared_ptr<bool>>> targets;
    for (const auto& e : entries_) {
        if (!e.name.empty() && e.name != notification.name) continue;
        if (e.object && e.object != notification.object) continue;
        targets.emplace_back(e.handler, e.alive);
    }
    for (auto& [handler, alive] : targets) {
        if (*alive) (*handler)(notification);
    }
}

std::size_t NotificationCenter::observerCount() const {
    return entries_.size();
}

void NotificationCenter::removeAll() {
    for (auto& e : entries_) *e.alive = false;
    entries_.clear();
}

}  // namespace platform
