#include "platform/core/UserDefaults.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <plist/plist.h>

#include "platform/core/Log.h"
#include "platform/core/Overloaded.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/core/Utf8.h"

namespace platform {

namespace fs = std::filesystem;
using std::chrono::seconds;

namespace {

// Property-list dates count whole seconds from 2001-01-01 UTC in 32 bits.
constexpr seconds kPlistEpoch{978307200};
constexpr std::string_view kBlanks = " \t\n\v\f\r";

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

plist_t toPlist(const PlistDictionary& dictionary);

plist_t toPlist(const PlistValue& value) {
    return std::visit(
        Overloaded{
            // The binary form holds a text as ASCII or UTF-16: a text that is not UTF-8 would be
            // written as bytes that no reader takes, and the whole file would be lost with it.
            [](const std::string& text) { return plist_new_string(validUtf8(text).c_str()); },
            // This libplist keeps every integer as 64 unsigned bits; the binary writer stores a value
            // at or above 2^63 (a negative one here) as an 8-byte integer, which the format reads
            // as signed, so negative integers are written as signed integers.
            [](std::int64_t integer) { return plist_new_uint(static_cast<std::uint64_t>(integer)); },
            [](double real) { return plist_new_real(real); },
            [](bool flag) { return plist_new_bool(flag); },
            [](WallTime date) {  // whole seconds in range already (keptDate)
                const auto since = std::chrono::duration_cast<seconds>(date.time_since_epoch()) - kPlistEpoch;
                return plist_new_date(static_cast<std::int32_t>(since.count()), 0);
            },
            [](const PlistData& data) {
                return plist_new_data(reinterpret_cast<const char*>(data.data()), data.size());
            },
            [](const PlistArray& array) {
                plist_t node = plist_new_array();
                for (const auto& item : array) plist_array_append_item(node, toPlist(item));
                return node;
            },
            [](const PlistDictionary& dictionary) { return toPlist(dictionary); },
        },
        value.variant());
}

plist_t toPlist(const PlistDictionary& dictionary) {
    plist_t node = plist_new_dict();
    for (const auto& [key, item] : dictionary) plist_dict_set_item(node, validUtf8(key).c_str(), toPlist(item));
    return node;
}

// The value of property-list bytes within `maxBytes` (below).
std::optional<PlistValue> decodePlistWithin(std::string_view bytes, std::uint64_t maxBytes);

// The value of a node; none for the kinds the store never writes (keys, uids).
std::optional<PlistValue> fromPlist(plist_t node) {
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        std::uint64_t length = 0;
        const char* text = plist_get_string_ptr(node, &length);
        return PlistValue(std::string(text, length));
    }
    case PLIST_UINT: {
        std::uint64_t integer = 0;
        plist_get_uint_val(node, &integer);
        return PlistValue(static_cast<std::int64_t>(integer));
    }
    case PLIST_REAL: {
        double real = 0;
        plist_get_real_val(node, &real);
        return PlistValue(real);
    }
    case PLIST_BOOLEAN: {
        std::uint8_t flag = 0;
        plist_get_bool_val(node, &flag);
        return PlistValue(flag != 0);
    }
    case PLIST_DATE: {
        std::int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return PlistValue(WallTime(kPlistEpoch + seconds(sec)));
    }
    case PLIST_DATA: {
        std::uint64_t length = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(plist_get_data_ptr(node, &length));
        return PlistValue(PlistData(bytes, bytes + length));
    }
    case PLIST_ARRAY: {
        PlistArray array;
        for (std::uint32_t i = 0, n = plist_array_get_size(node); i < n; ++i) {
            if (auto item = fromPlist(plist_array_get_item(node, i))) array.push_back(std::move(*item));
        }
        return PlistValue(std::move(array));
    }
    case PLIST_DICT: {
        PlistDictionary dictionary;
        dictionary.reserve(plist_dict_get_size(node));
        plist_dict_iter iter = nullptr;
        plist_dict_new_iter(node, &iter);
        for (;;) {
            char* key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, iter, &key, &item);
            if (!item) break;
            std::string name = key;
            std::free(key);
            if (auto value = fromPlist(item)) dictionary.set(std::move(name), std::move(*value));
        }
        std::free(iter);
        return PlistValue(std::move(dictionary));
    }
    default:
        return std::nullopt;
    }
}

