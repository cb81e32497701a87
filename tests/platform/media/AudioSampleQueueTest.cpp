// The hand-over of a sound device's samples to the main thread: a producer on its own thread
// gets every sample across whole and in order, through a small ring that wraps and fills many
// times; a full queue drops what does not fit, counts it, and takes samples again once read.

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/media/AudioSampleQueue.h"

namespace {

using platform::AudioSampleQueue;

std::int16_t sampleAt(std::uint64_t index) { return static_cast<std::int16_t>(index * 7919 % 65536 - 32768); }

TEST(AudioSampleQueue, aProducerThreadsSamplesArriveWholeAndInOrder) {
    constexpr std::uint64_t total = 30'000;
    AudioSampleQueue queue(97);  // small and odd: every chunk size meets the ring's end somewhere
    std::uint64_t shortfall = 0;

    // The device's side: chunks of 1 to 40 samples, half as typed samples and half as bytes at an
    // odd address (a device's buffer); what does not fit is offered again once there is room.
    std::thread producer([&] {
        std::vector<std::int16_t> chunk;
        std::vector<std::uint8_t> bytes;
        std::uint64_t next = 0;
        for (unsigned round = 0; next < total; ++round) {
            const std::size_t size = std::min<std::uint64_t>(1 + round % 40, total - next);
            chunk.clear();
            for (std::size_t i = 0; i < size; ++i) chunk.push_back(sampleAt(next + i));
            std::size_t accepted;
            if (round % 2 == 0) {
                accepted = queue.push(chunk.data(), chunk.size());
            } else {
                bytes.assign(1 + size * 2, 0);
                std::memcpy(bytes.data() + 1, chunk.data(), size * 2);
                accepted = queue.pushBytes(bytes.data() + 1, size * 2);
            }
            shortfall += size - accepted;
            next += accepted;
            if (accepted < size) std::this_thread::yield();
        }
    });

    // The main thread's side: takes what there is, as often as it comes round.
    std::vector<std::int16_t> received;
    while (received.size() < total) {
        if (queue.takeAll(received) == 0) std::this_thread::yield();
    }
    producer.join();

    ASSERT_EQ(received.size(), total);
    for (std::uint64_t i = 0; i < total; ++i) {
        ASSERT_EQ(received[i], sampleAt(i)) << "sample " << i;
    }
    EXPECT_EQ(queue.dropped(), shortfall);
    EXPECT_EQ(queue.takeAll(received), 0u);
}

TEST(AudioSampleQueue, aFullQueueDropsWhatDoesNotFitAndTakesAgainOnceRead) {
    AudioSampleQueue queue(5);
    const std::int16_t first[] = {1, 2, 3};
    const std::int16_t second[] = {4, 5, 6, 7};
    std::vector<std::int16_t> out;

    EXPECT_EQ(queue.takeAll(out), 0u);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(queue.push(first, 3), 3u);
    EXPECT_EQ(queue.push(second, 4), 2u);
    EXPECT_EQ(queue.dropped(), 2u);
    EXPECT_EQ(queue.push(first, 1), 0u);
    EXPECT_EQ(queue.dropped(), 3u);

    EXPECT_EQ(queue.takeAll(out), 5u);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1, 2, 3, 4, 5}));

    // Past the ring's end and round to its start; the takes append to what the caller holds.
    EXPECT_EQ(queue.push(second, 4), 4u);
    EXPECT_EQ(queue.takeAll(out), 4u);
    EXPECT_EQ(out, (std::vector<std::int16_t>{1, 2, 3, 4, 5, 4, 5, 6, 7}));

    // An odd byte at the end of a device's buffer is no sample.
    std::uint8_t bytes[3];
    const std::int16_t minus2 = -2;
    std::memcpy(bytes, &minus2, 2);
    bytes[2] = 0x7F;
    EXPECT_EQ(queue.pushBytes(bytes, 3), 1u);
    out.clear();
    queue.takeAll(out);
    EXPECT_EQ(out, (std::vector<std::int16_t>{-2}));
    EXPECT_EQ(queue.dropped(), 3u);
}

}  // namespace
