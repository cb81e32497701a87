#pragma once
// An evicting memory cache: keys to values, with an optional limit on the number of entries
// and on their total cost. When a limit is passed, the least recently used entries go first.
// Reading an entry counts as using it. Safe to use from any thread.

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace platform {

template <typename Key, typename Value, typename Hash = std::hash<Key>>
class Cache {
public:
    // 0 means no limit (the default for both).
    void setCountLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        countLimit_ = limit;
        evict();
    }
    void setTotalCostLimit(std::size_t limit) {
        std::lock_guard lock(mutex_);
        costLimit_ = limit;
        evict();
    }

    std::optional<Value> object(const Key& key) {
        std::lock_guard lock(mutex_);
        auto it = index_.find(key);
        if (it == index_.end()) return std::nullopt;
        entries_.splice(entries_.begin(), entries_, it->second);
        return it->second->value;
    }

    void setObject(const Key& key, Value value, std::size_t cost = 0) {
        std::lock_guard lock(mutex_);
        erase(key);
        entries_.push_front(Entry{key, std::move(value), cost});
        index_.emplace(key, entries_.begin());
        totalCost_ += cost;
        evict();
    }

    void removeObject(const Key& key) {
        std::lock_guard lock(mutex_);
        erase(key);
    }

    void removeAllObjects() {
        std::lock_guard lock(mutex_);
        entries_.clear();
        index_.clear();
        totalCost_ = 0;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return entries_.size();
    }
    std::size_t totalCost() const {
        std::lock_guard lock(mutex_);
        return totalCost_;
    }

private:
    struct Entry {
        Key key;
        Value value;
        std::size_t cost;
    };
    using Entries = std::list<Entry>;  // most recently used first

    void erase(const Key& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return;
        totalCost_ -= it->second->cost;
        entries_.erase(it->second);
        index_.erase(it);
    }

    void evict() {
        while (!entries_.empty() && ((countLimit_ && entries_.size() > countLimit_) ||
                                     (costLimit_ && totalCost_ > costLimit_)))
            erase(entries_.back().key);
    }

    mutable std::mutex mutex_;
    Entries entries_;
    std::unordered_map<Key, typename Entries::iterator, Hash> index_;
    std::size_t countLimit_ = 0, costLimit_ = 0, totalCost_ = 0;
};

}  // namespace platform
