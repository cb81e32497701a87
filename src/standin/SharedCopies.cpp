#include "standin/SharedCopies.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace muyou::standin {

std::optional<Turns::Turn> Turns::take(const std::string& key, std::size_t maxWaiting) {
    std::unique_lock lock(mutex_);
    auto& entry = keys_[key];   // an element stays where it is while the map grows
    if (entry.taken) {
        if (entry.waiting >= maxWaiting) return std::nullopt;
        ++entry.waiting;
        entry.free.wait(lock, [&] { return !entry.taken; });
        --entry.waiting;
    }
    entry.taken = true;
    return Turn(*this, key);
}

Turns::Turn::~Turn() {
    if (!turns_) return;
    std::lock_guard lock(turns_->mutex_);
    auto it = turns_->keys_.find(key_);
    it->second.taken = false;
    if (it->second.waiting == 0) turns_->keys_.erase(it);
    else it->second.free.notify_one();
}

// What the copies and claims come to, as a whole and for each holder that holds some.
struct SharedCopies::Claim::Ledger {
    explicit Ledger(std::size_t maxBytes) : maxBytes(maxBytes) {}

    // Counts `bytes` more for each of `holders`, and for the whole when `whole`; false, counting
    // nothing, when one of them would pass its most.
    bool charge(const Holders& holders, std::size_t bytes, bool whole) {
        std::lock_guard lock(mutex);
        if (whole && held + bytes > maxBytes) return false;
        for (const auto& holder : holders) {
            auto it = byHolder.find(holder.name);
            if ((it == byHolder.end() ? 0 : it->second) + bytes > holder.maxBytes) return false;
        }
        if (whole) held += bytes;
        for (const auto& holder : holders) byHolder[holder.name] += bytes;
        return true;
    }
    // Counts `bytes` less for the holder named `name` (none: the whole); forgets a holder that
    // holds nothing.
    void release(const std::string* name, std::size_t bytes) {
        std::lock_guard lock(mutex);
        if (!name) {
            held -= bytes;
            return;
        }
        auto it = byHolder.find(*name);
        if ((it->second -= bytes) == 0) byHolder.erase(it);
    }
    // Counts a claim of `claimed` as a copy of `size`, which may be a little more or less.
    void settle(const Holders& holders, std::size_t claimed, std::size_t size) {
        std::lock_guard lock(mutex);
        held = held - claimed + size;
        for (const auto& holder : holders) {
            auto& bytes = byHolder[holder.name];
            bytes = bytes - claimed + size;
        }
    }

    const std::size_t maxBytes;
    mutable std::mutex mutex;
    std::size_t held = 0;
    std::unordered_map<std::string, std::size_t> byHolder;
};

// One holder's share of a copy, alive while one of its answers holds the copy.
struct SharedCopies::Holding {
    Holding(std::shared_ptr<const std::string> copy, std::shared_ptr<Ledger> ledger, std::string holder)
        : copy(std::move(copy)), ledger(std::move(ledger)), holder(std::move(holder)) {}
    Holding(const Holding&) = delete;
    Holding& operator=(const Holding&) = delete;
    ~Holding() { ledger->release(&holder, copy->size()); }

    const std::shared_ptr<const std::string> copy;
    const std::shared_ptr<Ledger> ledger;
    const std::string holder;
};

SharedCopies::Claim::Claim(std::shared_ptr<Ledger> ledger, Holders holders, std::size_t bytes)
    : ledger_(std::move(ledger)), holders_(std::move(holders)), bytes_(bytes) {}

SharedCopies::Claim::Claim(Claim&& other) noexcept
    : ledger_(std::move(other.ledger_)), holders_(std::move(other.holders_)), bytes_(other.bytes_) {}

SharedCopies::Claim& SharedCopies::Claim::operator=(Claim&& other) noexcept {
    if (this == &other) return *this;
    giveBack();
    ledger_ = std::move(other.ledger_);
    holders_ = std::move(other.holders_);
    bytes_ = other.bytes_;
    return *this;
}

void SharedCopies::Claim::giveBack() {
    if (!ledger_) return;
    ledger_->release(nullptr, bytes_);
    for (const auto& holder : holders_) ledger_->release(&holder.name, bytes_);
    ledger_.reset();
}

SharedCopies::SharedCopies(std::size_t maxBytes) : ledger_(std::make_shared<Ledger>(maxBytes)) {}

