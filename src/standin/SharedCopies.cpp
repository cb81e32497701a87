#include "standin/SharedCopies.h"

#include <algorithm>
#include <utility>

namespace muyou::standin {

SharedCopies::SharedCopies(std::size_t maxBytes) : maxBytes_(maxBytes), held_(std::make_shared<std::atomic<std::size_t>>(0)) {}

std::shared_ptr<const std::string> SharedCopies::alive(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (auto it = copies_.find(key); it != copies_.end()) {
        if (auto copy = it->second.lock()) return copy;
        copies_.erase(it);
    }
    return nullptr;
}

SharedCopies::Found SharedCopies::find(const std::string& key, const std::function<std::optional<std::string>()>& load) {
    if (auto copy = alive(key)) return {std::move(copy), false};
    // A copy is made by one thread at a time: requests for the same key that come meanwhile find
    // it made once this thread is done, and a burst of different keys costs one copy beyond the
    // bound at most while it is read.
    std::lock_guard making(making_);
    if (auto copy = alive(key)) return {std::move(copy), false};
    if (held_->load() >= maxBytes_) return {nullptr, true};  // no need to read it to know
    auto bytes = load();
    if (!bytes) return {};
    const auto size = bytes->size();
    if (held_->load() + size > maxBytes_) return {nullptr, true};
    *held_ += size;
    std::shared_ptr<const std::string> copy(new std::string(std::move(*bytes)), [held = held_, size](const std::string* gone) {
        *held -= size;
        delete gone;
    });
    std::lock_guard lock(mutex_);
    // The copies no answer holds any more are forgotten whenever the map has doubled, so it holds
    // about as many keys as there are copies alive, at a constant cost a copy.
    if (copies_.size() >= 2 * swept_) {
        std::erase_if(copies_, [](const auto& entry) { return entry.second.expired(); });
        swept_ = std::max<std::size_t>(copies_.size(), 16);
    }
    copies_[key] = copy;
    return {std::move(copy), false};
}

}  // namespace muyou::standin
