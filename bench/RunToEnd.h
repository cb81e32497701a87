#pragma once
// A program a benchmark runs beside its own work (an anchor, a tool, this program again in
// another mode), run to its end: no shell, found on PATH when the name has no slash, its standard
// output in /dev/null.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Finished {
    double milliseconds = 0;    // wall time, spawn to exit
    double peakMegabytes = 0;   // the most memory it held at once
};

// Runs `command` with `environment` (this process's by default); none when it could not start or
// did not exit with 0.
inline std::optional<Finished> runToEnd(const std::vector<std::string>& command, char* const* environment = environ) {
    std::vector<char*> argv;
    for (const auto& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return std::nullopt;
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return Finished{std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
                    double(usage.ru_maxrss) / 1024};
}

}  // namespace bench
