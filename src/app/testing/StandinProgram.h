#pragma once
// A muyou-standin program started by a test as a child process, as scripts start it: its
// standard output on a pipe (the first line names the URL it listens on), its standard error
// to a file or nowhere. It is killed with the test when nothing stopped it before.
//
// The program is built beside the tests: build/tests/test_x runs build/src/muyou-standin.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace muyou::test {

class StandinProgram {
public:
    // The program's path beside the running test program.
    static std::filesystem::path path();
    // Whether the program is built.
    static bool built();

    // Starts the program with `args`; `env` ("NAME=value") replaces or adds to this process's
    // environment for it. Its standard error goes to `errorFile`, else nowhere.
    explicit StandinProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                            const std::filesystem::path& errorFile = {});
    ~StandinProgram();
    StandinProgram(const StandinProgram&) = delete;
    StandinProgram& operator=(const StandinProgram&) = delete;

    // The first line of standard output, waiting up to ten seconds for it ("" when none came).
    std::string firstLine();
    // The API base URL of the first line ("listening on URL"), "" when the line is another.
    std::string url();
    // The port of the URL url() last read, 0 before.
    int port() const { return port_; }
    // The service's root, "http://127.0.0.1:PORT/", and its IM service's, ".../im/".
    std::string root() const;
    std::string imUrl() const { return root() + "im/"; }

    // A new account's IM identity, as the sign-in's reply gives it to the app.
    struct ImIdentity {
        std::string imId, imPassword;
        std::string token;   // the session the sign-in gave
        std::int64_t userId = 0;
    };
    // Signs `phone` up and in through the API as the app does, with the SMS code the program
    // was started to send ("StandinSmsCode=CODE"); empty when any step was refused.
    ImIdentity signUp(const std::string& phone, const std::string& smsCode, const std::string& password = "secret1");

    // Posts the form to the API path ("user/updateUserInfoNoPhoto") and gives the reply's JSON
    // (null when there was none, or it was not JSON).
    nlohmann::json post(const std::string& path, const std::map<std::string, std::string>& fields) const;

    // Sends the signal and gives the exit status (-1 when it did not exit normally).
    int stop(int signal);
    // Waits for an exit that needs no signal.
    int exitStatus();
    bool running() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    int port_ = 0;
};

}  // namespace muyou::test
