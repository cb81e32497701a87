// Many exchanges at once on the one loop, against peers that answer at once, late or in a
// trickle, stall, reset or close early: the silence limit ends exactly the exchanges whose peer
// kept silent past it, and a broken connection ends its exchange as soon as the loop sees it.
// Peers are judged by what they did (the scripted server notes the time of every step), the
// client by when its loop saw each event, so the tests hold on a loaded machine.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "HttpTestSupport.h"
#include "ScriptedServer.h"

using namespace httptest;

namespace {

using S = ScriptedServer;
using Step = ScriptedServer::Step;

constexpr double kLimit = 1.0;  // the silence limit of every exchange here, in seconds

double seconds(Steady::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::string answerHead(std::size_t length) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(length) +
           "\r\nConnection: close\r\n\r\n";
}

// The port of a descriptor's own end, 0 for anything but an IPv4 socket.
int localPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 || address.sin_family != AF_INET) {
        return 0;
    }
    return ntohs(address.sin_port);
}

// The longest the peer kept silent while answering: from having the request to its first send,
// and between sends, as the server did them.
double longestSilence(const S::Script& script, const S::Record& record) {
    auto last = record.headAt;
    double longest = 0;
    for (std::size_t i = 0; i < record.stepAt.size() && i < script.size(); ++i) {
        if (script[i].kind != Step::Kind::Send) continue;
        longest = std::max(longest, seconds(record.stepAt[i] - last));
        last = record.stepAt[i];
    }
    return longest;
}

enum class Expect {
    Answer,    // the peer never keeps silent as long as the limit
    TimedOut,  // the peer keeps silent past the limit
    Broken,    // the peer resets or closes the connection before the answer is whole
};

struct Case {
    const char* name;
    S::Script script;
    Expect expect;
    std::string body;  // of the answer
};

std::vector<Case> peerCases() {
    const std::string body = "0123456789";
    const std::string whole = answerHead(body.size()) + body;
    const std::string part = answerHead(body.size()) + body.substr(0, 5);
    const double l = kLimit;
    S::Script trickle{S::send(answerHead(body.size()))};
    for (std::size_t i = 0; i < body.size(); i += 2) {
        trickle.push_back(S::pause(0.25 * l));
        trickle.push_back(S::send(body.substr(i, 2)));
    }
    return {
        {"answers at once", {S::send(whole)}, Expect::Answer, body},
        {"answers after half the limit", {S::pause(0.5 * l), S::send(whole)}, Expect::Answer, body},
        {"head at once, body after 0.6 of the limit",
         {S::send(answerHead(body.size())), S::pause(0.6 * l), S::send(body)}, Expect::Answer, body},
        {"trickles two bytes every quarter of the limit", trickle, Expect::Answer, body},
        {"says nothing", {}, Expect::TimedOut, ""},
        {"sends the head, then nothing", {S::send(answerHead(body.size()))}, Expect::TimedOut, ""},
        {"stalls mid-body for 2.5 times the limit, then sends the rest",
         {S::send(part), S::pause(2.5 * l), S::send(body.substr(5))}, Expect::TimedOut, ""},
        {"answers whole after 2.5 times the limit", {S::pause(2.5 * l), S::send(whole)}, Expect::TimedOut, ""},
        {"resets on the request", {S::reset()}, Expect::Broken, ""},
        {"resets after the head", {S::send(answerHead(body.size())), S::pause(0.3 * l), S::reset()}, Expect::Broken,
         ""},
        {"resets mid-body", {S::send(part), S::pause(0.3 * l), S::reset()}, Expect::Broken, ""},
        {"closes without an answer", {S::close()}, Expect::Broken, ""},
        {"closes after half the limit without an answer", {S::pause(0.5 * l), S::close()}, Expect::Broken, ""},
        {"closes mid-body", {S::send(part), S::pause(0.3 * l), S::close()}, Expect::Broken, ""},
    };
}

}  // namespace

class HttpStressTest : public HttpTest {
protected:
    void SetUp() override {
        HttpTest::SetUp();
        loop().setIoObserver([this](int fd, unsigned) {
            if (const int port = localPort(fd)) seenAt_[port].push_back(Steady::now());
        });
    }
    void TearDown() override {
        loop().setIoObserver(nullptr);
        HttpTest::TearDown();
    }

    // When the loop first turned to the client's end of a connection at or after `after`.
    std::optional<Steady::time_point> firstSeen(int port, Steady::time_point after) const {
        const auto it = seenAt_.find(port);
        if (it == seenAt_.end()) return std::nullopt;
        for (const auto at : it->second) {
            if (at >= after) return at;
        }
        return std::nullopt;
    }

