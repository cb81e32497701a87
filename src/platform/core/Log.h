#pragma once
// The system log: one line per call, to standard error. Tests capture it with LogCapture.
// Nothing secret (tokens, passwords) is ever written here.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

namespace platform {

void logLine(std::string_view line);

template <typename... Args>
void logf(fmt::format_string<Args...> format, Args&&... args) {
    logLine(fmt::format(format, std::forward<Args>(args)...));
}

// While alive, collects every logged line (and still writes it to standard error unless quiet).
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
    friend void logLine(std::string_view line);
    std::vector<std::string> lines_;
    bool quiet_;
    LogCapture* previous_;
};

}  // namespace platform
