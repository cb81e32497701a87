#include "platform/views/web/ImageDownloader.h"


#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include <fmt/format.h>

#include "platform/core/Cache.h"
#include "platform/core/Digest.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/http/HttpClient.h"
#include "platform/media/ScaledImage.h"
#include "platform/views/web/WebAddress.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The disk cache's file name of a URL: the hex MD5 of the URL, so any URL makes a safe name.
std::string fileNameForURL(const std::string& url) {
    return md5Hex(url);
}

std::optional<std::vector<std::uint8_t>> readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes through a temporary file, so a reader never sees half a file. Stamps the file with
// the main loop's wall time, by which cleanDisk() judges its age.
void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    const fs::path partial = path.string() + ".partial";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            logWarning("ImageDownloader: cannot write {}", partial.string());
            fs::remove(partial, ec);
            return;
        }
    }
    fs::rename(partial, path, ec);
    if (ec) {
        logWarning("ImageDownloader: cannot write {}: {}", path.string(), ec.message());
        fs::remove(partial, ec);
        return;
    }
    fs::last_write_time(path, std::chrono::file_clock::from_sys(RunLoop::main().clock().now()), ec);
}

std::size_t costOf(const Image& image) {
    return static_cast<std::size_t>(image.pixelWidth()) * static_cast<std::size_t>(image.pixelHeight()) * 4;
}

// The size a load shows its picture at, in whole pixels; 0 x 0 for the whole picture.
struct ShownSize {
    int width = 0, height = 0;
    auto operator<=>(const ShownSize&) const = default;
};

ShownSize shownSizeOf(Size pixels) {
    if (!(pixels.width > 0) || !(pixels.height > 0) || !std::isfinite(pixels.width) || !std::isfinite(pixels.height))
        return {};
    const double most = 1 << 20;  // no screen shows more
    return {int(std::ceil(std::min(pixels.width, most) - 1e-6)), int(std::ceil(std::min(pixels.height, most) - 1e-6))};
}

// A decoded picture in memory: its URL and the size it was decoded for.
struct MemoryKey {
    std::string url;
    ShownSize shown;
    bool operator==(const MemoryKey&) const = default;
};

struct MemoryKeyHash {
    std::size_t operator()(const MemoryKey& key) const {
        return std::hash<std::string>()(key.url) ^ (std::size_t(key.shown.width) * 1000003u + std::size_t(key.shown.height));
    }
};

// The bytes of a picture decoded for `shown`.
ImageRef decodeShown(std::span<const std::uint8_t> bytes, ShownSize shown) {
    if (shown == ShownSize{}) return Image::decode(bytes);
    return ScaledImage::covering(bytes, {double(shown.width), double(shown.height)});
}

}  // namespace

// --- Shared state: the downloader's handles and requests refer to it weakly ---

class Waiter;

struct ImageDownloader::State : std::enable_shared_from_this<ImageDownloader::State> {
    struct Pending {
        std::uint64_t id = 0;
        std::vector<std::shared_ptr<Waiter>> waiters;
        std::shared_ptr<http::Request> request;  // once the disk had nothing
    };

    fs::path folder;  // empty: the present home's
    Duration timeout;
    Cache<MemoryKey, ImageRef, MemoryKeyHash> memory;
    std::map<std::string, Pending> pending;
    std::uint64_t nextId = 1;

    fs::path folderPath() const { return folder.empty() ? Sandbox::caches() / ImageDownloader::folderName : folder; }
    fs::path pathFor(const std::string& url) const { return folderPath() / fileNameForURL(url); }
    void resolve(const std::string& url, std::uint64_t id);
    void download(const std::string& url, Pending& entry);
    void answered(const std::string& url, std::uint64_t id, const http::Response& response);
    // Decodes `bytes` once for each size the waiters of `url` ask for, into the memory cache;
    // false, with nothing completed, when they are no picture.
    bool deliver(const std::string& url, std::uint64_t id, std::span<const std::uint8_t> bytes, ImageSource source);
    // Completes the waiters of `url` with `result`, each with its own size's image from `images`
    // when given.
    void finish(const std::string& url, std::uint64_t id, ImageLoad result,
                const std::map<ShownSize, ImageRef>* images = nullptr);
    void withdraw(const std::string& url, std::uint64_t id, const Waiter* waiter);
    void cancelAll();
};

class Waiter : public ImageLoadHandle {
public:
    Waiter(std::weak_ptr<ImageDownloader::State> state, std::string url, ImageDownloader::Completion completion,
           ShownSize shown)
        : state_(std::move(state)), url_(std::move(url)), completion_(std::move(completion)), shown_(shown) {}

    void cancel() override {
        if (cancelled_) return;
        cancelled_ = true;
        completion_ = nullptr;
        if (auto state = state_.lock(); state && pendingId_) state->withdraw(url_, pendingId_, this);
    }
    bool isCancelled() const override { return cancelled_; }
    const std::string& url() const override { return url_; }

