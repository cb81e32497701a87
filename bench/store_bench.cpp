// The stores and the photo preparation of an upload, each beside its anchor in one run:
//   - 40 user-defaults changes in one run-loop turn (and, for scale, 40 changes each in a turn
//     of its own, which is what writing through on every change cost) against one property-list
//     write of the same store;
//   - a user-defaults store of 400 keys: opening it against libplist reading the same file and
//     taking every key and value out of its tree; reading all 400 keys against as many look-ups
//     (values copied out) in a hash map of the same values;
//   - a keychain read (and a first read, as a new process makes it) against one AES-256-GCM
//     decryption of a store of that size;
//   - a 12-megapixel JPEG (4000 x 3000, photo-like, quality 90) prepared for an upload: decoded
//     no larger than needed, scaled to width 800 and encoded at quality 0.1, without and with
//     writing "headimage.png"; beside the road of decoding it whole and drawing it whole, and
//     `vipsthumbnail` (libvips-tools) making the same 800-wide JPEG from the file at the libjpeg
//     quality the app's 0.1 maps to, 55 (a process of its own each time: its start-up is
//     measured on its own too);
//   - the chat store of 1,000, 100,000 and 1,000,000 messages opened and a conversation's first
//     page of 20 read, against plain SQLite opening the same file and reading the same page.
// Run with bench/run-store-bench (Release build, libvips-tools installed, medians of 5).

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <unordered_map>

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "PhotoJpeg.h"
#include "RunToEnd.h"
#include "platform/core/Keychain.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/IMStore.h"
#include "platform/media/Codecs.h"
#include "platform/media/Image.h"
#include "platform/media/ScaledImage.h"

namespace {

namespace fs = std::filesystem;
using namespace platform;
namespace kits = platform::kits;

constexpr int kChanges = 40;
constexpr double kUploadWidth = 800, kUploadQuality = 0.1;

fs::path benchHome() { return fs::temp_directory_path() / ("muyou-store-bench-" + std::to_string(::getpid())); }

std::string keyName(int i) { return "key" + std::to_string(i); }

// --- User defaults ---

void defaultsFortyChangesInOneTurn(benchmark::State& state) {
    UserDefaults defaults(Sandbox::preferences() / "turn.plist");
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kChanges; ++i) defaults.setInteger(round * 100 + i, keyName(i));
        RunLoop::main().runUntilIdle();  // the end of the turn: one write
    }
    state.counters["writes/iter"] = double(defaults.writeCount()) / double(state.iterations());
}
BENCHMARK(defaultsFortyChangesInOneTurn)->Unit(benchmark::kMicrosecond);

void defaultsFortyChangesEachInItsOwnTurn(benchmark::State& state) {
    UserDefaults defaults(Sandbox::preferences() / "turns.plist");
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kChanges; ++i) {
            defaults.setInteger(round * 100 + i, keyName(i));
            RunLoop::main().runUntilIdle();
        }
    }
    state.counters["writes/iter"] = double(defaults.writeCount()) / double(state.iterations());
}
BENCHMARK(defaultsFortyChangesEachInItsOwnTurn)->Unit(benchmark::kMicrosecond);

// The anchor: the same 40-key store made into a binary property list and written atomically.
void plistOneWrite(benchmark::State& state) {
    const fs::path file = Sandbox::preferences() / "anchor.plist";
    std::int64_t round = 0;
    for (auto _ : state) {
        ++round;
        plist_t root = plist_new_dict();
        for (int i = 0; i < kChanges; ++i)
            plist_dict_set_item(root, keyName(i).c_str(), plist_new_uint(std::uint64_t(round * 100 + i)));
        char* bytes = nullptr;
        std::uint32_t length = 0;
        plist_to_bin(root, &bytes, &length);
        replaceFileAtomically(file, std::string_view(bytes, length), /*flush=*/false);
        plist_to_bin_free(bytes);
        plist_free(root);
    }
}
BENCHMARK(plistOneWrite)->Unit(benchmark::kMicrosecond);

