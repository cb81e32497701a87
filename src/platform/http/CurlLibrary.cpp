#include "platform/http/CurlLibrary.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>

#include "platform/core/LazyLibrary.h"
#include "platform/core/RunLoop.h"

namespace platform::http::detail {

namespace {

constexpr const char* kCurlLibrary = "libcurl.so.4";

struct CurlLoader {
    ~CurlLoader() {
        if (thread.joinable()) thread.join();
    }

    std::mutex mutex;
    std::condition_variable ended;  // a background load has ended
    CurlState state = CurlState::NotLoaded;
    CurlFunctions functions;
    std::string error;
    std::thread thread;
};

CurlLoader& curlLoader() {
    // The main loop is made first, so it outlives the loader, whose thread posts to it.
    RunLoop::main();
    static CurlLoader loader;
    return loader;
}

// Opens the library, looks its functions up and initialises it; false, with `error` saying why,
// when something is missing.
bool openCurl(CurlFunctions& f, std::string& error) {
    // Kept loaded for the rest of the process: libcurl's global state lives as long as it does.
    void* library = platform::detail::openLazyLibrary(kCurlLibrary, error);
    if (!library) {
        error = "cannot load the HTTP library: " + error;
        return false;
    }
    auto find = [&](const char* name, auto& slot) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(platform::detail::lazySymbol(library, kCurlLibrary, name, error));
        return slot != nullptr;
    };
#define MUYOU_CURL_FIND(name) &&find("curl_" #name, f.name)
    if (!(true MUYOU_CURL_FUNCTIONS(MUYOU_CURL_FIND))) return false;
#undef MUYOU_CURL_FIND
    if (f.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        error = "the HTTP library could not be initialised";
        return false;
    }
    return true;
}

}  // namespace

CurlState curlState() {
    CurlLoader& loader = curlLoader();
    const std::lock_guard lock(loader.mutex);
    return loader.state;
}

const CurlFunctions* curl() {
    CurlLoader& loader = curlLoader();
    std::unique_lock lock(loader.mutex);
    if (loader.state == CurlState::NotLoaded || loader.state == CurlState::Deferred) {
        loader.state = openCurl(loader.functions, loader.error) ? CurlState::Loaded : CurlState::Failed;
    }
    loader.ended.wait(lock, [&] { return loader.state != CurlState::Loading; });
    return loader.state == CurlState::Loaded ? &loader.functions : nullptr;
}

const std::string& curlError() {
    CurlLoader& loader = curlLoader();
    const std::lock_guard lock(loader.mutex);
    return loader.error;  // written only before the state is Loaded or Failed
}

void deferCurl() {
    CurlLoader& loader = curlLoader();
    const std::lock_guard lock(loader.mutex);
    if (loader.state == CurlState::NotLoaded) loader.state = CurlState::Deferred;
}

void loadCurlInBackground(std::function<void()> loaded, std::function<void()> beforeLoading) {
    CurlLoader& loader = curlLoader();
    const std::lock_guard lock(loader.mutex);
    if (loader.state != CurlState::NotLoaded && loader.state != CurlState::Deferred) return;
    loader.state = CurlState::Loading;
    loader.thread = std::thread([&loader, loaded = std::move(loaded), beforeLoading = std::move(beforeLoading)] {
        if (beforeLoading) beforeLoading();
        CurlFunctions functions;
        std::string error;
        const bool opened = openCurl(functions, error);
        {
            const std::lock_guard lock(loader.mutex);
            loader.functions = functions;
            loader.error = std::move(error);
            loader.state = opened ? CurlState::Loaded : CurlState::Failed;
        }
        loader.ended.notify_all();
        if (loaded) RunLoop::main().postFromAnyThread(loaded);
    });
}

}  // namespace platform::http::detail