WallTime keptDate(WallTime date) {
    const auto since = std::chrono::floor<seconds>(date.time_since_epoch()) - kPlistEpoch;
    return WallTime(kPlistEpoch + std::clamp(since, seconds(INT32_MIN), seconds(INT32_MAX)));
}

std::int64_t integerPart(double real) {
    if (std::isnan(real)) return 0;
    if (real >= 0x1p63) return INT64_MAX;
    if (real < -0x1p63) return INT64_MIN;
    return static_cast<std::int64_t>(real);
}

// The decimal number at the start of `text`, after blanks and a plus sign; 0 when there is none.
double leadingReal(std::string_view text) {
    const auto start = text.find_first_not_of(kBlanks);
    if (start == std::string_view::npos) return 0;
    text.remove_prefix(start + (text[start] == '+'));
    double real = 0;
    std::from_chars(text.data(), text.data() + text.size(), real);
    return real;
}

// After blanks, a sign and leading zeros: Y, y, T, t or a digit 1-9 ("YES", "true", "1", "007").
bool textIsTrue(std::string_view text) {
    auto i = text.find_first_not_of(kBlanks);
    if (i == std::string_view::npos) return false;
    if (text[i] == '+' || text[i] == '-') ++i;
    while (i < text.size() && text[i] == '0') ++i;
    return i < text.size() && std::string_view("YyTt123456789").find(text[i]) != std::string_view::npos;
}

double realValue(const PlistValue& value) {
    if (const auto* real = value.get<double>()) return *real;
    if (const auto* integer = value.get<std::int64_t>()) return static_cast<double>(*integer);
    if (const auto* flag = value.get<bool>()) return *flag ? 1 : 0;
    if (const auto* text = value.get<std::string>()) return leadingReal(*text);
    return 0;
}

std::int64_t integerValue(const PlistValue& value) {
    if (const auto* integer = value.get<std::int64_t>()) return *integer;
    if (const auto* text = value.get<std::string>()) return std::strtoll(text->c_str(), nullptr, 10);
    return integerPart(realValue(value));
}

bool boolValue(const PlistValue& value) {
    if (const auto* flag = value.get<bool>()) return *flag;
    if (const auto* text = value.get<std::string>()) return textIsTrue(*text);
    return realValue(value) != 0;
}

template <typename T>
std::optional<T> typedValue(const PlistDictionary& values, std::string_view key) {
    const auto* value = values.find(key);
    const T* typed = value ? value->get<T>() : nullptr;
    return typed ? std::optional<T>(*typed) : std::nullopt;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

PlistDictionary::PlistDictionary(std::initializer_list<Entry> entries) {
    for (const auto& [key, value] : entries) set(key, value);
}

std::size_t PlistDictionary::position(std::string_view key) const {
    if (!index_.empty()) {
        const Slot& slot = index_[slotFor(key, hashOf(key))];
        return slot.place == 0 ? entries_.size() : slot.place - 1;
    }
    return std::size_t(std::ranges::find(entries_, key, &Entry::first) - entries_.begin());
}

std::size_t PlistDictionary::slotFor(std::string_view key, std::size_t hash) const {
    const std::size_t mask = index_.size() - 1;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = index_[at];
        if (slot.place == 0) return at;
        if (slot.hash == std::uint32_t(hash) && entries_[slot.place - 1].first == key) return at;
    }
}

void PlistDictionary::rebuildIndex(std::size_t count) {
    index_.clear();
    if (std::max(count, entries_.size()) <= kIndexFrom) return;
    std::size_t slots = 32;
    while (slots < 2 * std::max(count, entries_.size())) slots *= 2;
    index_.assign(slots, Slot{});
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::size_t hash = hashOf(entries_[i].first);
        Slot& slot = index_[slotFor(entries_[i].first, hash)];
        // (A key met twice keeps its first place, as find() would.)
        if (slot.place == 0) slot = {std::uint32_t(i + 1), std::uint32_t(hash)};
    }
}

