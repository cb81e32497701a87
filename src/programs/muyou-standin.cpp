// The stand-in marketplace service on its own: listens on 127.0.0.1, prints one line with the
// API base URL to standard output and serves until SIGINT or SIGTERM.
//
//   muyou-standin [--port N] [--data DIR] [--seed DIR] [--verbose]
//
// Standard error shows where it listens, each SMS code as it is sent, warnings and errors;
// --verbose adds its whole log: a line per request (method, path, status, time; never a query
// or a body, where tokens and passwords travel) and the accounts it makes.
// --port 0 (the default) takes a free port. --data DIR keeps the state (accounts, sessions, codes,
// feedback, uploaded pictures) in DIR, made its owner's only, across runs; an answered change is
// there even after a kill. Without --data the state lives in a temporary folder removed when the program stops.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <pthread.h>
#include <sys/resource.h>

#include "platform/core/Log.h"
#include "standin/StandinService.h"

namespace {

int usage(const std::string& problem) {
    std::cerr << "muyou-standin: " << problem << "\n"
              << "usage: muyou-standin [--port N] [--data DIR] [--seed DIR] [--verbose]\n";
    return 2;
}

// What --help prints: the options, then the settings the service reads (environment variables,
// or config.json in MUYOU_HOME), with their defaults.
constexpr const char* help =
    "usage: muyou-standin [--port N] [--data DIR] [--seed DIR] [--verbose]\n"
    "The stand-in marketplace service on 127.0.0.1: prints \"listening on URL\" (the API base URL)\n"
    "and serves until SIGINT or SIGTERM.\n"
    "  --port N     the port (0, the default: a free one)\n"
    "  --data DIR   keeps the state (standin.db) and uploads in DIR, across runs; without it they\n"
    "               live in a temporary folder removed at exit\n"
    "  --seed DIR   the seed people, photos and lists [the resources' standin/]\n"
    "  --verbose    the whole log on standard error: a line per request, the accounts made\n"
    "Settings (environment variables, or config.json in the home folder MUYOU_HOME), default in []:\n"
    "  StandinSmsCode             one fixed SMS code instead of six random digits [random]\n"
    "  StandinCodeIntervalSeconds the least time between two codes for one phone [60]\n"
    "  StandinCodesPerDay         codes one phone may ask for in 24 hours [10]\n"
    "  StandinSessionDays         how long a sign-in session lasts [30]\n"
    "  StandinRefusedPaths        API paths answered with a refusal, separated by \",\" [none]\n"
    "  StandinMaxPixels           the largest picture an upload may declare, in pixels [50000000]\n"
    "  StandinIMRefusedWords      words a chat text may not hold, separated by \",\" [a short list]\n"
    "  StandinIMMaxMessageBytes   the largest chat message [8388608]\n"
    "  StandinIMPollsPerAccount   IM events polls one account may have waiting; more are\n"
    "                             answered at once, empty [3]\n"
    "  StandinIMBytesInFlightPerAccount  bytes of large IM replies, and of IM files, one account\n"
    "                             may have being sent at once [16777216]\n"
    "  StandinIMBytesInFlightPerAddress  the same for all the clients of one address [33554432]\n"
    "  StandinHeaderSeconds       the longest a request's line and headers may take [10]\n"
    "  StandinRequestSeconds      the longest a whole request, with its body, may take [30]\n"
    "  StandinAnswerSeconds       the longest a whole answer may take to leave [60]\n"
    "  PayPasswordTries           wrong pay passwords in a row before tries are refused [5]\n"
    "  PayPasswordLockoutMinutes  how long they are refused then [15]\n"
    "  MaxRechargeYuan            the largest recharge [10000]\n"
    "  WeChatPayKey               the WeChat Pay merchant key its platform checks [none]\n"
    "  AlipayPublicKey            the public half of the key the app signs Alipay orders with\n"
    "  AlipayPlatformPrivateKey   the Alipay platform's own signing key [made at first use]\n";

bool parsePort(std::string_view text, int& port) {
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    port = value;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // The command line first: --help and a refusal touch nothing (the options' defaults read
    // the settings, which makes the home folder).
    int port = 0;
    std::optional<std::string> dataDir, seedDir;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << help;
            return 0;
        }
        if (arg == "--verbose") {
            platform::setLogVerbose(true);
            continue;
        }
        if (arg != "--port" && arg != "--data" && arg != "--seed") {
            return usage("unknown option " + std::string(arg));
        }
        if (i + 1 >= argc) return usage(std::string(arg) + " lacks its value");
        const char* value = argv[++i];
        if (arg == "--port") {
            if (!parsePort(value, port)) return usage("--port takes a number from 0 to 65535");
        } else if (arg == "--data") {
            dataDir = value;
        } else {
            seedDir = value;
        }
    }
    muyou::standin::StandinOptions options;
    if (dataDir) options.dataDir = *dataDir;
    if (seedDir) options.seedDir = *seedDir;

    muyou::standin::giveLargeBlocksBack();

    // Block the stop signals in every thread (the server's threads inherit the mask), then
    // wait for one of them here.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    // A connection is a file: as many as the system lets this process have, for clients that
    // hold many connections open (held polls, slow clients).
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }

    try {
        muyou::standin::StandinService service(std::move(options));
        service.start(port);
        std::cout << "listening on " << service.baseURL() << std::endl;
        int received = 0;
        sigwait(&stopSignals, &received);
        service.stop();
        std::cerr << "muyou-standin: stopped\n";
    } catch (const std::exception& e) {
        std::cerr << "muyou-standin: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
