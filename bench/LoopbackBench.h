// The scaffolding the request benchmarks share: a bare loopback server that answers every GET or
// every POST with one fixed reply (closing each connection after the answer, or keeping it
// alive), a sandbox home for the run with one server of each kind, plain libcurl doing the same
// requests (one kept easy handle, or a batch on a multi handle four at a time, as the client's
// queue of four runs), and the side-by-side loop that times a road against plain libcurl in each
// iteration and reports microseconds per request, wall and CPU of the calling thread, and the
// ratios of the road's times over curl's. Included by one benchmark source each; nothing here is
// part of the client.

#pragma once

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>

#include "platform/core/Sandbox.h"

namespace muyou::bench {

enum class Method { Get, Post };

// A bare loopback server that answers every request of one method with `reply`: no record, no
// scripting, so what is measured is the client side. It closes each connection after the answer
// or keeps connections alive. `reply` must outlive the server.
class BareServer {
public:
    BareServer(Method method, std::string_view reply, bool keepAlive) {
        if (keepAlive) {
            server_.set_keep_alive_max_count(std::numeric_limits<int>::max());
            server_.set_keep_alive_timeout(1);
        } else {
            server_.set_keep_alive_max_count(1);
        }
        server_.set_tcp_nodelay(true);
        // A provider of known length, as a plain server's answer goes out: httplib compresses
        // only whole bodies, and the client asks for compressed replies.
        const auto answer = [reply](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(reply.size(), "application/json",
                                     [reply](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         return sink.write(reply.data() + offset, length);
                                     });
        };
        if (method == Method::Get) {
            server_.Get(".*", answer);
        } else {
            server_.Post(".*", answer);
        }
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~BareServer() {
        server_.stop();
        thread_.join();
    }
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;

    // "127.0.0.1:PORT"
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // "http://127.0.0.1:PORT/"
    std::string baseUrl() const { return "http://" + address() + "/"; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
};

// A sandbox home of its own for the run (removed at the end) and one server of each kind;
// `use` points the client at the server for a case through `point`.
class Loopback {
public:
    using Point = std::function<void(const BareServer&)>;

    Loopback(Method method, std::string_view reply, Point point)
        : closing_(method, reply, false), keeping_(method, reply, true), point_(std::move(point)) {
        platform::Sandbox::setHome(std::filesystem::temp_directory_path() /
                                   ("muyou-bench-" + std::to_string(::getpid())));
    }
    ~Loopback() { std::filesystem::remove_all(platform::Sandbox::home()); }
    Loopback(const Loopback&) = delete;
    Loopback& operator=(const Loopback&) = delete;

    BareServer& use(bool keepAlive) {
        auto& server = keepAlive ? keeping_ : closing_;
        point_(server);
        return server;
    }

private:
    BareServer closing_;
    BareServer keeping_;
    Point point_;
};

inline std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// One easy handle set up once and kept for every request, so it keeps its connection where the
// server allows it. Without a form it GETs `url`; with one it POSTs the form as
// "application/x-www-form-urlencoded; charset=utf-8", as the client posts its forms (and, like
// the client, without waiting for "100 Continue" before a long form).
class PlainCurl {
public:
    explicit PlainCurl(const std::string& url, std::optional<std::string> form = std::nullopt)
        : easy_(curl_easy_init()), form_(std::move(form)) {
        if (!easy_) throw std::runtime_error("curl_easy_init failed");
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        if (form_) {
            headers_ = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded; charset=utf-8");
            headers_ = curl_slist_append(headers_, "Expect:");
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, long(form_->size()));
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, form_->c_str());
            curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        } else {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        }
        curl_easy_setopt(easy_, CURLOPT_ACCEPT_ENCODING, "");
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, collectBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &body_);
    }
    ~PlainCurl() {
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    PlainCurl(const PlainCurl&) = delete;
    PlainCurl& operator=(const PlainCurl&) = delete;

    CURL* easy() { return easy_; }
    // One request, waited for; true when it ended well with a body.
    bool perform() {
        body_.clear();
        return curl_easy_perform(easy_) == CURLE_OK && !body_.empty();
    }
    // POSTs `form` in place of the one given before (a handle made with a form); the reply's body,
    // empty on failure.
    const std::string& post(std::string form) {
        form_ = std::move(form);
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE, long(form_->size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, form_->c_str());
        if (!perform()) body_.clear();
        return body_;
    }
    void clear() { body_.clear(); }
    bool answered() const { return !body_.empty(); }

private:
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    std::optional<std::string> form_;
    std::string body_;
};

// `count` such handles on one multi handle, four transfers at a time: the next one is added as
// one ends, the best plain libcurl does under the rule of the client's queue of four.
class PlainCurlBatch {
public:
    PlainCurlBatch(const std::string& url, int count, const std::optional<std::string>& form = std::nullopt)
        : multi_(curl_multi_init()) {
        if (!multi_) throw std::runtime_error("curl_multi_init failed");
        for (int i = 0; i < count; ++i) handles_.push_back(std::make_unique<PlainCurl>(url, form));
    }
    ~PlainCurlBatch() {
        handles_.clear();
        curl_multi_cleanup(multi_);
    }
    PlainCurlBatch(const PlainCurlBatch&) = delete;
    PlainCurlBatch& operator=(const PlainCurlBatch&) = delete;

