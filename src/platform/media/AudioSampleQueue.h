#pragma once
// Hands 16-bit samples from a sound device's thread to the main thread: one producer (the
// device's callback) pushes, one consumer (the recorder's read on the main thread) takes all
// there is. Neither side locks, so the device's thread never waits for the main thread, whose
// turn may take a while. The queue holds at most `capacity` samples: what arrives while it is
// full is dropped, and counted, rather than overwriting samples not yet taken.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

class AudioSampleQueue {
public:
    explicit AudioSampleQueue(std::size_t capacity);
    AudioSampleQueue(const AudioSampleQueue&) = delete;
    AudioSampleQueue& operator=(const AudioSampleQueue&) = delete;

    std::size_t capacity() const { return buffer_.size(); }

    // Producer: appends as many of the `count` samples as there is room for; returns how many.
    std::size_t push(const std::int16_t* samples, std::size_t count);
    // Producer: the same for samples in native byte order at any address (a device's byte
    // buffer); an odd last byte is ignored.
    std::size_t pushBytes(const std::uint8_t* bytes, std::size_t length);

    // Consumer: appends every sample queued, oldest first, to `out`; returns how many.
    std::size_t takeAll(std::vector<std::int16_t>& out);

    // Samples dropped so far because the queue was full.
    std::uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

private:
    std::vector<std::int16_t> buffer_;
    // Samples ever pushed and ever taken; their difference is what the queue holds. Each is
    // written by one side only and read by the other.
    std::atomic<std::uint64_t> pushed_{0};
    std::atomic<std::uint64_t> taken_{0};
    std::atomic<std::uint64_t> dropped_{0};
};

}  // namespace platform