const PlistValue* PlistDictionary::find(std::string_view key) const {
    const std::size_t at = position(key);
    return at == entries_.size() ? nullptr : &entries_[at].second;
}

void PlistDictionary::set(std::string key, PlistValue value) {
    if (index_.empty()) {
        const std::size_t at = position(key);
        if (at != entries_.size()) {
            entries_[at].second = std::move(value);
            return;
        }
        entries_.emplace_back(std::move(key), std::move(value));
        if (entries_.size() > kIndexFrom) rebuildIndex(entries_.size());
        return;
    }
    // One probe that also finds the slot of a new key.
    const std::size_t hash = hashOf(key);
    Slot& slot = index_[slotFor(key, hash)];
    if (slot.place != 0) {
        entries_[slot.place - 1].second = std::move(value);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(value));
    slot = {std::uint32_t(entries_.size()), std::uint32_t(hash)};
    if (2 * entries_.size() > index_.size()) rebuildIndex(entries_.size());
}

void PlistDictionary::reserve(std::size_t count) {
    entries_.reserve(count);
    if (count > kIndexFrom && 2 * count > index_.size()) rebuildIndex(count);
}

bool PlistDictionary::erase(std::string_view key) {
    const std::size_t at = position(key);
    if (at == entries_.size()) return false;
    entries_.erase(entries_.begin() + std::ptrdiff_t(at));
    // The keys after it moved up by one: placed anew, as the vector's move already costs.
    if (!index_.empty()) rebuildIndex(entries_.size());
    return true;
}

PlistValue::PlistValue(WallTime date) : value_(keptDate(date)) {}

struct UserDefaults::PendingWrite {
    UserDefaults* store;
};

namespace {
std::optional<UserDefaults>& standardStore() {
    static std::optional<UserDefaults> store;  // destroyed at exit, which writes what is pending
    return store;
}
}  // namespace

UserDefaults& UserDefaults::standard() {
    auto& store = standardStore();
    fs::path file = standardFile();
    if (!store || store->file() != file) {
        store.reset();  // the old home's store writes what it still holds
        store.emplace(std::move(file));
    }
    return *store;
}

bool UserDefaults::synchronizeStandard() {
    auto& store = standardStore();
    return !store || store->synchronize();
}

fs::path UserDefaults::standardFile() {
    return Sandbox::preferences() / "defaults.plist";
}

UserDefaults::UserDefaults(fs::path file) : file_(std::move(file)) {
    const std::uint64_t maxBytes = maxPropertyListBytes();
    const auto bytes = readWholeFile(file_, maxBytes);
    if (!bytes) {
        std::error_code ec;
        if (const auto size = fs::file_size(file_, ec); !ec && size > maxBytes) {
            logWarning("UserDefaults: {} is larger than {} bytes; starting empty", file_.string(), maxBytes);
        }
        return;
    }
    auto value = decodePlistWithin(*bytes, maxBytes);
    if (auto* dictionary = value ? value->get<PlistDictionary>() : nullptr) {
        values_ = std::move(*dictionary);
    } else {
        logWarning("UserDefaults: {} is not a property-list dictionary; starting empty", file_.string());
    }
}

UserDefaults::~UserDefaults() {
    if (const auto pending = pending_.lock()) pending->store = nullptr;
    if (onDisk_ == OnDisk::behind) save(/*flush=*/false);
}

std::optional<PlistValue> UserDefaults::objectForKey(std::string_view key) const {
    if (const auto* value = values_.find(key)) return *value;
    return std::nullopt;
}

std::optional<std::string> UserDefaults::stringForKey(std::string_view key) const {
    return typedValue<std::string>(values_, key);
}

std::int64_t UserDefaults::integerForKey(std::string_view key) const {
    const auto* value = values_.find(key);
    return value ? integerValue(*value) : 0;
}

double UserDefaults::doubleForKey(std::string_view key) const {
    const auto* value = values_.find(key);
    return value ? realValue(*value) : 0;
}