// --- A store of many keys ---

constexpr int kStoreKeys = 400;

const std::vector<std::string>& storeKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> names;
        for (int i = 0; i < kStoreKeys; ++i) names.push_back("kSavingKey" + std::to_string(i));
        return names;
    }();
    return keys;
}

// Texts and integers by turns, as the app keeps them.
PlistValue storeValue(int i) {
    if (i % 2) return PlistValue(std::int64_t(i) * 1000);
    return PlistValue("value of key " + std::to_string(i));
}

// The file of a 400-key store, written once.
fs::path manyKeyStore() {
    static const fs::path file = [] {
        const fs::path path = Sandbox::preferences() / "many.plist";
        UserDefaults defaults(path);
        for (int i = 0; i < kStoreKeys; ++i) defaults.setObject(storeValue(i), storeKeys()[std::size_t(i)]);
        defaults.synchronize();
        return path;
    }();
    return file;
}

void defaultsOpenManyKeys(benchmark::State& state) {
    const fs::path file = manyKeyStore();
    for (auto _ : state) {
        UserDefaults defaults(file);
        benchmark::DoNotOptimize(&defaults);
    }
}
BENCHMARK(defaultsOpenManyKeys)->Unit(benchmark::kMicrosecond);

// The anchor: libplist reads the same file and every key and value is taken out of its tree.
void plistReadManyKeys(benchmark::State& state) {
    const fs::path file = manyKeyStore();
    for (auto _ : state) {
        const auto bytes = readWholeFile(file);
        plist_t root = nullptr;
        plist_from_memory(bytes->data(), std::uint32_t(bytes->size()), &root);
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(root, &iter);
        std::size_t taken = 0;
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(root, iter, &key, &item);
            if (!item) break;
            std::uint64_t length = 0, integer = 0;
            if (plist_get_node_type(item) == PLIST_STRING) {
                taken += std::string(plist_get_string_ptr(item, &length), length).size();
            } else {
                plist_get_uint_val(item, &integer);
                taken += integer;
            }
            std::free(key);
        }
        std::free(iter);
        plist_free(root);
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(plistReadManyKeys)->Unit(benchmark::kMicrosecond);

void defaultsReadAllKeys(benchmark::State& state) {
    const UserDefaults defaults(manyKeyStore());
    const auto& keys = storeKeys();
    for (auto _ : state) {
        std::size_t taken = 0;
        for (int i = 0; i < kStoreKeys; ++i) {
            const auto& key = keys[std::size_t(i)];
            taken += i % 2 ? std::size_t(defaults.integerForKey(key)) : defaults.stringForKey(key)->size();
        }
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(defaultsReadAllKeys)->Unit(benchmark::kMicrosecond);

// The anchor: the same look-ups in a hash map of the same values.
void hashMapReadAllKeys(benchmark::State& state) {
    std::unordered_map<std::string, PlistValue> map;
    for (int i = 0; i < kStoreKeys; ++i) map.emplace(storeKeys()[std::size_t(i)], storeValue(i));
    const auto& keys = storeKeys();
    for (auto _ : state) {
        std::size_t taken = 0;
        for (int i = 0; i < kStoreKeys; ++i) {
            const auto it = map.find(keys[std::size_t(i)]);
            const std::optional<PlistValue> value = it->second;
            taken += i % 2 ? std::size_t(*value->get<std::int64_t>()) : value->get<std::string>()->size();
        }
        benchmark::DoNotOptimize(taken);
    }
}
BENCHMARK(hashMapReadAllKeys)->Unit(benchmark::kMicrosecond);

// --- Keychain ---

void storeSecrets() {
    Keychain::set("kSavingKeyP", "s3cr3t-Password-Value");
    Keychain::set("kSavingKeyA", "13800138000");
    Keychain::set("token", "0123456789abcdef0123456789abcdef");
}

void keychainRead(benchmark::State& state) {
    storeSecrets();
    for (auto _ : state) benchmark::DoNotOptimize(Keychain::get("token"));
}
BENCHMARK(keychainRead)->Unit(benchmark::kNanosecond);

void keychainFirstRead(benchmark::State& state) {
    storeSecrets();
    for (auto _ : state) {
        Keychain::forgetCache();
        benchmark::DoNotOptimize(Keychain::get("token"));
    }
}
BENCHMARK(keychainFirstRead)->Unit(benchmark::kNanosecond);

// The anchor: one AES-256-GCM decryption (with its tag check) of as many bytes as the store holds.
void aesGcmOneDecryption(benchmark::State& state) {
    storeSecrets();
    const auto sealedSize = fs::file_size(Sandbox::home() / "Library/Keychain/secrets");
    const std::size_t size = sealedSize - 12 - 16;
    unsigned char key[32], nonce[12], tag[16];
    RAND_bytes(key, sizeof key);
    RAND_bytes(nonce, sizeof nonce);
    std::vector<unsigned char> plain(size, 'x'), sealed(size), opened(size);
    const std::string_view aad = "keychain 1";
    int n = 0;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key, nonce);
    EVP_EncryptUpdate(ctx, nullptr, &n, reinterpret_cast<const unsigned char*>(aad.data()), int(aad.size()));
    EVP_EncryptUpdate(ctx, sealed.data(), &n, plain.data(), int(size));
    EVP_EncryptFinal_ex(ctx, sealed.data() + n, &n);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, tag);
    EVP_CIPHER_CTX_free(ctx);
    for (auto _ : state) {
        EVP_CIPHER_CTX* d = EVP_CIPHER_CTX_new();
        int m = 0;
        EVP_DecryptInit_ex(d, EVP_aes_256_gcm(), nullptr, key, nonce);
        EVP_DecryptUpdate(d, nullptr, &m, reinterpret_cast<const unsigned char*>(aad.data()), int(aad.size()));
        EVP_DecryptUpdate(d, opened.data(), &m, sealed.data(), int(size));
        EVP_CIPHER_CTX_ctrl(d, EVP_CTRL_GCM_SET_TAG, 16, tag);
        const int ok = EVP_DecryptFinal_ex(d, opened.data() + m, &m);
        EVP_CIPHER_CTX_free(d);
        if (ok != 1) state.SkipWithError("the anchor's decryption failed");
        benchmark::DoNotOptimize(opened.data());
    }
    state.counters["bytes"] = double(size);
}
BENCHMARK(aesGcmOneDecryption)->Unit(benchmark::kNanosecond);

// --- Photo preparation ---

// The photo-like JPEG (PhotoJpeg.h), written once into the sandbox.
const fs::path& photoFile() {
    static const fs::path file = [] {
        const auto jpeg = muyou::bench::photoLikeJpeg();
        const fs::path path = Sandbox::tmp() / "photo.jpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        return path;
    }();
    return file;
}

fs::path headImageFile() { return Sandbox::documents() / "Caches" / "headimage.png"; }

// What an upload does with the file now: decode no larger than needed, scale in bands into the
// JPEG encoder (and the PNG writer).
void photoPreparation(benchmark::State& state) {
    const bool png = state.range(0) != 0;
    fs::create_directories(headImageFile().parent_path());
    photoFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const ImageRef photo = Image::fromFile(photoFile(), int(kUploadWidth));
        const auto scaled = ScaledImage::make(photo, kUploadWidth);
        if (!scaled) {
            state.SkipWithError("the photo cannot be scaled");
            break;
        }
        const auto encoded = scaled->encode(kUploadQuality, png ? headImageFile() : fs::path());
        if (!encoded.jpeg || encoded.pngWritten != png) {
            state.SkipWithError("the photo cannot be encoded");
            break;
        }
        bytes = encoded.jpeg->size();
    }
    state.counters["jpeg kB"] = double(bytes) / 1024;
    state.SetLabel(png ? "with headimage.png" : "JPEG only");
}
BENCHMARK(photoPreparation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// For scale, the road before: decode whole, draw whole into a context, encode; the PNG through
// cairo's own writer (zlib's default level).
void photoPreparationDecodingWhole(benchmark::State& state) {
    const bool png = state.range(0) != 0;
    fs::create_directories(headImageFile().parent_path());
    photoFile();
    for (auto _ : state) {
        const ImageRef photo = Image::fromFile(photoFile());
        const double height = photo->size().height * (kUploadWidth / photo->size().width);
        ImageContext context({kUploadWidth, height}, false, 1);
        photo->draw(context.context(), Rect(0, 0, kUploadWidth, height));
        const ImageRef scaled = context.image();
        if (png) cairo_surface_write_to_png(scaled->surface(), headImageFile().c_str());
        benchmark::DoNotOptimize(scaled->jpegData(kUploadQuality));
    }
    state.SetLabel(png ? "with headimage.png (cairo's writer)" : "JPEG only");
}
BENCHMARK(photoPreparationDecodingWhole)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Runs a command to its end with VIPS_CONCURRENCY set to `concurrency` (none: libvips' default);
// false when it could not be started or failed.
bool run(const std::vector<std::string>& command, const char* concurrency) {
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        if (!std::string_view(*e).starts_with("VIPS_CONCURRENCY=")) environment.emplace_back(*e);
    if (concurrency) environment.push_back(std::string("VIPS_CONCURRENCY=") + concurrency);
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    return bench::runToEnd(command, envp.data()).has_value();
}

// The anchor: vipsthumbnail makes the 800-wide JPEG from the file at the libjpeg quality the
// upload's 0.1 maps to, so both encode alike. Arg 1: with VIPS_CONCURRENCY=1 (one worker thread,
// as the upload has); 0: libvips' default thread pool.
void vipsthumbnail(benchmark::State& state) {
    const char* concurrency = state.range(0) == 1 ? "1" : nullptr;
    const fs::path out = Sandbox::tmp() / "vips.jpg";
    const std::string options = "[Q=" + std::to_string(platform::codecs::jpegQuality(kUploadQuality)) + ",strip]";
    const std::vector<std::string> command = {"vipsthumbnail", photoFile().string(), "--size",
                                              std::to_string(int(kUploadWidth)) + "x", "-o", out.string() + options};
    if (!run(command, concurrency)) {
        state.SkipWithError("vipsthumbnail is missing (install libvips-tools: bench/run-store-bench does)");
        return;
    }
    for (auto _ : state)
        if (!run(command, concurrency)) state.SkipWithError("vipsthumbnail failed");
    state.SetLabel(concurrency ? "one worker thread" : "default thread pool");
}
BENCHMARK(vipsthumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// What vipsthumbnail's figures hold that is no image work: starting the process and libvips.
void vipsProcessStart(benchmark::State& state) {
    const std::vector<std::string> command = {"vipsthumbnail", "--vips-version"};
    if (!run(command, nullptr)) {
        state.SkipWithError("vipsthumbnail is missing");
        return;
    }
    for (auto _ : state) run(command, nullptr);
}
BENCHMARK(vipsProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- The chat store ---

constexpr int kImPage = 20;

// A chat store of `stored` messages over 50 conversations, a tenth of them mine; made once per
// size by plain SQLite into the store's own tables (the store makes them), then opened once by
// the store so the file is as a store left it.
fs::path imStoreOf(int stored) {
    const auto folder = benchHome() / fmt::format("im-{}", stored);
    if (fs::exists(folder / "messages.sqlite")) return folder;
    if (!kits::IMStore::open(folder)) throw std::runtime_error("no chat store");
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder / "messages.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO messages (id, chatter, sender, receiver, group_sender, chat_type, timestamp, state, "
                       "is_read, read_acked, delivered_acked, offline, encrypted, bodies, ext) "
                       "VALUES (?, ?, ?, ?, '', 0, ?, 2, 1, 1, 0, 0, 0, ?, NULL)",
                       -1, &insert, nullptr);
    if (!insert) throw std::runtime_error(sqlite3_errmsg(db));
    for (int i = 0; i < stored; ++i) {
        const std::string id = fmt::format("{:032x}", i), peer = fmt::format("peer{}", i % 50);
        const bool mine = i % 10 == 0;
        const std::string bodies = fmt::format(R"([{{"type":"txt","text":"第{}条消息 今天下午有空吗？[):]"}}])", i);
        sqlite3_bind_text(insert, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, peer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, mine ? "me" : peer.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, mine ? peer.c_str() : "me", -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, 1'700'000'000'000 + std::int64_t(i) * 1000);
        sqlite3_bind_text(insert, 6, bodies.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    if (!kits::IMStore::open(folder)) throw std::runtime_error("the chat store does not open");
    return folder;
}

// The anchor: plain SQLite opens the file, reads the same page (its columns copied, its bodies'
// JSON parsed, as the store turns them into messages) and closes it.
std::size_t plainOpenAndFirstPage(const fs::path& folder) {
    sqlite3* db = nullptr;
    sqlite3_open_v2((folder / "messages.sqlite").c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT id, chatter, sender, receiver, group_sender, chat_type, timestamp, state, is_read, "
                       "read_acked, delivered_acked, offline, encrypted, bodies, ext FROM messages WHERE chatter = ? "
                       "AND timestamp < ? ORDER BY timestamp DESC, seq DESC LIMIT ?",
                       -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, "peer7", -1, SQLITE_STATIC);
    sqlite3_bind_int64(stmt, 2, std::numeric_limits<std::int64_t>::max());
    sqlite3_bind_int(stmt, 3, kImPage);
    std::vector<std::pair<std::vector<std::string>, nlohmann::json>> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        auto& row = rows.emplace_back();
        for (int column = 0; column < 5; ++column) {
            const auto* chars = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
            row.first.emplace_back(chars, std::size_t(sqlite3_column_bytes(stmt, column)));
        }
        for (int column = 5; column < 13; ++column) row.first.push_back(std::to_string(sqlite3_column_int64(stmt, column)));
        const auto* bodies = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 13));
        row.second = nlohmann::json::parse(bodies, bodies + sqlite3_column_bytes(stmt, 13), nullptr, false);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows.size();
}

std::size_t storeOpenAndFirstPage(const fs::path& folder) {
    auto store = kits::IMStore::open(folder);
    return store ? store->page("peer7", std::numeric_limits<std::int64_t>::max(), kImPage).size() : 0;
}

// Opening the chat store (as every sign-in and start does) and reading a conversation's first
// page, beside plain SQLite opening the same file and reading the same page: each iteration does
// both, one after the other; "ratio" is the store's time over the anchor's.
void imStoreOpenAndFirstPage(benchmark::State& state) {
    const auto folder = imStoreOf(int(state.range(0)));
    if (storeOpenAndFirstPage(folder) != kImPage || plainOpenAndFirstPage(folder) != kImPage) {
        state.SkipWithError("the page is not 20 messages");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration storeTime{}, plainTime{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(storeOpenAndFirstPage(folder));
        const auto middle = Clock::now();
        benchmark::DoNotOptimize(plainOpenAndFirstPage(folder));
        const auto end = Clock::now();
        storeTime += middle - start;
        plainTime += end - middle;
    }
    const auto micros = [&](Clock::duration d) {
        return std::chrono::duration<double, std::micro>(d).count() / double(state.iterations());
    };
    state.counters["store us"] = micros(storeTime);
    state.counters["sqlite us"] = micros(plainTime);
    state.counters["ratio"] = micros(storeTime) / micros(plainTime);
    state.SetLabel(fmt::format("{} messages", state.range(0)));
}
BENCHMARK(imStoreOpenAndFirstPage)->Arg(1'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    Sandbox::setHome(benchHome());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchHome(), ec);
    return 0;
}
