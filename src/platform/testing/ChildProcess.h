#pragma once
// A program a test starts as a child process, with arguments and extra environment, its standard
// output and error in files beside `outputStem` (".out", ".err"). Killed with the test when it
// has not ended before.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform::test {

class ChildProcess {
public:
    // `args[0]` is the program's path; `env` ("NAME=value") replaces or adds to this process's
    // environment; `passFd`, when given, becomes the child's descriptor 3.
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 const std::filesystem::path& outputStem, int passFd = -1);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once it ends within `seconds` (128 + the signal when a signal ended it);
    // none when it is still running then.
    std::optional<int> wait(double seconds);
    void terminate();
    pid_t pid() const { return pid_; }
    // Its standard output and error so far.
    std::string output() const;

private:
    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool exited_ = false;
    int status_ = 0;
    std::filesystem::path out_, err_;
};

}  // namespace platform::test
