#pragma once
// The base fixture of every test: a temp home folder, the main run loop on a manual clock, a
// clean notification centre and defaults store, torn down clean.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"

namespace platform::test {

class Fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    RunLoop& loop() { return RunLoop::main(); }
    // Advances the manual clock by `seconds`, firing what falls due.
    void advance(double seconds) { loop().advance(Duration(seconds)); }
    // Runs the main loop until `done` holds, waiting on real I/O up to `timeout` seconds (of
    // real time: generous, as a loaded machine may take long over a loopback reply).
    bool runUntil(const std::function<bool()>& done, double timeout = kRealTimeout) {
        return loop().runUntil(done, Duration(timeout));
    }
    // Runs the main loop until `done` holds, moving the clock on a frame at a time, up to
    // `seconds` of the clock; while a reply or other real-time work is under way the clock
    // stands still and the loop waits for it (RunLoop::advanceUntil).
    bool advanceUntil(const std::function<bool()>& done, double seconds) {
        return loop().advanceUntil(done, Duration(seconds));
    }
    // Runs the main loop until the shared HTTP client has no request running or queued, then
    // what their handlers posted; real I/O, the manual clock stays where it is.
    bool waitForRequests(double timeout = kRealTimeout);
    // The longest a wait for real I/O waits unless told otherwise, in seconds.
    static constexpr double kRealTimeout = 60;
    const std::filesystem::path& home() const { return home_; }

private:
    std::filesystem::path home_;
};

// Hooks that other parts of the harness register to reset shared state between tests
// (sessions, caches, windows). Run in registration order at SetUp and TearDown.
void addResetHook(std::function<void()> hook);

// The bytes of a text, as a store or a reply holds them.
inline std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

// A moment on the wall clock of Asia/Shanghai (eight hours ahead of UTC all year).
inline WallTime shanghai(int y, unsigned m, unsigned d, int hour, int minute = 0) {
    using namespace std::chrono;
    return sys_days{year{y} / month{m} / day{d}} + hours{hour - 8} + minutes{minute};
}

}  // namespace platform::test
