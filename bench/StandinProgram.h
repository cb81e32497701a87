#pragma once
// A muyou-standin program started by a benchmark: spawned with its arguments and the benchmark's
// environment (with the variables given put first, over the same names), its port read from the
// line it prints when it listens ("listening on http://127.0.0.1:PORT/muyou/"), its standard
// error dropped; stopped with SIGTERM when the object goes. `port` stays 0 when it did not start
// listening within `startLimit`.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace bench {

struct StandinProgram {
    pid_t pid = -1;
    int port = 0;

    StandinProgram(std::vector<std::string> args, const std::vector<std::string>& variables,
                   std::chrono::milliseconds startLimit = std::chrono::seconds(30)) {
        int out[2];
        if (args.empty() || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env = variables;
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view own(*variable);
            const auto named = [&](const std::string& given) { return own.substr(0, own.find('=')) == given.substr(0, given.find('=')); };
            if (std::none_of(variables.begin(), variables.end(), named)) env.emplace_back(own);
        }
        std::vector<char*> envp;
        for (auto& variable : env) envp.push_back(variable.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        pollfd p{.fd = out[0], .events = POLLIN, .revents = 0};
        while (pid > 0 && ::poll(&p, 1, int(startLimit.count())) > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        const auto colon = line.rfind(':');
        if (colon != std::string::npos) port = std::atoi(line.c_str() + colon + 1);
    }
    ~StandinProgram() {
        if (pid <= 0) return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    StandinProgram(const StandinProgram&) = delete;
    StandinProgram& operator=(const StandinProgram&) = delete;
};

}  // namespace bench
