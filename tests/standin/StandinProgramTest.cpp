// The muyou-standin program as scripts start it: one line with the URL on standard output,
// state kept in --data across runs, a clean stop on SIGTERM.

#include <httplib.h>

#include <csignal>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/testing/Fixture.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The program is built beside the tests: build/tests/test_standin and build/src/muyou-standin.
fs::path programPath() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "muyou-standin";
}

// A running muyou-standin with its standard output on a pipe.
class Program {
public:
    explicit Program(const std::vector<std::string>& args) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const auto path = programPath().string();
        std::vector<char*> argv{const_cast<char*>(path.c_str())};
        for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], STDOUT_FILENO);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, STDERR_FILENO);
            execv(path.c_str(), argv.data());
            _exit(127);
        }
        close(fds[1]);
        out_ = fds[0];
    }

    ~Program() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) close(out_);
    }

    // The first line of standard output, waiting up to ten seconds for it.
    std::string firstLine() {
        std::string line;
        char c = 0;
        while (true) {
            pollfd p{.fd = out_, .events = POLLIN, .revents = 0};
            if (poll(&p, 1, 10'000) <= 0) return line;
            if (read(out_, &c, 1) != 1 || c == '\n') return line;
            line += c;
        }
    }

    // Sends the signal and gives the exit status (-1 when it did not exit normally).
    int stop(int signal) {
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Waits for an exit that needs no signal.
    int exitStatus() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
};

json post(int port, const std::string& path, const httplib::Params& fields) {
    httplib::Client client("127.0.0.1", port);
    const auto result = client.Post(("/muyou/" + path).c_str(), fields);
    if (!result) return nullptr;
    return json::parse(result->body);
}

class StandinProgramTest : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        if (!fs::exists(programPath())) GTEST_SKIP() << "muyou-standin is not built";
    }

    // Starts the program and reads its port from the line it prints.
    int startAndReadPort(Program& program) {
        const auto line = program.firstLine();
        const std::string_view prefix = "listening on http://127.0.0.1:", suffix = "/muyou/";
        const auto digits = line.size() > prefix.size() + suffix.size() && line.starts_with(prefix) && line.ends_with(suffix)
                                ? line.substr(prefix.size(), line.size() - prefix.size() - suffix.size())
                                : std::string();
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
        Program program({"--port", "0", "--data", data});
        const int port = startAndReadPort(program);
        ASSERT_GT(port, 0);
        ASSERT_EQ(post(port, "user/getphonecode", {{"phone", "13912345678"}, {"isSingn", "1"}})["errorCode"], 0);
        ASSERT_EQ(post(port, "user/signup", {{"phone", "13912345678"}, {"pwd", "secret1"}, {"phoneCode", "123456"}})["errorCode"], 0);
        EXPECT_EQ(program.stop(SIGTERM), 0);
    }
    {
        Program program({"--data", data});
        const int port = startAndReadPort(program);
        ASSERT_GT(port, 0);
        EXPECT_EQ(post(port, "user/login", {{"phone", "13912345678"}, {"pwd", "secret1"}})["errorCode"], 0);
        EXPECT_EQ(program.stop(SIGINT), 0);
    }
}

TEST_F(StandinProgramTest, badArgumentsAreRefusedWithUsage) {
    const std::vector<std::vector<std::string>> rows = {
        {"--port", "http"},
        {"--port", "70000"},
        {"--port"},
        {"--colour", "blue"},
    };
    for (const auto& args : rows) {
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
        Program program(args);
        EXPECT_EQ(program.firstLine(), "") << "no URL is printed";
        EXPECT_EQ(program.exitStatus(), 2);
    }

    Program missingSeed({"--seed", (home() / "nothing").string()});
    EXPECT_EQ(missingSeed.firstLine(), "");
    EXPECT_EQ(missingSeed.exitStatus(), 1);
}

}  // namespace
