/*
 * Moves samples through a ring indexed by two counters that only grow: a slot is a counter modulo
 * the ring's size, and the difference of the counters is the fill. The pushing side stores
 * `pushed_` and the taking side `taken_`, each with release once its copying is done, and each
 * side loads the other's counter with acquire. This works for one thread on each side only.
 */
#include "platform/media/AudioSampleQueue.h"

#include <algorithm>
#include <cstring>

namespace platform {

// A capacity of 0 becomes 1, so `% buffer_.size()` never has a zero divisor.
AudioSampleQueue::AudioSampleQueue(std::size_t capacity) : buffer_(std::max<std::size_t>(capacity, 1)) {}

std::size_t AudioSampleQueue::push(const std::int16_t* samples, std::size_t count) {
    return pushBytes(reinterpret_cast<const std::uint8_t*>(samples), count * sizeof(std::int16_t));
}

std::size_t AudioSampleQueue::pushBytes(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t count = length / sizeof(std::int16_t);
    const std::uint64_t pushed = pushed_.load(std::memory_order_relaxed);
    // Acquire: the consumer has finished reading the slots it has released.
    const std::uint64_t taken = taken_.load(std::memory_order_acquire);
    const std::size_t room = buffer_.size() - static_cast<std::size_t>(pushed - taken);
    const std::size_t accepted = std::min(count, room);
    for (std::size_t i = 0; i < accepted;) {
        // Up to the end of the ring, then from its start.
        const std::size_t slot = static_cast<std::size_t>((pushed + i) % buffer_.size());
        // In a ring of 8 with `pushed` at 6 and 5 accepted, the first run is 2 samples at slot 6
        // and the second 3 at slot 0.
        const std::size_t run = std::min(accepted - i, buffer_.size() - slot);
        std::memcpy(buffer_.data() + slot, bytes + i * sizeof(std::int16_t), run * sizeof(std::int16_t));
        i += run;
    }
    // Release: the samples are in their slots before the consumer sees them counted.
    pushed_.store(pushed + accepted, std::memory_order_release);
    if (accepted < count) dropped_.fetch_add(count - accepted, std::memory_order_relaxed);
    return accepted;
}

std::size_t AudioSampleQueue::takeAll(std::vector<std::int16_t>& out) {
    const std::uint64_t taken = taken_.load(std::memory_order_relaxed);
    const std::uint64_t pushed = pushed_.load(std::memory_order_acquire);
    const auto count = static_cast<std::size_t>(pushed - taken);
    out.reserve(out.size() + count);
    for (std::size_t i = 0; i < count;) {
        const std::size_t slot = static_cast<std::size_t>((taken + i) % buffer_.size());
        const std::size_t run = std::min(count - i, buffer_.size() - slot);
        out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(slot),
                   buffer_.begin() + static_cast<std::ptrdiff_t>(slot + run));
        i += run;
    }
    // Stored after the copying, because from here on the producer may overwrite these slots.
    taken_.store(taken + count, std::memory_order_release);
    return count;
}

}  // namespace platform
