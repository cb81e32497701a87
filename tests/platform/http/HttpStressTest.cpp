// Many exchanges at once on the one loop, against peers that answer at once, late or in a
// trickle, stall, reset or close early: the silence limit ends exactly the exchanges whose peer
// kept silent past it, and a broken connection ends its exchange as soon as the loop sees it.
// Peers are judged by what they did (the scripted server notes the time of every step), the
// client by when its loop saw each event, so the tests hold on a loaded machine.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <map>
#include <thread>

#include <fmt/format.h>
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

// The longest the peer may have kept silent while answering, from having the request to its
// first send and between sends: from when a send began to when the next one was out.
double longestSilence(const S::Script& script, const S::Record& record) {
    auto last = record.headAt;
    double longest = 0;
    for (std::size_t i = 0; i < record.stepAt.size() && i < script.size(); ++i) {
        if (script[i].kind != Step::Kind::Send) continue;
        longest = std::max(longest, seconds(record.stepDoneAt[i] - last));
        last = record.stepAt[i];
    }
    return longest;
}

// What the peer did and when the exchange ended, in seconds after the peer had the request.
std::string timeline(const S::Record& record, Steady::time_point endedAt) {
    std::string text = "peer steps at";
    for (const auto at : record.stepAt) text += fmt::format(" {:.3f}", seconds(at - record.headAt));
    return text + fmt::format("; exchange ended at {:.3f}", seconds(endedAt - record.headAt));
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
        {"head at once, body after 0.8 of the limit",
         {S::send(answerHead(body.size())), S::pause(0.8 * l), S::send(body)}, Expect::Answer, body},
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

    // Keeps the loop for `d`, as the app's work on an answer would, and notes when.
    void keepLoopBusy(Duration d) {
        const auto start = Steady::now();
        std::this_thread::sleep_until(start + std::chrono::duration_cast<Steady::duration>(d));
        busyUntil_.push_back(Steady::now());
    }

    // Checks how an exchange ended against what its peer did. A broken connection ends within
    // 0.1 s of the loop's turn to its socket.
    void judge(const Case& c, const std::string& path, const Outcome& outcome) {
        SCOPED_TRACE(path + ": " + c.name);
        const auto record = scripted.record(path);
        ASSERT_TRUE(record) << "the request never reached its peer";
        EXPECT_EQ(outcome.calls, 1);
        const std::string failure = (outcome.failure ? outcome.failure->message : "an answer") + "; " +
                                    timeline(*record, outcome.at);
        switch (c.expect) {
        case Expect::Answer:
            if (longestSilence(c.script, *record) >= kLimit) {
                ++tally.strayed;  // the server thread itself was held past the limit: nothing to judge
                return;
            }
            ++tally.answers;
            ASSERT_TRUE(outcome.response) << failure;
            EXPECT_EQ(outcome.response->status, 200);
            EXPECT_EQ(outcome.response->bodyText(), c.body);
            break;
        case Expect::TimedOut:
            ++tally.timeOuts;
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
            if (const auto seen = firstSeen(record->clientPort, *record->endedAt); seen && *seen <= outcome.at) {
                EXPECT_LE(seconds(outcome.at - *seen), 0.1) << "ended " << afterPeer << " s after the peer broke it";
                ++tally.brokenSeen;
                tally.longestAfterSeen = std::max(tally.longestAfterSeen, seconds(outcome.at - *seen));
                break;
            }
            ++tally.brokenUnseen;
            // The loop never turned to the socket: libcurl met the break while it drove its own
            // timer, or a due exchange's read met it after the app's work. When that was is not
            // known here, only that it was long before any time-out.
            auto freeAt = *record->endedAt;
            for (const auto at : busyUntil_) {
                if (at <= outcome.at) freeAt = std::max(freeAt, at);
            }
            EXPECT_LT(seconds(outcome.at - freeAt), 0.5 * kLimit) << "ended " << afterPeer << " s after the peer broke it";
            break;
        }
        }
    }

    // What judge() saw, for the test's closing line.
    struct Tally {
        int answers = 0, timeOuts = 0, brokenSeen = 0, brokenUnseen = 0;
        int strayed = 0;              // answers not judged: the peer itself kept silent too long
        double longestAfterSeen = 0;  // seconds from the loop's turn to a broken socket to its end
    } tally;

    ScriptedServer scripted;

private:
    std::map<int, std::vector<Steady::time_point>> seenAt_;  // by the client's port
    std::vector<Steady::time_point> busyUntil_;               // ends of the app's work on the loop
};

