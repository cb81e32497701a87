// The muyou-standin program as scripts start it: one line with the URL on standard output,
// state kept in --data across runs (even across a kill), a clean stop on SIGTERM.

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/testing/StandinProgram.h"
#include "platform/testing/Fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

using Program = muyou::test::StandinProgram;

// Gives null when the program does not answer. Indexing that null yields another null, which is
// not equal to 0, so a check on "errorCode" fails instead of crashing. A body that is not JSON
// throws.
json post(int port, const std::string& path, const httplib::Params& fields) {
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post(("/muyou/" + path).c_str(), fields);
    if (!result) return nullptr;
    return json::parse(result->body);
}

// The code the programs of these tests send to every phone.
const std::string kFixedCode = "StandinSmsCode=123456";

class StandinProgramTest : public platform::test::Fixture {
protected:
    // A skip raised in SetUp keeps the test body from running, so a build without the program
    // reports skipped tests and not failed ones.
    void SetUp() override {
        Fixture::SetUp();
        if (!Program::built()) GTEST_SKIP() << "muyou-standin is not built";
    }

    // Starts the program and reads its port from the line it prints.
    int startAndReadPort(Program& program) {
        const auto line = program.firstLine();
        const std::string_view prefix = "listening on http://127.0.0.1:", suffix = "/muyou/";
        const auto digits = line.size() > prefix.size() + suffix.size() && line.starts_with(prefix) && line.ends_with(suffix)
                                ? line.substr(prefix.size(), line.size() - prefix.size() - suffix.size())
                                : std::string();
        // Only digits reach stoi. A failure noted here does not end the calling test, so 0 is
        // returned as well, and callers stop on it with ASSERT_GT.
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) {
            ADD_FAILURE() << "first line: " << line;
            return 0;
        }
        return std::stoi(digits);
    }
};

