// The stand-in's "user/homepage" against cpp-httplib's plain hello world on the same machine:
// each server on the loopback interface, asked by N clients at once (16 by default), each over its own
// kept-alive connection (reopened when the server closes it). Prints the requests per second
// and the microseconds per request of each (the best of five rounds, the cases' rounds taken in
// turn) and the ratio of the stand-in's time over hello world's; and the same for the CPU time
// of the whole process (servers and clients) per request, which a loaded machine disturbs less.
// The stand-in's log lines are collected in memory, not written to the terminal, so that what is
// measured is the service. Two more rows: the same hello world on the stand-in's server (its
// intake and pool, no service), what the server's plumbing costs apart from the home list's work;
// and cpp-httplib's hello world as it comes, which opens a new connection every fifth request
// (the anchor of earlier runs, kept so their ratios compare). The anchor keeps a connection alive
// for as many requests as the stand-in does. Run it pinned (taskset) to compare runs.
//
//   build/rel/bench/standin_bench [requests per client, 2000 by default] [clients, 16 by default]

#include <httplib.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Log.h"
#include "standin/StandinServer.h"
#include "standin/StandinService.h"

namespace {

int kClients = 16;
constexpr int kRounds = 5;

struct Figures {
    double perSecond = 0;
    double microseconds = 0;     // wall time per request, all clients together
    double cpuMicroseconds = 0;  // CPU time of the whole process (servers and clients) per request
};

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

using Ask = std::function<bool(httplib::Client&)>;

// One round: `kClients` clients each ask `perClient` times.
Figures round(int port, int perClient, const Ask& ask) {
    platform::LogCapture quiet;  // the round's log lines, kept in memory
    std::atomic<bool> failed{false};
    std::vector<std::thread> clients;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            // A loaded machine may leave a request waiting for seconds: that is slow, not failed.
            client.set_read_timeout(60);
            client.set_write_timeout(60);
            for (int i = 0; i < perClient && !failed; ++i) {
                // A kept-alive connection the server has just closed fails once; a browser or
                // libcurl asks again on a new one, and so does this client.
                if (!ask(client) && !ask(client)) failed = true;
            }
        });
    }
    for (auto& client : clients) client.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = processCpuSeconds() - cpuStart;
    if (failed) throw std::runtime_error("a request failed");
    const double requests = static_cast<double>(kClients) * perClient;
    return {requests / seconds, seconds * 1e6 / requests, cpu * 1e6 / requests};
}

// The cases' rounds taken in turn, so that the machine's ups and downs fall on all of them; the
// best round of each.
std::vector<Figures> rounds(int perClient, const std::vector<std::pair<int, Ask>>& cases) {
    std::vector<Figures> best(cases.size());
    for (int r = 0; r < kRounds; ++r) {
        for (std::size_t c = 0; c < cases.size(); ++c) {
            const auto figures = round(cases[c].first, perClient, cases[c].second);
            if (figures.perSecond > best[c].perSecond) best[c].perSecond = figures.perSecond, best[c].microseconds = figures.microseconds;
            if (best[c].cpuMicroseconds == 0 || figures.cpuMicroseconds < best[c].cpuMicroseconds) {
                best[c].cpuMicroseconds = figures.cpuMicroseconds;
            }
        }
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int perClient = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    if (argc > 2) kClients = std::max(1, std::atoi(argv[2]));

    httplib::Server hello;
    hello.set_tcp_nodelay(true);
    // Kept alive as long as the stand-in keeps a connection (cpp-httplib closes every fifth).
    hello.set_keep_alive_max_count(muyou::standin::StandinServer::kKeepAliveRequests);
    hello.Get("/hi", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("Hello World!", "text/plain");
    });
    const int helloPort = hello.bind_to_any_port("127.0.0.1");
    std::thread helloThread([&] { hello.listen_after_bind(); });
    while (!hello.is_running()) std::this_thread::yield();

    // The same hello world as cpp-httplib serves it by default, a new connection every fifth
    // request: the anchor of earlier runs of this bench, kept so their ratios can be compared.
    httplib::Server helloDefault;
    helloDefault.set_tcp_nodelay(true);
    helloDefault.Get("/hi", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("Hello World!", "text/plain");
    });
    const int helloDefaultPort = helloDefault.bind_to_any_port("127.0.0.1");
    std::thread helloDefaultThread([&] { helloDefault.listen_after_bind(); });
    while (!helloDefault.is_running()) std::this_thread::yield();

    // The same hello world on the stand-in's server: what its intake and threads cost, apart from
    // the home list's work.
    muyou::standin::StandinServer plain(muyou::standin::ServerLimits{});
    plain.Get("/hi", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("Hello World!", "text/plain");
    });
    const int plainPort = plain.bindTo("127.0.0.1", 0);
    std::thread plainThread([&] { plain.listen_after_bind(); });
    while (!plain.is_running()) std::this_thread::yield();

    muyou::standin::StandinOptions options;
    options.smsCode = "000000";
    muyou::standin::StandinService standin(options);
    const int standinPort = standin.start();

    const Ask helloWorld = [](httplib::Client& client) {
        const auto result = client.Get("/hi");
        return result && result->status == 200;
    };
    // The home list's first page as the app asks for it, and the second page of one city.
    const Ask firstPage = [](httplib::Client& client) {
        const auto result = client.Post("/muyou/user/homepage",
                                        "token=&from=0&pageSize=10&rentType=999&haveSearch=0&orderByDist=false",
                                        "application/x-www-form-urlencoded; charset=utf-8");
        return result && result->status == 200 && result->body.starts_with("{\"data\":[{");
    };
    const Ask cityPage = [](httplib::Client& client) {
        const auto result = client.Post("/muyou/user/homepage", "token=&from=10&pageSize=10&area=110100&rentType=999",
                                        "application/x-www-form-urlencoded; charset=utf-8");
        return result && result->status == 200 && result->body.starts_with("{\"data\":[{");
    };
    const auto figures = rounds(perClient, {{helloPort, helloWorld},
                                            {standinPort, firstPage},
                                            {standinPort, cityPage},
                                            {plainPort, helloWorld},
                                            {helloDefaultPort, helloWorld}});
    const auto& helloFigures = figures[0];

    std::printf("%d clients, kept-alive connections, %d requests each, best of %d rounds\n", kClients, perClient, kRounds);
    std::printf("%-38s %11s %11s %7s %11s %7s\n", "", "requests/s", "us/request", "ratio", "cpu us/req", "ratio");
    const auto row = [&](const char* name, const Figures& f) {
        std::printf("%-38s %11.0f %11.2f %7.2f %11.2f %7.2f\n", name, f.perSecond, f.microseconds,
                    f.microseconds / helloFigures.microseconds, f.cpuMicroseconds,
                    f.cpuMicroseconds / helloFigures.cpuMicroseconds);
    };
    row("cpp-httplib hello world (the anchor)", helloFigures);
    row("stand-in user/homepage, first page", figures[1]);
    row("stand-in user/homepage, a city's p. 2", figures[2]);
    row("hello world on the stand-in's server", figures[3]);
    row("cpp-httplib hello world, default keep-alive", figures[4]);
    std::printf("stand-in first page over the default-keep-alive hello world: %.2f\n",
                figures[1].microseconds / figures[4].microseconds);

    standin.stop();
    plain.stop();
    plainThread.join();
    helloDefault.stop();
    helloDefaultThread.join();
    hello.stop();
    helloThread.join();
    return 0;
}
