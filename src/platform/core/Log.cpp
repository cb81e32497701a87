#include "platform/core/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The log file: appended to by one write per line, rotated when the next line would take it
// past its limit.
class LogFile {
public:
    ~LogFile() { close(); }

    // Returns the error text, empty when open.
    std::string open(const fs::path& file, std::uint64_t maxBytes) {
        close();
        std::error_code ec;
        const auto folder = file.parent_path();
        if (!folder.empty() && !fs::is_directory(folder, ec)) {
            fs::create_directories(folder, ec);
            if (ec) return "cannot make " + folder.string() + ": " + ec.message();
            ::chmod(folder.c_str(), 0700);
        }
        path_ = file;
        maxBytes_ = maxBytes;
        return reopen();
    }

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    bool isOpen() const { return fd_ >= 0; }

    void write(const std::string& text) {
        if (fd_ < 0) return;
        if (size_ > 0 && size_ + text.size() > maxBytes_) rotate();
        if (fd_ < 0) return;
        std::size_t done = 0;
        while (done < text.size()) {
            const auto n = ::write(fd_, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;  // a full disk loses lines, not the program
            done += static_cast<std::size_t>(n);
        }
        size_ += done;
    }

private:
    std::string reopen() {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd_ < 0) return "cannot open " + path_.string() + ": " + std::strerror(errno);
        struct stat info {};
        if (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
            close();
            return path_.string() + " is not a file";
        }
        // A file left by someone else's umask is closed to others as well.
        if ((info.st_mode & 0777) != 0600) ::fchmod(fd_, 0600);
        size_ = static_cast<std::uint64_t>(info.st_size);
        return {};
    }

    // The full file becomes "<file>.1", replacing the one before; a new file follows.
    void rotate() {
        close();
        auto older = path_;
        older += ".1";
        std::error_code ec;
        fs::rename(path_, older, ec);
        if (ec) fs::remove(path_, ec);
        reopen();
    }

    fs::path path_;
    std::uint64_t maxBytes_ = kLogFileMaxBytes;
    std::uint64_t size_ = 0;
    int fd_ = -1;
};

std::mutex logMutex;
LogCapture* activeCapture = nullptr;
LogFile logFile;
bool verboseTerminal = false;

std::string_view marker(LogLevel level) {
    switch (level) {
    case LogLevel::Warning: return "warning: ";
    case LogLevel::Error: return "error: ";
    case LogLevel::Info:
    case LogLevel::Notice: break;
    }
    return {};
}

// The line with one newline at its end (a line that brings its own keeps it alone).
std::string terminated(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

// "2026-12-14T09:30:05.123Z W " (UTC; I, N, W or E for the level) and the line, as the file
// keeps it.
std::string fileLine(LogLevel level, std::string_view line) {
    static constexpr char kLetters[] = {'I', 'N', 'W', 'E'};
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm utc{};
    ::gmtime_r(&seconds, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    return terminated(fmt::format("{}.{:03}Z {} {}", stamp, millis % 1000, kLetters[static_cast<int>(level)], line));
}

void writeToTerminal(LogLevel level, std::string_view line) {
    const auto text = terminated(fmt::format("{}{}", marker(level), line));
    std::fwrite(text.data(), 1, text.size(), stderr);
}

}  // namespace

void logLine(std::string_view line) { logLine(LogLevel::Info, line); }

void logLine(LogLevel level, std::string_view line) {
    std::lock_guard lock(logMutex);
    bool terminal = verboseTerminal || level != LogLevel::Info;
    if (activeCapture) {
        activeCapture->lines_.emplace_back(line);
        if (activeCapture->quiet_) terminal = false;
    }
    if (logFile.isOpen()) logFile.write(fileLine(level, line));
    if (terminal) writeToTerminal(level, line);
}

bool openLogFile(const fs::path& file, std::uint64_t maxBytes) {
    std::lock_guard lock(logMutex);
    const auto error = logFile.open(file, maxBytes == 0 ? kLogFileMaxBytes : maxBytes);
    if (error.empty()) return true;
    writeToTerminal(LogLevel::Warning, error + "; the log is not kept");
    return false;
}

void closeLogFile() {
    std::lock_guard lock(logMutex);
    logFile.close();
}

void setLogVerbose(bool verbose) {
    std::lock_guard lock(logMutex);
    verboseTerminal = verbose;
}

LogCapture::LogCapture(bool quiet) : quiet_(quiet) {
    std::lock_guard lock(logMutex);
    previous_ = activeCapture;
    activeCapture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(logMutex);
    activeCapture = previous_;
}

bool LogCapture::contains(std::string_view fragment) const {
    for (const auto& line : lines_) {
        if (line.find(fragment) != std::string::npos) return true;
    }
    return false;
}

}  // namespace platform
