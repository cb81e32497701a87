/*
 * Gives a test its own home path and resets state the whole process shares. The run loop,
 * notification centre and registered hooks are reset both before and after the test. TearDown()
 * saves the defaults first and deletes the folder last, so the hooks still run with the home in
 * place.
 */
#include "platform/testing/Fixture.h"

#include <unistd.h>

#include <random>
#include <vector>

#include "platform/core/NotificationCenter.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "platform/http/HttpClient.h"

namespace platform::test {

namespace {
std::vector<std::function<void()>>& resetHooks() {
    // Built on first use, so a hook can be added even while another file's statics are being
    // initialised.
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

void runResetHooks() {
    for (auto& hook : resetHooks()) hook();
}
}  // namespace

void addResetHook(std::function<void()> hook) {
    resetHooks().push_back(std::move(hook));
}

void Fixture::SetUp() {
    std::random_device rd;
    home_ = std::filesystem::temp_directory_path() /
            ("muyou-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
    Sandbox::setHome(home_);
    RunLoop::main().reset();
    RunLoop::main().clock().setManual(true);
    NotificationCenter::defaultCenter().removeAll();
    runResetHooks();
}

bool Fixture::waitForRequests(double timeout) {
    auto& client = http::Client::shared();
    // False means the time ran out with requests left; the loop is drained either way.
    const bool done = runUntil([&] { return client.runningCount() == 0 && client.queuedCount() == 0; }, timeout);
    loop().runUntilIdle();
    return done;
}

void Fixture::TearDown() {
    // Written into this test's home before it is removed, not into a removed home later.
    UserDefaults::synchronizeStandard();
    runResetHooks();
    RunLoop::main().reset();
    NotificationCenter::defaultCenter().removeAll();
    std::error_code ec;
    std::filesystem::remove_all(home_, ec);
}

}  // namespace platform::test