std::size_t SharedCopies::bytesHeld() const {
    std::lock_guard lock(ledger_->mutex);
    return ledger_->held;
}

std::optional<SharedCopies::Claim> SharedCopies::claim(const Holders& holders, std::size_t bytes) {
    if (!ledger_->charge(holders, bytes, true)) return std::nullopt;
    return Claim(ledger_, holders, bytes);
}

SharedCopies::Found SharedCopies::alive(const std::string& key, const Holders& holders) {
    std::lock_guard lock(mutex_);
    auto it = copies_.find(key);
    if (it == copies_.end()) return {};
    auto copy = it->second.lock();
    if (!copy) {
        copies_.erase(it);
        return {};
    }
    auto held = holdLocked(key, copy, holders);
    const bool busy = !held;
    return {std::move(held), busy};
}

std::shared_ptr<const std::string> SharedCopies::keep(const std::string& key, std::string bytes, Claim claim) {
    const auto size = bytes.size();
    ledger_->settle(claim.holders_, claim.bytes_, size);
    const auto holders = std::move(claim.holders_);
    claim.ledger_.reset();   // settled: the copy and its holdings give it back
    std::shared_ptr<const std::string> copy(new std::string(std::move(bytes)), [ledger = ledger_, size](const std::string* gone) {
        ledger->release(nullptr, size);
        delete gone;
    });
    std::lock_guard lock(mutex_);
    copies_[key] = copy;
    // Charged already, by the claim.
    std::vector<std::shared_ptr<Holding>> holdings;
    for (const auto& holder : holders) holdings.push_back(holdingLocked(key, copy, holder));
    return shared(copy, std::move(holdings));
}

std::shared_ptr<SharedCopies::Holding> SharedCopies::holdingLocked(const std::string& key, const std::shared_ptr<const std::string>& copy,
                                                                   const Holder& holder) {
    // The copies and holdings no answer holds any more are forgotten whenever the maps have
    // doubled, so they hold about as many keys as are in use, at a constant cost an entry.
    if (copies_.size() + holdings_.size() >= 2 * swept_) {
        std::erase_if(copies_, [](const auto& entry) { return entry.second.expired(); });
        std::erase_if(holdings_, [](const auto& entry) { return entry.second.expired(); });
        swept_ = std::max<std::size_t>(copies_.size() + holdings_.size(), 16);
    }
    auto holding = std::make_shared<Holding>(copy, ledger_, holder.name);
    holdings_[holder.name + '\n' + key] = holding;
    return holding;
}

std::shared_ptr<const std::string> SharedCopies::shared(const std::shared_ptr<const std::string>& copy,
                                                        std::vector<std::shared_ptr<Holding>> holdings) {
    if (holdings.empty()) return copy;
    // Each holding holds the copy itself.
    return {std::make_shared<decltype(holdings)>(std::move(holdings)), copy.get()};
}

std::shared_ptr<const std::string> SharedCopies::holdLocked(const std::string& key, const std::shared_ptr<const std::string>& copy,
                                                            const Holders& holders) {
    std::vector<std::shared_ptr<Holding>> holdings;
    Holders charged;   // those holding it for the first time
    for (const auto& holder : holders) {
        auto it = holdings_.find(holder.name + '\n' + key);
        auto holding = it == holdings_.end() ? nullptr : it->second.lock();
        if (holding && holding->copy == copy) holdings.push_back(std::move(holding));
        else charged.push_back(holder);
    }
    if (!ledger_->charge(charged, copy->size(), false)) return nullptr;
    for (const auto& holder : charged) holdings.push_back(holdingLocked(key, copy, holder));
    return shared(copy, std::move(holdings));
}

SharedCopies::Found SharedCopies::find(const std::string& key, const Holders& holders,
                                       const std::function<std::optional<std::size_t>()>& size,
                                       const std::function<std::optional<std::string>()>& load) {
    if (auto found = alive(key, holders); found.bytes || found.busy) return found;
    // The requests for the same key that come while it is read wait and find it made.
    auto turn = making_.take(key, std::numeric_limits<std::size_t>::max());
    if (auto found = alive(key, holders); found.bytes || found.busy) return found;
    const auto bytes = size();
    if (!bytes) return {};
    auto claimed = claim(holders, *bytes);
    if (!claimed) return {nullptr, true};
    auto loaded = load();
    if (!loaded) return {};
    return {keep(key, std::move(*loaded), std::move(*claimed)), false};
}

}  // namespace muyou::standin
