/*
 * Prepares a home folder and a script file, then runs the app on them as a child process and
 * gathers what it printed and logged. The constructor works in a fixed order, the stored defaults,
 * the script, the environment and the process last, because the child may read them as soon as it
 * starts. output() joins the child's own output with the log kept in the home folder.
 */
#include "app/testing/AppProgram.h"

#include <fstream>
#include <sstream>

#include "platform/core/UserDefaults.h"

namespace muyou::test {

namespace fs = std::filesystem;

fs::path AppProgram::path() {
    return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "src" / "muyou";
}

bool AppProgram::built() { return fs::exists(path()); }

AppProgram::AppProgram(const StandinProgram& standin, const fs::path& home, const std::string& name,
                       const std::string& script, const std::vector<std::string>& env)
    : home_(home) {
    fs::create_directories(home);
    {
        // A device that has been through the guide pages opens on its tab bar.
        platform::UserDefaults defaults(home / "Library/Preferences/defaults.plist");
        if (!defaults.objectForKey("firstLaunch")) {
            defaults.setBool(true, "firstLaunch");
            // The child is another process, so the flag has to be on disk before it starts.
            defaults.synchronize();
        }
    }
    // The script sits beside the home, so devices whose homes share a parent need different names,
    // or the later one overwrites the earlier script.
    const fs::path file = home.parent_path() / (name + ".txt");
    std::ofstream(file, std::ios::trunc) << script;
    const std::string root = standin.root();
    std::vector<std::string> environment{
        "LaunchHoldSeconds=0",
        "IMServiceURL=" + standin.imUrl(),
        "WeChatOAuthBaseURL=" + root + "wechat/",
        "QQOAuthBaseURL=" + root + "qq/",
        "WeiboOAuthBaseURL=" + root + "weibo/",
        "ServiceHomePageURL=" + root + "muyou/",
        "ShareLogoURL=" + root + "standin/photos/icon_logo.jpg?t1.4.1",
    };
    environment.insert(environment.end(), env.begin(), env.end());
    process_.emplace(std::vector<std::string>{path().string(), "--headless", "--home", home.string(), "--api",
                                              root + "muyou/", "--script", file.string()},
                     environment, home.parent_path() / name);
}

std::string AppProgram::output() const {
    std::ifstream in(home_ / "Library/Logs/muyou.log", std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    std::string text = log.str();
    constexpr std::size_t kTail = 6000;
    // A log of 10000 bytes gives "..." and its bytes 4000 to 9999; a missing log leaves the text
    // empty.
    if (text.size() > kTail) text = "..." + text.substr(text.size() - kTail);
    return process_->output() + "\nthe end of its log:\n" + text;
}

}  // namespace muyou::test
