#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
std::mutex logMutex;
LogCapture* activeCapture = nullptr;
}  // namespace

void logLine(std::string_view line) {
    std::lock_guard lock(logMutex);
    if (activeCapture) {
        activeCapture->lines_.emplace_back(line);
        if (activeCapture->quiet_) return;
    }
    std::fwrite(line.data(), 1, line.size(), stderr);
    if (line.empty() || line.back() != '\n') std::fputc('\n', stderr);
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