    void complete(ImageLoad result) {
        if (cancelled_ || !completion_) return;
        auto completion = std::move(completion_);
        completion_ = nullptr;
        result.url = url_;
        completion(result);
    }
    void setPendingId(std::uint64_t id) { pendingId_ = id; }
    ShownSize shown() const { return shown_; }

private:
    std::weak_ptr<ImageDownloader::State> state_;
    std::string url_;
    ImageDownloader::Completion completion_;
    bool cancelled_ = false;
    std::uint64_t pendingId_ = 0;
    ShownSize shown_;
};

void ImageDownloader::State::resolve(const std::string& url, std::uint64_t id) {
    auto it = pending.find(url);
    if (it == pending.end() || it->second.id != id) return;
    const fs::path path = pathFor(url);
    if (auto bytes = readFile(path)) {
        if (deliver(url, id, *bytes, ImageSource::Disk)) return;
        logWarning("ImageDownloader: dropping an undecodable cache file for {}", url);
        std::error_code ec;
        fs::remove(path, ec);
    }
    download(url, it->second);
}

void ImageDownloader::State::download(const std::string& url, Pending& entry) {
    auto request = http::Request::get(url);
    request->setTimeout(timeout);
    const std::uint64_t id = entry.id;
    request->setCompletion([weak = weak_from_this(), url, id](const http::Response& response) {
        if (auto state = weak.lock()) state->answered(url, id, response);
    });
    request->setFailure([weak = weak_from_this(), url, id](const http::Failure& failure) {
        if (auto state = weak.lock()) {
            state->finish(url, id, ImageLoad{url, ImageLoadOutcome::Failed, nullptr, ImageSource::Network, failure.message});
        }
    });
    entry.request = request;
    request->start();
}

void ImageDownloader::State::answered(const std::string& url, std::uint64_t id, const http::Response& response) {
    if (response.status < 200 || response.status > 299) {
        finish(url, id, ImageLoad{url, ImageLoadOutcome::HttpError, nullptr, ImageSource::Network,
                                  fmt::format("HTTP status {}", response.status)});
        return;
    }
    const auto it = pending.find(url);
    if (it == pending.end() || it->second.id != id) return;
    const auto keep = shared_from_this();  // the completions may drop the downloader
    if (!deliver(url, id, response.body, ImageSource::Network)) {
        finish(url, id, ImageLoad{url, ImageLoadOutcome::NotAnImage, nullptr, ImageSource::Network,
                                  fmt::format("{} bytes that are not an image", response.body.size())});
        return;
    }
    // Only a picture that decodes is kept; a load the completions started reads it on a later turn.
    writeFile(pathFor(url), response.body);
}

bool ImageDownloader::State::deliver(const std::string& url, std::uint64_t id, std::span<const std::uint8_t> bytes,
                                     ImageSource source) {
    auto it = pending.find(url);
    if (it == pending.end() || it->second.id != id) return true;
    std::map<ShownSize, ImageRef> images;  // none for a size the picture does not decode at
    bool decoded = false;
    for (const auto& waiter : it->second.waiters) {
        const ShownSize shown = waiter->shown();
        if (images.contains(shown)) continue;
        ImageRef image = memory.object(MemoryKey{url, shown}).value_or(nullptr);
        if (!image) image = decodeShown(bytes, shown);
        if (image) memory.setObject(MemoryKey{url, shown}, image, costOf(*image));
        decoded = decoded || image;
        images.emplace(shown, std::move(image));
    }
    if (!decoded) return false;
    ImageLoad result{url, ImageLoadOutcome::Loaded, nullptr, source, {}};
    result.detail = fmt::format("{} bytes that do not decode at that size", bytes.size());
    finish(url, id, result, &images);
    return true;
}

void ImageDownloader::State::finish(const std::string& url, std::uint64_t id, ImageLoad result,
                                    const std::map<ShownSize, ImageRef>* images) {
    auto it = pending.find(url);
    if (it == pending.end() || it->second.id != id) return;
    // Out of the table first: a completion may load the same URL again.
    const Pending done = std::move(it->second);
    pending.erase(it);
    if (!result.loaded()) logf("ImageDownloader: {} failed: {}", url, result.detail);
    const auto keep = shared_from_this();
    for (const auto& waiter : done.waiters) {
        ImageLoad own = result;
        if (images) {
            // A picture may decode at one size and not at another (whole, it may be more pixels
            // than a decoder may make).
            const auto image = images->find(waiter->shown());
            own.image = image != images->end() ? image->second : nullptr;
            own.outcome = own.image ? ImageLoadOutcome::Loaded : ImageLoadOutcome::NotAnImage;
            if (own.image) own.detail.clear();
        }
        waiter->complete(std::move(own));
    }
}

