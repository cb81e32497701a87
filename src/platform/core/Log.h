#pragma once
// The system log: one line per call. Every line goes to the log file once one is open
// (openLogFile: the program opens Library/Logs/muyou.log in its home), stamped with the time and
// its level; the terminal (standard error) shows only what a person running the program needs:
// notices (where a service listens, the code it sends), warnings and errors, marked as such.
// With setLogVerbose(true) (`--verbose`) the terminal shows every line as well. Tests capture
// every line, of any level, with LogCapture.
// Nothing secret (tokens, passwords) is ever written here.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace platform {

enum class LogLevel {
    Info,     // the log file only (and the terminal when verbose)
    Notice,   // also the terminal: what the person at it needs to know
    Warning,  // also the terminal, marked "warning: "; something is off, the program goes on
    Error,    // also the terminal, marked "error: "; something failed that should not have
};

void logLine(std::string_view line);  // at Info
void logLine(LogLevel level, std::string_view line);

template <typename... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
    logLine(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void logNotice(fmt::format_string<Args...> format, Args&&... args) {
    logLine(LogLevel::Notice, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void logWarning(fmt::format_string<Args...> format, Args&&... args) {
    logLine(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
}
template <typename... Args>
void logError(fmt::format_string<Args...> format, Args&&... args) {
    logLine(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
}

// The size at which the log file is rotated: the full file becomes "<file>.1" (the one before
// it is dropped), so two files are kept.
inline constexpr std::uint64_t kLogFileMaxBytes = 5 * 1024 * 1024;

// From now on every line is also appended to `file`, created readable by its owner only (0600),
// in a folder made for its owner only (0700) when missing; an existing file is made 0600 too.
// Replaces the file open before. False (with a warning on the terminal) when it cannot be opened.
bool openLogFile(const std::filesystem::path& file, std::uint64_t maxBytes = kLogFileMaxBytes);
void closeLogFile();
// Every line to the terminal too (true), or only notices, warnings and errors (the default).
void setLogVerbose(bool verbose);

// While alive, collects every logged line, of any level, as it was logged. While a quiet
// capture is alive nothing reaches the terminal (the log file still gets every line); a capture
// that is not quiet leaves the terminal as it would be without it.
class LogCapture {
public:
    explicit LogCapture(bool quiet = true);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    void clear() { lines_.clear(); }

private:
    friend void logLine(LogLevel level, std::string_view line);
    std::vector<std::string> lines_;
    bool quiet_;
    LogCapture* previous_;
};

}  // namespace platform