// Two of the exchanges are answered together after 0.7 of the limit, and the app's work on each
// answer keeps the loop for 0.3 of it: one long round of the loop, across the deadlines of
// exchanges whose next bytes arrive meanwhile.
TEST_F(HttpStressTest, twoHundredExchangesAtOnceEndByWhatTheirPeersDid) {
    constexpr int kExchanges = 200;
    constexpr int kHeavy = 2;
    const auto cases = peerCases();
    const std::string body = "0123456789";
    const Case heavy{"answers after 0.7 of the limit, and its handler keeps the loop 0.3 of the limit",
                     {S::pause(0.7 * kLimit), S::send(answerHead(body.size()) + body)}, Expect::Answer, body};
    Client many(kExchanges);
    struct Run {
        const Case* c;
        std::string path;
        std::shared_ptr<Outcome> outcome;
    };
    std::vector<Run> runs;
    for (int i = 0; i < kExchanges; ++i) {
        const bool isHeavy = i < kHeavy;
        const Case& c = isHeavy ? heavy : cases[static_cast<std::size_t>(i) % cases.size()];
        const std::string path = "/case/" + std::to_string(i);
        scripted.script(path, c.script);
        auto request = Request::formPost(scripted.url(path));
        request->setField("exchange", std::to_string(i));
        request->setTimeout(Duration(kLimit));
        auto outcome = watch(*request);
        if (isHeavy) {
            request->setCompletion([this, outcome](const Response& answer) {
                outcome->response = answer;
                ++outcome->calls;
                outcome->at = Steady::now();
                keepLoopBusy(Duration(0.3 * kLimit));
            });
        }
        request->start(many);
        runs.push_back({&c, path, std::move(outcome)});
    }
    EXPECT_EQ(many.runningCount(), kExchanges);
    ASSERT_TRUE(runUntil(
        [&] {
            return std::all_of(runs.begin(), runs.end(), [](const Run& run) { return run.outcome->done(); });
        },
        60));

    for (const auto& run : runs) judge(*run.c, run.path, *run.outcome);
    std::printf("%d answers, %d time-outs, %d breaks ended %.3f s at most after the loop turned to them, %d before "
                "it did; %d answers not judged (the peer itself fell silent past the limit)\n",
                tally.answers, tally.timeOuts, tally.brokenSeen, tally.longestAfterSeen, tally.brokenUnseen,
                tally.strayed);
}

// The app's own work may hold the loop past a deadline. What a peer sent in time meanwhile is
// read before its silence is judged; a reset or close meanwhile ends its exchange as broken, not
// timed out; a peer that sent nothing still times out.
TEST_F(HttpStressTest, whatArrivedWhileTheLoopWasBusyIsReadBeforeSilenceIsJudged) {
    const std::string body = "0123456789";
    const std::string part = answerHead(body.size()) + body.substr(0, 5);
    // Each peer waits a little first, so that the exchanges are well settled on their
    // connections when the loop is kept.
    const auto settled = S::pause(0.5 * kLimit);
    const Case cases[] = {
        {"sends the rest in time", {settled, S::send(part), S::awaitCue(), S::send(body.substr(5))}, Expect::Answer,
         body},
        {"resets in time", {settled, S::send(part), S::awaitCue(), S::reset()}, Expect::Broken, ""},
        {"closes in time", {settled, S::send(part), S::awaitCue(), S::close()}, Expect::Broken, ""},
        {"sends nothing more", {settled, S::send(part)}, Expect::TimedOut, ""},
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
            if (!record || record->stepAt.size() < 2) return false;
        }
        return true;
    }));
    loop().runUntilIdle();

    // A descriptor of the app's own whose handler keeps the loop, in the middle of its round: the
    // peers take their last steps meanwhile, and the loop is kept until they have and every
    // exchange's silence limit has passed.
    std::array<int, 2> pipe{};
    ASSERT_EQ(::pipe2(pipe.data(), O_CLOEXEC), 0);
    bool held = false;
    loop().watchFd(pipe[0], platform::RunLoop::Readable, [&](int fd, unsigned) {
        loop().unwatchFd(fd);
        scripted.cue();
        const auto until = Steady::now() + std::chrono::duration_cast<Steady::duration>(Duration(1.2 * kLimit));
        const auto peersDone = [&] {
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                const auto record = scripted.record("/peer/" + std::to_string(i));
                if (record->stepAt.size() < cases[i].script.size()) return false;
            }
            return true;
        };
        while (!peersDone()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        keepLoopBusy(until - Steady::now());
        held = true;
    });
    ASSERT_EQ(::write(pipe[1], "x", 1), 1);
    const bool done = waitFor(outcomes);
    loop().unwatchFd(pipe[0]);
    for (const int fd : pipe) ::close(fd);
    ASSERT_TRUE(done);
    EXPECT_TRUE(held);

    for (std::size_t i = 0; i < std::size(cases); ++i) judge(cases[i], "/peer/" + std::to_string(i), *outcomes[i]);
    EXPECT_EQ(tally.strayed, 0);
}