    // All `count` requests, waited for; true when every one ended well with a body.
    bool perform() {
        std::size_t next = 0, ended = 0;
        const auto addNext = [&] {
            auto& handle = *handles_[next++];
            handle.clear();
            curl_multi_add_handle(multi_, handle.easy());
        };
        while (next < handles_.size() && next < 4) addNext();
        bool ok = true;
        while (ended < handles_.size()) {
            int running = 0;
            curl_multi_perform(multi_, &running);
            int left = 0;
            bool any = false;
            while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
                if (message->msg != CURLMSG_DONE) continue;
                ok = ok && message->data.result == CURLE_OK;
                curl_multi_remove_handle(multi_, message->easy_handle);
                ++ended;
                any = true;
                if (next < handles_.size()) addNext();
            }
            if (!any) curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
        for (const auto& handle : handles_) ok = ok && handle->answered();
        return ok;
    }

private:
    CURLM* multi_;
    std::vector<std::unique_ptr<PlainCurl>> handles_;
};

// Wall and calling-thread CPU time of a piece of work, added up.
struct Spent {
    double wall = 0, cpu = 0;

    template <class Work>
    void add(Work&& work) {
        const auto cpuNow = [] {
            timespec t{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
            return t.tv_sec + t.tv_nsec * 1e-9;
        };
        const double cpuStart = cpuNow();
        const auto start = std::chrono::steady_clock::now();
        work();
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += cpuNow() - cpuStart;
    }
};

// Times `road` and `plain` (each sends `perIteration` requests and says whether all went well)
// one after the other in every iteration, after one warm-up of each; stops the case on the
// first failure. Sets the label from the kind of connection and the counters road_us, curl_us,
// road_cpu_us, curl_cpu_us (per request), ratio and cpu_ratio (road over curl).
template <class Road, class Plain>
void roadAgainstPlainCurl(benchmark::State& state, bool keepAlive, int perIteration, Road&& road, Plain&& plain) {
    const bool many = perIteration > 1;
    Spent roadSpent, plainSpent;
    if (!road() || !plain()) {
        state.SkipWithError(many ? "the warm-up requests failed" : "the warm-up request failed");
    }
    for (auto _ : state) {
        bool ok = true;
        roadSpent.add([&] { ok = road(); });
        plainSpent.add([&] { ok = plain() && ok; });
        if (!ok) {
            state.SkipWithError("a request failed");
            break;
        }
    }
    state.SetLabel(std::string(keepAlive ? "kept-alive connection" : "new connection") + (many ? "s" : ""));
    const double requests = static_cast<double>(state.iterations()) * perIteration;
    state.counters["road_us"] = roadSpent.wall * 1e6 / requests;
    state.counters["curl_us"] = plainSpent.wall * 1e6 / requests;
    state.counters["road_cpu_us"] = roadSpent.cpu * 1e6 / requests;
    state.counters["curl_cpu_us"] = plainSpent.cpu * 1e6 / requests;
    state.counters["ratio"] = roadSpent.wall / plainSpent.wall;
    state.counters["cpu_ratio"] = roadSpent.cpu / plainSpent.cpu;
}

}  // namespace muyou::bench
