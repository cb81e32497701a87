/*
 * Drives the log through its public calls and checks what reaches three places: the log file under
 * a test's home folder, a LogCapture in memory, and standard error. The fixture puts the file at
 * Library/Logs/muyou.log, and each test opens it with openLogFile, logs some lines and reads the
 * file back from disk. TerminalCapture redirects descriptor 2 into a file, so it must exist before
 * the calls whose output it is to hold. The open log file and the verbose setting outlast a single
 * call, so TearDown puts both back.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/testing/Fixture.h"

using namespace platform;

namespace {

// A file that is missing or empty gives an empty text, so a test sees this as missing lines and
// not as an error here.
std::string logFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// getline drops each line break, and the break that ends the last line adds no empty element:
// "a\nb\n" gives two lines. The tests can thus compare the size with the number of log calls.
std::vector<std::string> logFileLines(const std::filesystem::path& file) {
    std::vector<std::string> lines;
    std::istringstream text(logFileText(file));
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return lines;
}

// The mask keeps the permission bits with set-id and sticky and drops the file type, so a plain
// file of mode 0600 compares equal to 0600. A failed stat gives 0, which matches none of the modes
// expected here.
unsigned permissionsOf(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 0;
    return info.st_mode & 07777;
}

// While alive, standard error goes to a file: what the terminal would have shown.
class TerminalCapture {
public:
    explicit TerminalCapture(std::filesystem::path file) : file_(std::move(file)) {
        // Flushed before the switch, so that text still buffered goes to the real terminal and not
        // into the capture.
        std::fflush(stderr);
        // The duplicate keeps the real terminal open while descriptor 2 points at the file; it is
        // the only way back to it.
        saved_ = ::dup(STDERR_FILENO);
        // O_TRUNC lets one file name serve several captures in turn, each starting empty. Once
        // dup2 has run, descriptor 2 holds the file open by itself and fd can be closed.
        const int fd = ::open(file_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~TerminalCapture() { restore(); }
    TerminalCapture(const TerminalCapture&) = delete;
    TerminalCapture& operator=(const TerminalCapture&) = delete;

    // Gives the terminal back and what it showed.
    std::string text() {
        restore();
        return logFileText(file_);
    }

private:
    void restore() {
        // Both text() and the destructor come here; the second call finds -1 and leaves standard
        // error alone.
        if (saved_ < 0) return;
        // Flushed while descriptor 2 is still the file, so that the last captured text is in it
        // before text() reads it.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::filesystem::path file_;
    int saved_ = -1;
};

class LogTest : public test::Fixture {
protected:
    void TearDown() override {
        // Closed before the base class tears down, since the open log lies inside the home folder
        // that the fixture provides.
        closeLogFile();
        setLogVerbose(false);
        test::Fixture::TearDown();
    }
    std::filesystem::path logs() const { return home() / "Library" / "Logs"; }
    std::filesystem::path file() const { return logs() / "muyou.log"; }
};

TEST_F(LogTest, everyLineOfEveryLevelGoesToAFileOnlyItsOwnerMayRead) {
    // Made before the first log call, because the test later compares its lines with all five
    // calls.
    LogCapture capture;
    ASSERT_TRUE(openLogFile(file()));
    logf("HomeViewController1: {} rows", 3);
    logNotice("standin: SMS code {} sent to {}", "123456", "13800000001");
    logWarning("Settings: {} is not a JSON object; ignoring it", "config.json");
    logError("cannot write {}: {}", "defaults.plist", "No space left on device");
    logLine("a line that brings its own newline\n");

    EXPECT_EQ(permissionsOf(file()), 0600u);
    // The Logs folder is not made by the test, so openLogFile has to create it, and with access
    // for its owner alone.
    EXPECT_EQ(permissionsOf(logs()), 0700u);
    const auto lines = logFileLines(file());
    const std::vector<std::pair<char, std::string>> expected{
        {'I', "HomeViewController1: 3 rows"},
        {'N', "standin: SMS code 123456 sent to 13800000001"},
        {'W', "Settings: config.json is not a JSON object; ignoring it"},
        {'E', "cannot write defaults.plist: No space left on device"},
        {'I', "a line that brings its own newline"},
    };
    // Stops the test on a mismatch, since the loop below uses one index for both lists.
    ASSERT_EQ(lines.size(), expected.size()) << logFileText(file());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        // "2026-12-14T09:30:05.123Z W text": the time in UTC, the level, the line as logged.
        ASSERT_GE(lines[i].size(), 27u);
        // Counted from 0, the year ends before index 4, the T stands at 10, "Z " at 23 and 24, the
        // level letter at 25, and the text starts at 27 after one more space.
        EXPECT_EQ(lines[i][4], '-');
        EXPECT_EQ(lines[i][10], 'T');
        EXPECT_EQ(lines[i].substr(23, 2), "Z ");
        EXPECT_EQ(lines[i][25], expected[i].first);
        EXPECT_EQ(lines[i].substr(27), expected[i].second);
    }
    // The capture sees every line as its call site wrote it, whatever its level.
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"HomeViewController1: 3 rows",
                                                         "standin: SMS code 123456 sent to 13800000001",
                                                         "Settings: config.json is not a JSON object; ignoring it",
                                                         "cannot write defaults.plist: No space left on device",
                                                         "a line that brings its own newline\n"}));
}

TEST_F(LogTest, aFullFileIsRotatedAndTwoFilesAreKept) {
    LogCapture capture;
    constexpr std::uint64_t kLimit = 400;
    ASSERT_TRUE(openLogFile(file(), kLimit));
    const std::filesystem::path older = logs() / "muyou.log.1";
    // 27 bytes of prefix, 28 of text and a line break make 56. At most seven such lines (392
    // bytes) fit under the limit of 400, so 40 lines force several rotations.
    for (int i = 0; i < 40; ++i) logf("line {:02} of the rotation test", i);  // 56 bytes a line in the file

    EXPECT_FALSE(std::filesystem::exists(logs() / "muyou.log.2"));
    const auto now = logFileLines(file()), before = logFileLines(older);
    ASSERT_FALSE(now.empty());
    ASSERT_FALSE(before.empty());
    EXPECT_LE(std::filesystem::file_size(file()), kLimit);
    EXPECT_LE(std::filesystem::file_size(older), kLimit);
    EXPECT_TRUE(now.back().ends_with("line 39 of the rotation test"));
    // The older file holds the lines just before, and nothing between the two is lost.
    EXPECT_TRUE(before.back().ends_with(fmt::format("line {:02} of the rotation test", 39 - now.size())));
    EXPECT_EQ(permissionsOf(file()), 0600u);
    EXPECT_EQ(permissionsOf(older), 0600u);
    // Counts the entries of the folder: the current file and one older file, with nothing else
    // left by the rotations.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(logs()), std::filesystem::directory_iterator()), 2);
}

TEST_F(LogTest, anExistingFileIsAppendedToAndClosedToOthers) {
    std::filesystem::create_directories(logs());
    // The temporary stream is closed at the end of the statement, so the old line is on disk
    // before openLogFile sees the file.
    std::ofstream(file()) << "2026-12-13T08:00:00.000Z I yesterday's line\n";
    // Starts with a mode that lets others read, so that the 0600 found later must come from
    // openLogFile.
    std::filesystem::permissions(file(), std::filesystem::perms(0644));
    ASSERT_TRUE(openLogFile(file()));
    LogCapture capture;
    logf("today's line");

    EXPECT_EQ(permissionsOf(file()), 0600u);
    const auto lines = logFileLines(file());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "2026-12-13T08:00:00.000Z I yesterday's line");
    EXPECT_TRUE(lines[1].ends_with(" I today's line"));
}

TEST_F(LogTest, aFileThatCannotBeOpenedIsSaidOnceAndTheLogGoesOn) {
    // A plain file takes the place of a parent folder, so creating Logs below it fails whatever
    // rights the test runs with.
    std::ofstream(home() / "Library-file") << "a file where the folder should be";
    TerminalCapture terminal(home() / "terminal.txt");
    EXPECT_FALSE(openLogFile(home() / "Library-file" / "Logs" / "muyou.log"));
    // Made after the failed open, so it holds only the line logged later and not the warning about
    // the folder.
    LogCapture capture(false);
    logf("still logged");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"still logged"});
    const auto shown = terminal.text();
    EXPECT_TRUE(shown.starts_with("warning: cannot make ")) << shown;
    EXPECT_NE(shown.find("the log is not kept"), std::string::npos) << shown;
}

TEST_F(LogTest, theTerminalShowsNoticesWarningsAndErrorsAndEverythingWhenVerbose) {
    struct Case {
        bool verbose;
        std::string shown;
    };
    const Case cases[] = {
        {false,
         "standin: listening on http://127.0.0.1:8080/muyou/\n"
         "warning: Keychain: secrets.bin cannot be authenticated; reading it as empty\n"
         "error: Keychain: cannot encrypt the secrets\n"},
        {true,
         "url=http://127.0.0.1:8080/muyou/user/homepage\n"
         "standin: listening on http://127.0.0.1:8080/muyou/\n"
         "warning: Keychain: secrets.bin cannot be authenticated; reading it as empty\n"
         "error: Keychain: cannot encrypt the secrets\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.verbose ? "verbose" : "quiet");
        // Opened anew for each case, because the end of the loop closes the file and removes it.
        ASSERT_TRUE(openLogFile(file()));
        setLogVerbose(c.verbose);
        TerminalCapture terminal(home() / "terminal.txt");
        {
            LogCapture capture(false);  // one that leaves the terminal as it is
            logLine("url=http://127.0.0.1:8080/muyou/user/homepage\n");
            logNotice("standin: listening on {}", "http://127.0.0.1:8080/muyou/");
            logWarning("Keychain: {} cannot be authenticated; reading it as empty", "secrets.bin");
            logLine(LogLevel::Error, "Keychain: cannot encrypt the secrets");
            EXPECT_EQ(capture.lines().size(), 4u);
        }
        {
            LogCapture quiet;  // a quiet one keeps even errors off the terminal
            logError("not on the terminal");
        }
        // Compares the whole output: the verbose case adds just the url line, notices carry no
        // prefix, and the line break that logLine was given is not doubled.
        EXPECT_EQ(terminal.text(), c.shown);
        closeLogFile();
        // The file has every line, whatever the terminal showed.
        EXPECT_EQ(logFileLines(file()).size(), 5u);
        // The log appends to an existing file, so without this the second case would count ten
        // lines instead of five.
        std::filesystem::remove(file());
    }
}

}  // namespace