bool UserDefaults::boolForKey(std::string_view key) const {
    const auto* value = values_.find(key);
    return value && boolValue(*value);
}

std::optional<PlistArray> UserDefaults::arrayForKey(std::string_view key) const {
    return typedValue<PlistArray>(values_, key);
}

std::optional<PlistDictionary> UserDefaults::dictionaryForKey(std::string_view key) const {
    return typedValue<PlistDictionary>(values_, key);
}

std::optional<PlistData> UserDefaults::dataForKey(std::string_view key) const {
    return typedValue<PlistData>(values_, key);
}

void UserDefaults::setObject(std::optional<PlistValue> value, std::string_view key) {
    if (value) {
        values_.set(std::string(key), std::move(*value));
    } else if (!values_.erase(key)) {
        return;  // nothing to remove, nothing to write
    }
    onDisk_ = OnDisk::behind;
    scheduleWrite();
}

void UserDefaults::scheduleWrite() {
    if (!pending_.expired()) return;  // this turn's write is queued already
    auto pending = std::make_shared<PendingWrite>(PendingWrite{this});
    pending_ = pending;
    RunLoop::main().post([pending] {
        if (pending->store && pending->store->onDisk_ == OnDisk::behind) pending->store->save(/*flush=*/false);
    });
}

void UserDefaults::setString(std::optional<std::string> value, std::string_view key) {
    if (value) {
        setObject(PlistValue(std::move(*value)), key);
    } else {
        setObject(std::nullopt, key);
    }
}

bool UserDefaults::synchronize() {
    if (onDisk_ != OnDisk::flushed) save(/*flush=*/true);
    return onDisk_ == OnDisk::flushed;
}

void UserDefaults::save(bool flush) {
    const PlistPtr root(toPlist(values_));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root.get(), &bytes, &length);
    const std::unique_ptr<char, void (*)(char*)> owner(bytes, plist_to_bin_free);
    ++writes_;
    const bool saved = bytes && replaceFileAtomically(file_, std::string_view(bytes, length), flush);
    onDisk_ = !saved ? OnDisk::behind : flush ? OnDisk::flushed : OnDisk::written;
}

std::uint64_t maxPropertyListBytes() {
    return std::min<std::uint64_t>(Settings::positiveNumber("MaxPropertyListBytes", kDefaultMaxPropertyListBytes),
                                   UINT32_MAX);
}

std::optional<std::string> readWholeFile(const fs::path& file, std::uint64_t maxBytes) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::string bytes;
    bool ok = ::fstat(fd, &info) == 0 && std::uint64_t(std::max<off_t>(info.st_size, 0)) <= maxBytes;
    // One read of the size the file has; a file that grows meanwhile is read on to its end.
    if (ok) bytes.resize(info.st_size > 0 ? std::size_t(info.st_size) + 1 : 4096);
    std::size_t used = 0;
    while (ok) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        used += std::size_t(n);
        if (used > maxBytes) {
            ok = false;  // grew past the limit while being read
            break;
        }
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    bytes.resize(used);
    return bytes;
}

std::string encodePlist(const PlistValue& value, bool xml) {
    const PlistPtr root(toPlist(value));
    char* bytes = nullptr;
    std::uint32_t length = 0;
    if (xml) {
        plist_to_xml(root.get(), &bytes, &length);
        const std::unique_ptr<char, void (*)(char*)> owner(bytes, plist_to_xml_free);
        return bytes ? std::string(bytes, length) : std::string();
    }
    plist_to_bin(root.get(), &bytes, &length);
    const std::unique_ptr<char, void (*)(char*)> owner(bytes, plist_to_bin_free);
    return bytes ? std::string(bytes, length) : std::string();
}

