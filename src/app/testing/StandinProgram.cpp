#include "app/testing/StandinProgram.h"

#include <httplib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string_view>

#include <nlohmann/json.hpp>

extern char** environ;

namespace muyou::test {

namespace fs = std::filesystem;

fs::path StandinProgram::path() {
    // Resolved from the running executable, so the working directory does not matter.
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "muyou-standin";
}

bool StandinProgram::built() { return fs::exists(path()); }

StandinProgram::StandinProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                               const fs::path& errorFile) {
    const std::string errorPath = errorFile.empty() ? "/dev/null" : errorFile.string();
    int fds[2];
    // On failure pid_ and out_ stay -1, so running() is false and firstLine() gives "". The
    // close-on-exec flag keeps the pipe's own descriptors out of the executed program.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    const auto program = path().string();
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    // Built before the fork: the child only calls what is safe there.
    const auto nameOf = [](std::string_view variable) { return variable.substr(0, variable.find('=') + 1); };
    std::vector<char*> envp;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        // The compared name includes the equals sign: "PORT=1" replaces "PORT=2" but leaves
        // "PORTS=3" alone.
        const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& mine) {
            return nameOf(*variable) == nameOf(mine);
        });
        if (!replaced) envp.push_back(*variable);
    }
    for (const auto& variable : env) envp.push_back(const_cast<char*>(variable.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        const int errors = open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errors, STDERR_FILENO);
        execve(program.c_str(), argv.data(), envp.data());
        // Reached only when execve fails; _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // While the parent held the write end, firstLine() would never see end of file after the
    // child's exit.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    out_ = fds[0];
}

StandinProgram::~StandinProgram() {
    if (pid_ > 0) {
        // SIGKILL cannot be caught, so the wait ends, and it leaves no zombie behind.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
}

std::string StandinProgram::firstLine() {
    std::string line;
    char c = 0;
    while (out_ >= 0) {
        // One byte at a time, so nothing after the newline is consumed. A timeout, end of file or
        // error returns the part read so far.
        pollfd p{.fd = out_, .events = POLLIN, .revents = 0};
        if (poll(&p, 1, 10'000) <= 0) return line;
        if (read(out_, &c, 1) != 1 || c == '\n') return line;
        line += c;
    }
    return line;
}

std::string StandinProgram::url() {
    const std::string line = firstLine();
    const std::string prefix = "listening on ";
    if (!line.starts_with(prefix)) return {};
    const std::string url = line.substr(prefix.size());
    // "http://127.0.0.1:PORT/muyou/"
    const auto colon = url.rfind(':');
    const auto slash = colon == std::string::npos ? std::string::npos : url.find('/', colon);
    if (slash == std::string::npos) return {};
    try {
        port_ = std::stoi(url.substr(colon + 1, slash - colon - 1));
    } catch (const std::exception&) {
        return {};
    }
    return url;
}

std::string StandinProgram::root() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

StandinProgram::ImIdentity StandinProgram::signUp(const std::string& phone, const std::string& smsCode,
                                                  const std::string& password) {
    httplib::Client http("127.0.0.1", port_);
    const auto ok = [](const httplib::Result& reply) {
        // A null value stands for every refusal: no reply, another status, a body that is no JSON
        // object, or an errorCode missing or not 0.
        if (!reply || reply->status != 200) return nlohmann::json();
        auto body = nlohmann::json::parse(reply->body, nullptr, false);
        return body.is_object() && body.value("errorCode", -1) == 0 ? body : nlohmann::json();
    };
    if (ok(http.Post("/muyou/user/getphonecode", httplib::Params{{"token", ""}, {"phone", phone}, {"isSingn", "1"}}))
            .is_null())
        return {};
    if (ok(http.Post("/muyou/user/signup",
                     httplib::Params{{"token", ""}, {"phone", phone}, {"pwd", password}, {"phoneCode", smsCode}}))
            .is_null())
        return {};
    const auto login =
        ok(http.Post("/muyou/user/login", httplib::Params{{"token", ""}, {"phone", phone}, {"pwd", password}}));
    if (login.is_null()) return {};
    const auto data = login.value("data", nlohmann::json::object());
    if (!data.is_object()) return {};
    const auto id = data.find("_id");
    return {data.value("personChatId", ""), data.value("chatpwd", ""), data.value("token", ""),
            id != data.end() && id->is_number_integer() ? id->get<std::int64_t>() : 0};
}

nlohmann::json StandinProgram::post(const std::string& path, const std::map<std::string, std::string>& fields) const {
    httplib::Client http("127.0.0.1", port_);
    const auto reply = http.Post("/muyou/" + path, httplib::Params(fields.begin(), fields.end()));
    // The HTTP status is not checked, so an error reply's JSON reaches the caller too.
    if (!reply) return nullptr;
    auto body = nlohmann::json::parse(reply->body, nullptr, false);
    return body.is_discarded() ? nlohmann::json() : body;
}

int StandinProgram::stop(int signal) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal);
    return exitStatus();
}

int StandinProgram::exitStatus() {
    if (pid_ <= 0) return -1;
    int status = 0;
    waitpid(pid_, &status, 0);
    // Forgets the reaped process, so that no later call signals or waits for a reused id.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace muyou::test