void ImageDownloader::State::withdraw(const std::string& url, std::uint64_t id, const Waiter* waiter) {
    auto it = pending.find(url);
    if (it == pending.end() || it->second.id != id) return;
    auto& waiters = it->second.waiters;
    std::erase_if(waiters, [&](const auto& w) { return w.get() == waiter; });
    if (!waiters.empty()) return;
    if (auto request = it->second.request) {
        request->clearHandlers();
        request->cancel();
    }
    pending.erase(it);
}

void ImageDownloader::State::cancelAll() {
    for (auto& [url, entry] : pending) {
        if (entry.request) {
            entry.request->clearHandlers();
            entry.request->cancel();
        }
    }
    pending.clear();
}

// --- The downloader ---

ImageDownloader& ImageDownloader::shared() {
    // Never destroyed: loads may still be in flight when the process ends.
    static auto* downloader = new ImageDownloader();
    return *downloader;
}

ImageDownloader::ImageDownloader(fs::path folder) : state_(std::make_shared<State>()) {
    state_->folder = std::move(folder);
    state_->timeout = defaultTimeout;
    state_->memory.setTotalCostLimit(defaultMemoryLimit);
}

ImageDownloader::~ImageDownloader() {
    state_->cancelAll();
}

fs::path ImageDownloader::diskCachePath() const {
    return state_->folderPath();
}

Duration ImageDownloader::downloadTimeout() const {
    return state_->timeout;
}

void ImageDownloader::setDownloadTimeout(Duration timeout) {
    state_->timeout = timeout;
}

fs::path ImageDownloader::diskPathForURL(const std::string& url) const {
    return state_->pathFor(url);
}

std::shared_ptr<ImageLoadHandle> ImageDownloader::load(const std::string& url, Completion completion, Size shownPixels) {
    const ShownSize shown = shownSizeOf(shownPixels);
    auto waiter = std::make_shared<Waiter>(state_, url, std::move(completion), shown);
    if (!isWebURL(url)) {
        RunLoop::main().post([waiter] {
            waiter->complete(ImageLoad{{}, ImageLoadOutcome::InvalidURL, nullptr, ImageSource::Network, "not a web URL"});
        });
        return waiter;
    }
    if (auto image = state_->memory.object(MemoryKey{url, shown})) {
        waiter->complete(ImageLoad{url, ImageLoadOutcome::Loaded, *image, ImageSource::Memory, {}});
        return waiter;
    }
    auto [it, fresh] = state_->pending.try_emplace(url);
    if (fresh) it->second.id = state_->nextId++;
    it->second.waiters.push_back(waiter);
    waiter->setPendingId(it->second.id);
    if (fresh) {
        RunLoop::main().post([weak = std::weak_ptr<State>(state_), url, id = it->second.id] {
            if (auto state = weak.lock()) state->resolve(url, id);
        });
    }
    return waiter;
}

ImageRef ImageDownloader::memoryImage(const std::string& url, Size shownPixels) const {
    return state_->memory.object(MemoryKey{url, shownSizeOf(shownPixels)}).value_or(nullptr);
}

std::uint64_t ImageDownloader::diskSize() const {
    std::uint64_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(diskCachePath(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sizeError;
        if (it->is_regular_file(sizeError)) {
            const auto size = it->file_size(sizeError);
            if (!sizeError) total += size;
        }
    }
    return total;
}

std::size_t ImageDownloader::diskFileCount() const {
    std::size_t count = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(diskCachePath(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError)) ++count;
    }
    return count;
}

std::size_t ImageDownloader::memoryCount() const {
    return state_->memory.count();
}

void ImageDownloader::clearMemory() {
    state_->memory.removeAllObjects();
}

void ImageDownloader::setMemoryLimit(std::size_t bytes) {
    state_->memory.setTotalCostLimit(bytes);
}

void ImageDownloader::clearDisk() {
    std::error_code ec;
    fs::remove_all(diskCachePath(), ec);
    if (ec) logWarning("ImageDownloader: cannot remove {}: {}", diskCachePath().string(), ec.message());
}

void ImageDownloader::cleanDisk() {
    const auto now = RunLoop::main().clock().now();
    std::vector<fs::path> expired;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(diskCachePath(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fileError;
        if (!it->is_regular_file(fileError)) continue;
        const auto written = it->last_write_time(fileError);
        if (fileError) continue;
        const auto age = std::chrono::duration_cast<Duration>(now - std::chrono::file_clock::to_sys(written));
        if (age > maxCacheAge_) expired.push_back(it->path());
    }
    for (const auto& path : expired) fs::remove(path, ec);
}

std::size_t ImageDownloader::pendingCount() const {
    return state_->pending.size();
}

void ImageDownloader::reset() {
    state_->cancelAll();
    state_->memory.removeAllObjects();
    state_->memory.setTotalCostLimit(defaultMemoryLimit);
    state_->timeout = defaultTimeout;
    maxCacheAge_ = defaultMaxCacheAge;
}

}  // namespace platform