namespace {

// Whether a text of the list holds a NUL character. This libplist reading a dictionary key with
// one fails an assertion (the key's length differs from its C length) and aborts the program, so
// such a list is refused before the library sees it. The store never writes one (a text is
// written up to its first NUL). In the binary form every text object is looked at: a one-byte
// text (marker 0x5n) for a zero byte, a UTF-16 one (0x6n) for a zero unit; anything that does
// not read is left to the library, which refuses it. In the XML form a NUL byte, or a character
// reference to 0 ("&#0;", "&#x00;"), is looked for.
bool holdsNulText(std::string_view bytes) {
    if (!bytes.starts_with("bplist00")) {
        if (bytes.find('\0') != std::string_view::npos) return true;
        for (auto at = bytes.find("&#"); at != std::string_view::npos; at = bytes.find("&#", at + 2)) {
            std::size_t i = at + 2;
            if (i < bytes.size() && (bytes[i] == 'x' || bytes[i] == 'X')) ++i;
            const std::size_t digits = i;
            while (i < bytes.size() && bytes[i] == '0') ++i;
            if (i > digits && i < bytes.size() && bytes[i] == ';') return true;
        }
        return false;
    }
    const auto byte = [&](std::uint64_t at) { return static_cast<std::uint8_t>(bytes[at]); };
    const auto number = [&](std::uint64_t at, std::uint64_t size) {
        std::uint64_t value = 0;
        for (std::uint64_t i = 0; i < size; ++i) value = value << 8 | byte(at + i);
        return value;
    };
    if (bytes.size() < 8 + 32) return false;
    const std::uint64_t trailer = bytes.size() - 32;
    const std::uint64_t offsetSize = byte(trailer + 6);
    const std::uint64_t objects = number(trailer + 8, 8), table = number(trailer + 24, 8);
    if (offsetSize == 0 || offsetSize > 8 || table > trailer || objects > (trailer - table) / offsetSize) return false;
    for (std::uint64_t n = 0; n < objects; ++n) {
        const std::uint64_t at = number(table + n * offsetSize, offsetSize);
        if (at >= trailer) continue;
        const unsigned kind = byte(at) >> 4;
        if (kind != 5 && kind != 6) continue;
        std::uint64_t count = byte(at) & 0xF, start = at + 1;
        if (count == 0xF) {  // the count follows as an integer object: 0x1k, then 2^k bytes
            if (start >= trailer || (byte(start) >> 4) != 1 || (byte(start) & 0xF) > 3) continue;
            const std::uint64_t size = std::uint64_t(1) << (byte(start) & 0xF);
            if (start + 1 + size > trailer) continue;
            count = number(start + 1, size);
            start += 1 + size;
        }
        const std::uint64_t unit = kind == 5 ? 1 : 2;
        if (start > trailer || count > (trailer - start) / unit) continue;
        for (std::uint64_t i = 0; i < count; ++i) {
            if (byte(start + i * unit) == 0 && (unit == 1 || byte(start + i * unit + 1) == 0)) return true;
        }
    }
    return false;
}

// decodePlist() under a limit already looked up (a settings look-up is most of a small store's
// open).
std::optional<PlistValue> decodePlistWithin(std::string_view bytes, std::uint64_t maxBytes) {
    if (bytes.empty() || bytes.size() > maxBytes || holdsNulText(bytes)) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<std::uint32_t>(bytes.size()), &root);
    const PlistPtr owner(root);
    return root ? fromPlist(root) : std::nullopt;
}

}  // namespace

std::optional<PlistValue> decodePlist(std::string_view bytes) {
    return decodePlistWithin(bytes, maxPropertyListBytes());
}

bool replaceFileAtomically(const fs::path& file, std::string_view bytes, bool flush) {
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    std::string temp = file.has_parent_path() ? file.parent_path().string() : std::string(".");
    temp += "/.";
    temp += file.filename().string();
    temp += ".XXXXXX";
    const int fd = ::mkstemp(temp.data());  // created with mode 0600
    if (fd >= 0) {
        bool written = writeAll(fd, bytes) && (!flush || ::fsync(fd) == 0);
        if (::close(fd) != 0) written = false;
        if (written && ::rename(temp.c_str(), file.c_str()) == 0) return true;
    }
    const int error = errno;
    if (fd >= 0) ::unlink(temp.c_str());
    logError("cannot write {}: {}", file.string(), std::strerror(error));
    return false;
}

}  // namespace platform