    // Checks how an exchange ended against what its peer did. A broken connection ends within
    // 0.1 s of the loop's turn to its socket; one ended before that turn, within `quickAfterPeer`
    // seconds of the peer breaking it.
    void judge(const Case& c, const std::string& path, const Outcome& outcome, int& strayed,
               double quickAfterPeer = 0.5 * kLimit) {
        SCOPED_TRACE(path + ": " + c.name);
        const auto record = scripted.record(path);
        ASSERT_TRUE(record) << "the request never reached its peer";
        EXPECT_EQ(outcome.calls, 1);
        const std::string failure = outcome.failure ? outcome.failure->message : "an answer";
        switch (c.expect) {
        case Expect::Answer:
            if (longestSilence(c.script, *record) >= kLimit) {
                ++strayed;  // the server thread itself was held past the limit: nothing to judge
                return;
            }
            ASSERT_TRUE(outcome.response) << failure;
            EXPECT_EQ(outcome.response->status, 200);
            EXPECT_EQ(outcome.response->bodyText(), c.body);
            break;
        case Expect::TimedOut:
            EXPECT_TRUE(outcome.failedWith(FailureKind::TimedOut)) << failure;
            // Never before the limit has passed since the peer last sent anything.
            EXPECT_GE(outcome.seconds, kLimit);
            for (std::size_t i = 0; i < record->stepAt.size(); ++i) {
                if (c.script[i].kind == Step::Kind::Send && record->stepAt[i] < outcome.at) {
                    EXPECT_GE(seconds(outcome.at - record->stepAt[i]), kLimit) << "after step " << i;
                }
            }
            break;
        case Expect::Broken: {
            EXPECT_TRUE(outcome.failedWith(FailureKind::Transport)) << failure;
            ASSERT_TRUE(record->endedAt);
            const double afterPeer = seconds(outcome.at - *record->endedAt);
            const auto seen = firstSeen(record->clientPort, *record->endedAt);
            if (seen && *seen <= outcome.at) {
                EXPECT_LE(seconds(outcome.at - *seen), 0.1) << "ended " << afterPeer << " s after the peer broke it";
            } else {
                // Ended before the loop turned to its socket: libcurl looked at the socket while
                // driving its own timer (or, on a busy loop, the due transfer's read did), so
                // nothing can have held it for long.
                EXPECT_LT(afterPeer, quickAfterPeer) << "ended without the loop seeing it";
            }
            break;
        }
        }
    }

    ScriptedServer scripted;

private:
    std::map<int, std::vector<Steady::time_point>> seenAt_;  // by the client's port
};

TEST_F(HttpStressTest, twoHundredExchangesAtOnceEndByWhatTheirPeersDid) {
    constexpr int kExchanges = 200;
    const auto cases = peerCases();
    Client many(kExchanges);
    struct Run {
        const Case* c;
        std::string path;
        std::shared_ptr<Outcome> outcome;
    };
    std::vector<Run> runs;
    for (int i = 0; i < kExchanges; ++i) {
        const Case& c = cases[static_cast<std::size_t>(i) % cases.size()];
        const std::string path = "/case/" + std::to_string(i);
        scripted.script(path, c.script);
        auto request = Request::formPost(scripted.url(path));
        request->setField("exchange", std::to_string(i));
        request->setTimeout(Duration(kLimit));
        auto outcome = watch(*request);
        request->start(many);
        runs.push_back({&c, path, std::move(outcome)});
    }
    EXPECT_EQ(many.runningCount(), kExchanges);
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.outcome->done(); });
        },
        60));

    int strayed = 0;
    for (const auto& run : runs) judge(*run.c, run.path, *run.outcome, strayed);
    if (strayed > 0) std::printf("%d peers were held past the limit themselves and were not judged\n", strayed);
}

// The app's own work may hold the loop past a deadline. What a peer sent in time meanwhile is
// read before its silence is judged; a reset or close meanwhile ends its exchange as broken, not
// timed out; a peer that sent nothing still times out.
TEST_F(HttpStressTest, whatArrivedWhileTheLoopWasBusyIsReadBeforeSilenceIsJudged) {
    const std::string body = "0123456789";
    const std::string part = answerHead(body.size()) + body.substr(0, 5);
    const Case cases[] = {
        {"sends the rest in time", {S::send(part), S::pause(0.2 * kLimit), S::send(body.substr(5))}, Expect::Answer,
         body},
        {"resets in time", {S::send(part), S::pause(0.2 * kLimit), S::reset()}, Expect::Broken, ""},
        {"closes in time", {S::send(part), S::pause(0.2 * kLimit), S::close()}, Expect::Broken, ""},
        {"sends nothing more", {S::send(part)}, Expect::TimedOut, ""},
    };
    Client own(8);
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto path = "/peer/" + std::to_string(i);
        scripted.script(path, cases[i].script);
        auto request = Request::formPost(scripted.url(path));
        request->setTimeout(Duration(kLimit));
        outcomes.push_back(watch(*request));
        request->start(own);
    }
    // Every peer has sent its first part, and the client has read it.
    ASSERT_TRUE(runUntil([&] {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto record = scripted.record("/peer/" + std::to_string(i));
            if (!record || record->stepAt.empty()) return false;
        }
        return true;
    }));
    loop().runUntilIdle();

    // An answer whose handler keeps the loop until every peer has done its last step and the
    // silence limit of each exchange has passed, as a long pass of the app's work would.
    scripted.script("/busy", {S::send(answerHead(0))});
    auto busy = Request::formPost(scripted.url("/busy"));
    bool held = false;
    busy->setCompletion([&](const Response&) {
        const auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(Duration(1.2 * kLimit));
        const auto peersDone = [&] {
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                const auto record = scripted.record("/peer/" + std::to_string(i));
                if (record->stepAt.size() < cases[i].script.size()) return false;
            }
            return true;
        };
        while (Steady::now() < until || !peersDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        held = true;
    });
    busy->start(own);
    ASSERT_TRUE(waitFor(outcomes));
    EXPECT_TRUE(held);

    int strayed = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) judge(cases[i], "/peer/" + std::to_string(i), *outcomes[i], strayed, 2 * kLimit);
    EXPECT_EQ(strayed, 0);
}
