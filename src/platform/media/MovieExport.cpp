#include "platform/media/MovieExport.h"

#include <array>
#include <cstring>
#include <fstream>
#include <thread>

namespace platform {

bool isMpeg4Movie(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::array<char, 12> head{};
    if (!in.read(head.data(), head.size())) return false;
    if (std::memcmp(head.data() + 4, "ftyp", 4) != 0) return false;
    static constexpr const char* kBrands[] = {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42", "avc1", "M4V ", "dash"};
    for (const char* brand : kBrands) {
        if (std::memcmp(head.data() + 8, brand, 4) == 0) return true;
    }
    return false;
}

std::vector<std::string> MovieExportSession::exportPresetsCompatibleWithAsset(const std::filesystem::path& movie) {
    if (isMpeg4Movie(movie)) return {kMovieExportPresetHighestQuality};
    return {};
}

MovieExportSession::MovieExportSession(std::filesystem::path movie, std::string preset)
    : movie_(std::move(movie)), preset_(std::move(preset)) {}

MovieExportSession::~MovieExportSession() {
    if (worker_) worker_->join();
}

void MovieExportSession::exportAsynchronously(std::function<void()> completion) {
    {
        std::lock_guard lock(mutex_);
        if (worker_ || status_ != Status::Waiting) return;
        status_ = Status::Exporting;
        completion_ = std::move(completion);
    }
    worker_ = std::make_unique<std::thread>([this] { run(); });
}

void MovieExportSession::run() {
    std::string error;
    if (preset_ != kMovieExportPresetHighestQuality || !isMpeg4Movie(movie_)) {
        error = "the movie cannot be exported with preset \"" + preset_ + "\"";
    } else if (output_.empty()) {
        error = "no output file";
    } else if (std::error_code same; std::filesystem::equivalent(movie_, output_, same)) {
        // Writing a movie over itself would leave nothing to copy, and the clean-up of a failed
        // copy would delete the movie.
        error = "the output file is the movie itself";
    } else {
        std::error_code ec;
        std::filesystem::copy_file(movie_, output_, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) {
            error = ec.message();
            std::filesystem::remove(output_, ec);
        }
    }
    std::function<void()> completion;
    {
        std::lock_guard lock(mutex_);
        status_ = error.empty() ? Status::Completed : Status::Failed;
        error_ = std::move(error);
        completion = std::move(completion_);
    }
    // The completion reads the final status; a waiter wakes once it has run.
    if (completion) completion();
    {
        std::lock_guard lock(mutex_);
        finished_ = true;
    }
    ended_.notify_all();
}

void MovieExportSession::waitUntilDone() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return finished_ || status_ == Status::Waiting; });
}

MovieExportSession::Status MovieExportSession::status() const {
    std::lock_guard lock(mutex_);
    return status_;
}

std::string MovieExportSession::error() const {
    std::lock_guard lock(mutex_);
    return error_;
}

}  // namespace platform