TEST_F(StandinProgramTest, itPrintsItsURLKeepsItsDataAcrossRunsAndStopsCleanly) {
    const auto data = (home() / "data").string();
    {
        // Port 0 lets the system pick a free port, which is why the real one has to be read from
        // the printed line.
        Program program({"--port", "0", "--data", data}, {kFixedCode});
        const int port = startAndReadPort(program);
        ASSERT_GT(port, 0);
        ASSERT_EQ(post(port, "user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0);
        ASSERT_EQ(post(port, "user/signup", {{"phone", "13912345678"}, {"pwd", "secret1"}, {"phoneCode", "123456"}})["errorCode"], 0);
        // The first run must have ended before the second opens the same folder; the status 0 also
        // shows that the signal was handled and did not kill the process.
        EXPECT_EQ(program.stop(SIGTERM), 0);
    }
    {
        // This run gets no fixed code and signs nobody up, so the login below can succeed only
        // from what the first run left in the folder.
        Program program({"--data", data});
        const int port = startAndReadPort(program);
        ASSERT_GT(port, 0);
        EXPECT_EQ(post(port, "user/login", {{"phone", "13912345678"}, {"pwd", "secret1"}})["errorCode"], 0);
        EXPECT_EQ(program.stop(SIGINT), 0);
    }
}

// Four clients sign up new phones at once, the program is killed in the middle, and a second run
// on the same folder must know each phone whose success reply had arrived.
TEST_F(StandinProgramTest, aKillDuringAStormOfSignUpsLosesNoSignUpThatWasAnswered) {
    const auto data = (home() / "data").string();
    constexpr int kClients = 4;
    constexpr int kAnsweredBeforeTheKill = 24;
    // Guarded by the mutex while the clients run; after they are joined it is read without the
    // lock.
    std::vector<std::string> answered;  // the phones whose sign-up got a success reply
    {
        Program program({"--data", data}, {kFixedCode});
        const int port = startAndReadPort(program);
        ASSERT_GT(port, 0);
        std::mutex mutex;
        std::condition_variable enough;
        std::atomic<bool> refused{false};
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            // The client number is copied because the loop goes on changing it; the rest is
            // captured by reference and outlives the threads, which are joined in this block.
            // Until that join no ASSERT may return early, as destroying a running std::thread ends
            // the whole test process.
            clients.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", port);
                client.set_keep_alive(true);
                for (int i = 0; i < 1000; ++i) {
                    // Client 2 at step 17 gets 17702000017. The client's number is part of the
                    // phone, so two clients do not sign up the same one.
                    const auto phone = fmt::format("177{:02}{:06}", c, i);  // no seeded user has one
                    // No answer: the program is gone.
                    if (!client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", phone}, {"isSingn", "1"}})) break;
                    const auto signUp = client.Post(
                        "/muyou/user/signup", httplib::Params{{"phone", phone}, {"pwd", "pw" + phone}, {"phoneCode", "123456"}});
                    // A sign-up cut off without a reply may or may not have been stored, so it is
                    // not recorded and nothing is claimed about it.
                    if (!signUp) break;
                    // Parsing without exceptions turns a broken body into a value that is no
                    // object, which counts as a refusal below. An exception leaving the thread
                    // would end the process.
                    const auto reply = json::parse(signUp->body, nullptr, false);
                    if (!reply.is_object() || reply["errorCode"] != 0) {
                        ADD_FAILURE() << phone << ": " << signUp->body;
                        refused = true;
                        break;
                    }
                    std::lock_guard lock(mutex);
                    answered.push_back(phone);
                    enough.notify_all();
                }
                // Also runs after a break, so the waiting test wakes and sees a refusal without
                // sitting out the full minute.
                enough.notify_all();
            });
        }
        {
            std::unique_lock lock(mutex);
            // The condition is evaluated with the mutex held, so the list's size can be read while
            // clients append. The result is false only if the minute passes with too few answers
            // and no refusal.
            const bool reached = enough.wait_for(lock, std::chrono::seconds(60), [&] {
                return answered.size() >= static_cast<std::size_t>(kAnsweredBeforeTheKill) || refused;
            });
            EXPECT_TRUE(reached) << "the sign-ups did not come in time";
        }
        // SIGKILL cannot be caught, so no shutdown code gets to save anything. It has to come
        // before the joins: the clients leave their loops once their requests fail, and would
        // otherwise go on to 1000 phones each.
        program.stop(SIGKILL);  // with sign-ups on the wire
        for (auto& client : clients) client.join();
        ASSERT_FALSE(refused) << "a sign-up was refused";
    }
    // The timeout above is only an EXPECT, so that the kill and the joins still happen; here the
    // test stops if too few phones are left to prove anything.
    ASSERT_GE(answered.size(), static_cast<std::size_t>(kAnsweredBeforeTheKill));

    Program program({"--data", data}, {kFixedCode});
    const int port = startAndReadPort(program);
    ASSERT_GT(port, 0);
    // The password is built from the phone, so a login also shows that the password stored belongs
    // to this very account.
    for (const auto& phone : answered) {
        SCOPED_TRACE(phone);
        EXPECT_EQ(post(port, "user/login", {{"phone", phone}, {"pwd", "pw" + phone}})["errorCode"], 0);
    }
    EXPECT_EQ(program.stop(SIGTERM), 0);
}

