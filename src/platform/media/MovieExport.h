#pragma once
// The export of a movie to an MPEG-4 file, as the chat does before it sends a video. This
// platform does not transcode: a movie that is already MPEG-4 (an ISO media file whose "ftyp"
// brand is an MPEG-4 one) is offered the highest-quality preset, and exporting it writes the
// same movie to the output path; any other file (a QuickTime movie, anything unreadable) is
// offered no preset, and an export without a valid preset fails.
//
// exportAsynchronously() works on a thread of its own and calls the completion there; status()
// and error() are safe from any thread.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

namespace platform {

inline constexpr const char* kMovieExportPresetHighestQuality = "HighestQuality";

// Whether the file is an MPEG-4 movie by its "ftyp" box.
bool isMpeg4Movie(const std::filesystem::path& file);

class MovieExportSession {
public:
    enum class Status { Waiting, Exporting, Completed, Failed };

    // The presets that can export the movie: the highest quality for MPEG-4, none otherwise.
    static std::vector<std::string> exportPresetsCompatibleWithAsset(const std::filesystem::path& movie);

    MovieExportSession(std::filesystem::path movie, std::string preset);
    ~MovieExportSession();
    MovieExportSession(const MovieExportSession&) = delete;
    MovieExportSession& operator=(const MovieExportSession&) = delete;

    void setOutputURL(std::filesystem::path output) { output_ = std::move(output); }
    const std::filesystem::path& outputURL() const { return output_; }

    // Starts the export; the completion runs on the export's thread once it ended.
    void exportAsynchronously(std::function<void()> completion);
    // Blocks until the export has ended and its completion has run (at once when not started).
    void waitUntilDone();
    Status status() const;
    std::string error() const;

private:
    void run();

    std::filesystem::path movie_, output_;
    std::string preset_;
    std::function<void()> completion_;
    mutable std::mutex mutex_;
    std::condition_variable ended_;
    Status status_ = Status::Waiting;
    std::string error_;
    bool finished_ = false;  // the completion has run
    std::unique_ptr<std::thread> worker_;
};

}  // namespace platform
