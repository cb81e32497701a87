#pragma once
// Copies of stored bytes (an IM file, say) that the answers sending them share: answers of the
// same key in flight at once hold one copy between them, made when the first asks and freed when
// the last has left (answers hold it by reference: StandinServer::answerShared). The copies alive
// together come to `maxBytes` at most: a copy past that is refused (the caller answers "busy,
// ask again later"), so that clients asking for many different large files and reading none of
// them cannot grow the memory without bound. A copy is made by one thread at a time, so a burst
// of requests for the same key reads it once, and the memory a burst costs is one copy too.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace muyou::standin {

class SharedCopies {
public:
    explicit SharedCopies(std::size_t maxBytes);
    SharedCopies(const SharedCopies&) = delete;
    SharedCopies& operator=(const SharedCopies&) = delete;

    struct Found {
        std::shared_ptr<const std::string> bytes;  // none when missing or busy
        bool busy = false;                         // the copy would take the copies past the bound
    };
    // The copy of `key`'s bytes, shared with the answers that hold it already, or made from what
    // `load` reads (none: there are no such bytes). `load` is called with no lock of the caller's.
    Found find(const std::string& key, const std::function<std::optional<std::string>()>& load);
    // The bytes of the copies alive now.
    std::size_t bytesHeld() const { return held_->load(); }

    // The copy of `key` alive now, else none; forgets the copies no answer holds any more.
    std::shared_ptr<const std::string> alive(const std::string& key);

private:
    const std::size_t maxBytes_;
    // Counted by the copies themselves, which may outlive this.
    std::shared_ptr<std::atomic<std::size_t>> held_;
    std::mutex mutex_;                // the map's
    std::mutex making_;               // one copy is made at a time
    std::unordered_map<std::string, std::weak_ptr<const std::string>> copies_;
    std::size_t swept_ = 16;          // the map's size after it was last swept
};

}  // namespace muyou::standin
