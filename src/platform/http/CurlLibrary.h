#pragma once
// libcurl, loaded when the first exchange needs it rather than when the program starts: with the
// TLS, Kerberos, LDAP and other libraries it brings along it is the largest part of the start of
// a program that links it, and a start that draws its first screen before any reply can use that
// time. The functions the HTTP client calls are looked up once, by name, into a table of pointers
// typed after libcurl's own declarations (the header is read for its types only; nothing links to
// libcurl).
//
// The library is loaded on the first call of curl() on the main thread, or on a thread of its own
// (loadCurlInBackground: the program does that once its first screen is drawn, having said as it
// started that the loading waits for it: deferCurl). Internal to the HTTP client.

#include <functional>
#include <string>

#include <curl/curl.h>

namespace platform::http::detail {

// The functions the client calls, without their "curl_" prefix: one list for the table and its
// look-up.
#define MUYOU_CURL_FUNCTIONS(X)                                                                     \
    X(global_init) X(easy_init) X(easy_cleanup) X(easy_reset) X(easy_setopt) X(easy_getinfo)        \
    X(easy_perform)                                                                                 \
    X(easy_strerror) X(multi_init) X(multi_cleanup) X(multi_setopt) X(multi_add_handle)             \
    X(multi_remove_handle) X(multi_socket_action) X(multi_info_read) X(slist_append)                \
    X(slist_free_all) X(mime_init) X(mime_free) X(mime_addpart) X(mime_name) X(mime_data)           \
    X(mime_filename) X(mime_type)

struct CurlFunctions {
#define MUYOU_CURL_SLOT(name) decltype(&::curl_##name) name = nullptr;
    MUYOU_CURL_FUNCTIONS(MUYOU_CURL_SLOT)
#undef MUYOU_CURL_SLOT
};

enum class CurlState {
    NotLoaded,  // nothing asked for it yet
    Deferred,   // to be loaded in the background when the program says so
    Loading,    // a background load runs
    Loaded,
    Failed,     // the library or one of its functions is missing; curlError() says which
};

// Where the loading stands; never waits.
CurlState curlState();

// The functions (libcurl initialised), the library loaded now or, while a background load runs,
// once that has ended; none when it cannot be loaded, curlError() then saying why.
const CurlFunctions* curl();
const std::string& curlError();

// Until loadCurlInBackground, clients wait for the library rather than load it (curl() still
// loads it at once). Only while nothing has loaded it yet.
void deferCurl();

// Starts loading the library on a thread of its own, unless it is loaded or loading already;
// `loaded` then runs on the main loop, once the loading has ended (loaded or failed). The thread
// runs `beforeLoading` first (tests hold the loading with it), and is waited for before the
// process's statics go.
void loadCurlInBackground(std::function<void()> loaded, std::function<void()> beforeLoading = {});

}  // namespace platform::http::detail
