#pragma once
// The app program itself, `muyou --headless`, started by a test as a child process against a
// stand-in program, on a home folder of its own, running a script (desktop/ScriptRunner.h): what
// two people do on two devices, each device a process. The home has been through the guide
// pages, and the app gets the stand-in's IM service, open platforms and share settings as
// scripts/run gives them.
//
// The program is built beside the tests: build/tests/test_x runs build/src/muyou.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/testing/StandinProgram.h"
#include "platform/testing/ChildProcess.h"

namespace muyou::test {

class AppProgram {
public:
    static std::filesystem::path path();
    static bool built();

    // Writes `script` to HOME/../NAME.txt and starts the app on it; `env` adds settings.
    AppProgram(const StandinProgram& standin, const std::filesystem::path& home, const std::string& name,
               const std::string& script, const std::vector<std::string>& env = {});

    // The exit status once the script has ended within `seconds`; none while it still runs.
    std::optional<int> wait(double seconds) { return process_->wait(seconds); }
    // Tells the app to end (its script stops where it is).
    void stop() { process_->terminate(); }
    // What it wrote to its standard output and error, and the end of its log.
    std::string output() const;

private:
    std::filesystem::path home_;
    std::optional<platform::test::ChildProcess> process_;
};

}  // namespace muyou::test
