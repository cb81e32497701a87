#pragma once
// Shared by the HTTP tests: a fixture with a loopback server and a client of its own, and a
// watcher that records what a request reported and when.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http/HttpClient.h"
#include "platform/testing/Fixture.h"
#include "platform/testing/LoopbackServer.h"

namespace httptest {

using namespace platform::http;
using platform::Duration;
using platform::test::LoopbackServer;
using platform::test::Reply;
using Pairs = std::vector<std::pair<std::string, std::string>>;
using Steady = std::chrono::steady_clock;

// What a request reported, when, and how many seconds after it was watched.
struct Outcome {
    int calls = 0;
    std::optional<Response> response;
    std::optional<Failure> failure;
    double seconds = 0;
    Steady::time_point at;

    bool done() const { return calls > 0; }
    bool failedWith(FailureKind kind) const { return failure && failure->kind == kind; }
};

inline std::shared_ptr<Outcome> watch(Request& request) {
    auto outcome = std::make_shared<Outcome>();
    const auto finish = [start = Steady::now()](Outcome& o) {
        ++o.calls;
        o.at = Steady::now();
        o.seconds = std::chrono::duration<double>(o.at - start).count();
    };
    request.setCompletion([outcome, finish](const Response& response) {
        outcome->response = response;
        finish(*outcome);
    });
    request.setFailure([outcome, finish](const Failure& failure) {
        outcome->failure = failure;
        finish(*outcome);
    });
    return outcome;
}

inline std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

inline Reply silentReply() {
    Reply reply;
    reply.silent = true;
    return reply;
}

class HttpTest : public platform::test::Fixture {
protected:
    std::string url(const std::string& path) const { return server.baseUrl() + path; }

    // Watches the request, then starts it on the test's client.
    std::shared_ptr<Outcome> run(const std::shared_ptr<Request>& request) {
        auto outcome = watch(*request);
        request->start(client);
        return outcome;
    }
    bool waitFor(const std::vector<std::shared_ptr<Outcome>>& outcomes) {
        return runUntil([&] {
            for (const auto& outcome : outcomes) {
                if (!outcome->done()) return false;
            }
            return true;
        });
    }

    LoopbackServer server;
    Client client;  // goes first, so no exchange outlives the server
};

}  // namespace httptest
