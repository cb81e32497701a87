#pragma once
// Copies of stored bytes (an IM file, say) that the answers sending them share: answers of the
// same key in flight at once hold one copy between them, made when the first asks and freed when
// the last has left (answers hold it by reference: StandinServer::answerShared).
//
// The copies in flight are bounded twice over, so that clients asking for many large ones and
// reading none of them cannot grow the memory without bound, and none can take the whole bound
// from the others:
//  - each holder (an account, a client's address: those the caller names for an answer) holds
//    copies of its own bound (Holder::maxBytes) at most: a copy counts for a holder once however
//    many of its answers hold it, from the first of them until the last has left;
//  - the copies alive together come to `maxBytes` at most, the last guard.
// A copy that would take one of them past its bound is refused (the caller answers "busy, ask
// again later"), before its bytes are read: the caller claims its size first.

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace muyou::standin {

// Turns by key: one thread at a time has a key's turn, a few more wait for it, and a key that no
// one has or waits for is forgotten, so keys cost memory only while in use.
class Turns {
public:
    // A key's turn, given up when it goes.
    class Turn {
    public:
        Turn(Turns& turns, std::string key) : turns_(&turns), key_(std::move(key)) {}
        Turn(Turn&& other) noexcept : turns_(std::exchange(other.turns_, nullptr)), key_(std::move(other.key_)) {}
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        Turns* turns_;
        std::string key_;
    };
    // Waits for `key`'s turn; none at once when `maxWaiting` threads wait for it already.
    std::optional<Turn> take(const std::string& key, std::size_t maxWaiting);

private:
    struct Key {
        bool taken = false;
        std::size_t waiting = 0;
        std::condition_variable free;
    };
    std::mutex mutex_;
    std::unordered_map<std::string, Key> keys_;
};

class SharedCopies {
public:
    explicit SharedCopies(std::size_t maxBytes);
    SharedCopies(const SharedCopies&) = delete;
    SharedCopies& operator=(const SharedCopies&) = delete;

    // One that the copies its answers hold count for, named with its kind ("account alice"), and
    // the most bytes of them it may hold.
    struct Holder {
        std::string name;
        std::size_t maxBytes;
    };
    using Holders = std::vector<Holder>;

    struct Found {
        std::shared_ptr<const std::string> bytes;  // none when missing or busy
        bool busy = false;                         // the copy would take a bound past its most
    };
    // The copy of `key`'s bytes for an answer of `holders`: the one alive, or one made from what
    // `load` reads, once `size` told (none: there are no such bytes) that it fits. A copy is made
    // for one key at a time, so a burst of requests for it reads it once. `size` and `load` are
    // called with no lock of the caller's.
    Found find(const std::string& key, const Holders& holders, const std::function<std::optional<std::size_t>()>& size,
               const std::function<std::optional<std::string>()>& load);

    // Bytes set aside for a copy about to be made, within the bounds; given back when it goes
    // unused.
    class Claim {
    public:
        Claim(Claim&& other) noexcept;
        Claim& operator=(Claim&& other) noexcept;
        ~Claim() { giveBack(); }

    private:
        friend class SharedCopies;
        struct Ledger;
        Claim(std::shared_ptr<Ledger> ledger, Holders holders, std::size_t bytes);
        void giveBack();
        std::shared_ptr<Ledger> ledger_;
        Holders holders_;
        std::size_t bytes_;
    };
    // Sets `bytes` aside for `holders`; none when that would take a bound past its most.
    std::optional<Claim> claim(const Holders& holders, std::size_t bytes);
    // The copy of `key` alive now, held for `holders` as well; busy when that would take one of
    // them past its bound; neither when there is none.
    Found alive(const std::string& key, const Holders& holders);
    // Makes `bytes` the copy of `key`, held for the holders of `claim`, which set its size (or
    // more) aside.
    std::shared_ptr<const std::string> keep(const std::string& key, std::string bytes, Claim claim);

    // The bytes of the copies alive now, and those claimed.
    std::size_t bytesHeld() const;

private:
    using Ledger = Claim::Ledger;
    struct Holding;
    // The copy `copy` of `key`, held for `holders` (each charged once), as an answer holds it;
    // holds the mutex.
    std::shared_ptr<const std::string> holdLocked(const std::string& key, const std::shared_ptr<const std::string>& copy,
                                                  const Holders& holders);
    // A share of `copy` for `holder`, charged already; holds the mutex.
    std::shared_ptr<Holding> holdingLocked(const std::string& key, const std::shared_ptr<const std::string>& copy, const Holder& holder);
    // What an answer holds of `copy`: its holders' shares of it.
    static std::shared_ptr<const std::string> shared(const std::shared_ptr<const std::string>& copy,
                                                     std::vector<std::shared_ptr<Holding>> holdings);

    // Counted apart from the copies, which may outlive this.
    std::shared_ptr<Ledger> ledger_;
    mutable std::mutex mutex_;   // the maps'
    std::unordered_map<std::string, std::weak_ptr<const std::string>> copies_;   // by key
    std::unordered_map<std::string, std::weak_ptr<Holding>> holdings_;         // by holder and key
    std::size_t swept_ = 16;     // the maps' size after they were last swept
    Turns making_;
};

}  // namespace muyou::standin