TEST_F(StandinProgramTest, withoutADataFolderItsStateLeavesNothingBehindAfterItStops) {
    const auto temporary = home() / "tmp";
    fs::create_directories(temporary);
    // TMPDIR points into an empty folder of the test's own, so whatever is listed there later was
    // made by this program.
    Program program({}, {"TMPDIR=" + temporary.string()});
    const int port = startAndReadPort(program);
    ASSERT_GT(port, 0);
    EXPECT_EQ(post(port, "user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0);
    // The pair of iterators, the second one being the end, fills the vector with the folder's
    // entries. This is read while the program still runs, since the folder should be gone after
    // the stop.
    const std::vector<fs::path> folders{fs::directory_iterator(temporary), fs::directory_iterator()};
    ASSERT_EQ(folders.size(), 1u) << "the state is in a temporary folder of its own";
    EXPECT_TRUE(fs::exists(folders[0] / "standin.db"));

    EXPECT_EQ(program.stop(SIGTERM), 0);
    EXPECT_TRUE(fs::is_empty(temporary));
}

// What a person running it sees on the terminal: where it listens and each SMS code it sends,
// not a line per request; --verbose adds those, and they carry no password or token.
TEST_F(StandinProgramTest, theTerminalShowsTheAddressAndTheCodesAndWithVerboseEachRequest) {
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "plain");
        // One file for each mode, so the lines counted for one do not mix with those of the other.
        const auto terminal = home() / (verbose ? "verbose.txt" : "plain.txt");
        std::vector<std::string> args{"--port", "0"};
        if (verbose) args.push_back("--verbose");
        Program program(args, {kFixedCode}, terminal);
        const int port = startAndReadPort(program);
        ASSERT_GT(port, 0);
        ASSERT_EQ(post(port, "user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0);
        ASSERT_EQ(post(port, "user/signup", {{"phone", "13912345678"}, {"pwd", "Secret-pw-1"}, {"phoneCode", "123456"}})["errorCode"], 0);
        ASSERT_EQ(post(port, "user/login", {{"phone", "13912345678"}, {"pwd", "Secret-pw-1"}})["errorCode"], 0);
        httplib::Client client("127.0.0.1", port);
        // The token travels in the query here and not in a form body, so a log that printed the
        // whole request target would reveal it. Only an answer is required, whatever its status.
        ASSERT_TRUE(client.Get("/muyou/complain/findcomplainsave?beComplainUser=1&token=Secret-token-2"));
        // The program has to end before its output is read, or the closing line could still be
        // missing.
        EXPECT_EQ(program.stop(SIGTERM), 0);

        std::ifstream in(terminal);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const auto shown = ::testing::PrintToString(lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.front().starts_with("standin: listening on http://127.0.0.1:" + std::to_string(port) + "/muyou/"))
            << shown;
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "standin: SMS code 123456 sent to 13912345678"), 1) << shown;
        const auto requestLines = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.starts_with("standin: POST ") || line.starts_with("standin: GET ");
        });
        // The four are the code request, the sign-up, the login and the GET.
        EXPECT_EQ(requestLines, verbose ? 4 : 0) << shown;
        if (verbose) {
            EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
                return line.starts_with("standin: account ") && line.ends_with(" created for 13912345678");
            })) << shown;
        } else {
            EXPECT_EQ(lines.size(), 3u) << shown;  // listening, the code, stopped
        }
        // The password and the token both begin with "Secret-", so one search covers both, in
        // either mode.
        for (const auto& line : lines) {
            EXPECT_EQ(line.find("Secret-"), std::string::npos) << line;
        }
    }
}

TEST_F(StandinProgramTest, badArgumentsAreRefusedWithUsageSayingWhatIsWrong) {
    struct Row {
        std::vector<std::string> args;
        std::string says;  // the first line on standard error
    };
    // 70000 is a number but above 65535. An option without its value and an unknown option get
    // messages of their own, and an unknown one is found even between valid ones.
    const std::vector<Row> rows = {
        {{"--port", "http"}, "muyou-standin: --port takes a number from 0 to 65535"},
        {{"--port", "70000"}, "muyou-standin: --port takes a number from 0 to 65535"},
        {{"--port"}, "muyou-standin: --port lacks its value"},
        {{"--data"}, "muyou-standin: --data lacks its value"},
        {{"--colour", "blue"}, "muyou-standin: unknown option --colour"},
        {{"--bogus"}, "muyou-standin: unknown option --bogus"},
        {{"--verbose", "--bogus", "--port", "0"}, "muyou-standin: unknown option --bogus"},
    };
    const fs::path errors = home() / "errors.txt";
    for (const Row& row : rows) {
        std::string args;
        for (const auto& arg : row.args) args += arg + " ";
        SCOPED_TRACE(args);
        {
            // The inner block ends the program before its error output is read. Each row expects
            // its message on the first line, so the file must start afresh with every run.
            Program program(row.args, {}, errors);
            EXPECT_EQ(program.firstLine(), "") << "no URL is printed";
            EXPECT_EQ(program.exitStatus(), 2);
        }
        std::ifstream in(errors);
        std::string first, second;
        std::getline(in, first);
        std::getline(in, second);
        EXPECT_EQ(first, row.says);
        EXPECT_TRUE(second.starts_with("usage: muyou-standin")) << second;
    }

    // These arguments are well formed but the seed path does not exist, hence status 1 where wrong
    // usage gives 2.
    Program missingSeed({"--seed", (home() / "nothing").string()});
    EXPECT_EQ(missingSeed.firstLine(), "");
    EXPECT_EQ(missingSeed.exitStatus(), 1);
}

}  // namespace
