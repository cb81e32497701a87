/*
 * Starts a program with fork and execve, sends its output to two files, and follows it through a
 * pidfd. The constructor prepares the files, environment and argument arrays before it forks;
 * wait() then polls the pidfd and reaps the child once. From then on the stored status answers,
 * and neither terminate() nor the destructor signals a pid the system may have given to another
 * process.
 */
#include "platform/testing/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform::test {

namespace {

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& env,
                           const std::filesystem::path& outputStem, int passFd) {
    out_ = outputStem.string() + ".out";
    err_ = outputStem.string() + ".err";
    // Everything is made before the fork: the child only redirects and executes.
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> environment = env;
    // An inherited entry is dropped when env sets the same name; the "=" keeps names apart, so A=1
    // in env replaces A=2 but leaves AB=3.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        const bool overridden =
            std::any_of(env.begin(), env.end(), [&](const std::string& x) { return x.starts_with(name + "="); });
        if (!overridden) environment.push_back(entry);
    }
    // These arrays only point into args and environment, so neither may change before execve.
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (passFd >= 0) ::dup2(passFd, 3);  // the child's descriptor 3
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
}

ChildProcess::~ChildProcess() {
    if (!exited_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (pidfd_ >= 0) ::close(pidfd_);
}

std::optional<int> ChildProcess::wait(double seconds) {
    if (exited_) return status_;
    pollfd fd{pidfd_, POLLIN, 0};
    // The pidfd turns readable when the child ends; 0.5 gives a poll of 500 ms, and 0 only looks.
    if (::poll(&fd, 1, static_cast<int>(seconds * 1000)) != 1) return std::nullopt;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    exited_ = true;
    // An exit(3) gives 3; a child ended by SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

void ChildProcess::terminate() {
    if (!exited_) ::kill(pid_, SIGTERM);
}

std::string ChildProcess::output() const { return "stdout:\n" + readText(out_) + "\nstderr:\n" + readText(err_); }

}  // namespace platform::test
