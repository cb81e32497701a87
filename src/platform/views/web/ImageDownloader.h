#pragma once
// The image downloader: loads remote images by URL over the HTTP client and keeps them in two
// caches: one in memory (decoded images) and one on disk (the bytes as downloaded, one file per
// URL, in a folder under Library/Caches). A load looks in memory, then on disk, then downloads;
// a downloaded image goes into both caches. Loads of one URL that overlap share one disk read
// and one download. cleanDisk() removes the files older than the maximum age; clearDisk()
// removes the folder.
//
// A load may ask for the picture at the size it is shown (in pixels, for a view that fills a box
// with it, as a grid's photo is aspect-filled): the downloaded bytes are then decoded to just
// cover that size (a large JPEG at a fraction of its size by the decoder's scaling; see
// ScaledImage::covering) and the memory cache keeps that picture under the URL and the size. The
// disk keeps the bytes once, whatever the sizes asked for.
//
// Main thread only. A load that finds its image in memory completes at once, inside the call;
// every other load completes on a later turn of the main loop. A cancelled load never completes.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/Clock.h"
#include "platform/core/Geometry.h"
#include "platform/media/Image.h"

namespace platform {

// Where a loaded image came from.
enum class ImageSource { Memory, Disk, Network };

enum class ImageLoadOutcome {
    Loaded,
    InvalidURL,    // not an http or https URL
    Failed,        // no answer: transport failure or time-out
    HttpError,     // answered with a status outside 200..299
    NotAnImage,    // answered with bytes that do not decode as JPEG or PNG (at the size asked for)
};

struct ImageLoad {
    std::string url;
    ImageLoadOutcome outcome = ImageLoadOutcome::Loaded;
    ImageRef image;                       // set when loaded
    ImageSource source = ImageSource::Network;
    std::string detail;                   // what went wrong, for the log

    bool loaded() const { return outcome == ImageLoadOutcome::Loaded; }
};

// One load under way; cancel() drops its completion (and the download, when no other load of
// the URL waits for it).
class ImageLoadHandle {
public:
    virtual ~ImageLoadHandle() = default;
    virtual void cancel() = 0;
    virtual bool isCancelled() const = 0;
    virtual const std::string& url() const = 0;
};

class ImageDownloader {
public:
    using Completion = std::function<void(const ImageLoad&)>;

    // The name of the disk cache's folder under Library/Caches.
    static constexpr const char* folderName = "ImageDownloader";

    // The app's downloader, over the shared HTTP client, its disk cache in the present home's
    // Library/Caches.
    static ImageDownloader& shared();

    // `folder` empty: Library/Caches/ImageDownloader of the home in force at each use.
    explicit ImageDownloader(std::filesystem::path folder = {});
    ~ImageDownloader();
    ImageDownloader(const ImageDownloader&) = delete;
    ImageDownloader& operator=(const ImageDownloader&) = delete;

    // Loads the image of `url`, decoded whole, or to cover `shownPixels` when that is not empty;
    // the completion runs once, unless the load is cancelled.
    std::shared_ptr<ImageLoadHandle> load(const std::string& url, Completion completion, Size shownPixels = {});

    // The image of `url` in memory (decoded whole, or for `shownPixels`), or none; nothing is read
    // or downloaded.
    ImageRef memoryImage(const std::string& url, Size shownPixels = {}) const;

    // --- The caches ---
    std::filesystem::path diskCachePath() const;
    // The file that holds the bytes of `url` (whether or not it exists).
    std::filesystem::path diskPathForURL(const std::string& url) const;
    // The bytes of every file and folder under the disk cache's folder; 0 without a folder.
    std::uint64_t diskSize() const;
    std::size_t diskFileCount() const;
    std::size_t memoryCount() const;
    void clearMemory();
    // The most the decoded images kept in memory may take (4 bytes a pixel); past it the least
    // recently used go, as a phone's cache gives way under memory pressure. The disk keeps them.
    static constexpr std::size_t defaultMemoryLimit = std::size_t{64} << 20;
    void setMemoryLimit(std::size_t bytes);
    // Removes the disk cache's folder and all in it.
    void clearDisk();
    // Removes the disk files older than maxCacheAge() on the main loop's clock.
    void cleanDisk();
    Duration maxCacheAge() const { return maxCacheAge_; }
    void setMaxCacheAge(Duration age) { maxCacheAge_ = age; }
    // Silence limit of each download; 15 s at first.
    Duration downloadTimeout() const;
    void setDownloadTimeout(Duration timeout);

    // URLs being read or downloaded now.
    std::size_t pendingCount() const;
    // Cancels every load without completing any, empties the memory cache and sets the maximum
    // age, the time-out and the memory limit back to their first values; the disk stays. The test harness calls
    // this between tests.
    void reset();

    struct State;

private:
    std::shared_ptr<State> state_;
    static constexpr Duration defaultMaxCacheAge{7 * 24 * 3600.0};
    static constexpr Duration defaultTimeout{15.0};
    Duration maxCacheAge_ = defaultMaxCacheAge;
};

}  // namespace platform
