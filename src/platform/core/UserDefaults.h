#pragma once
// The user defaults store: small values the app keeps between launches (flags, the chosen city,
// filters, stored notices), kept as a binary property list in Library/Preferences/defaults.plist
// of the home folder, so that every text (carriage returns, control characters) reads back
// exactly and other property-list readers can read the file; an XML property list is read too.
//
// Changes are written in batches: the first change of a run-loop turn posts one write to the
// main loop, which writes everything changed in that turn at once. Every write is atomic (a temp
// file renamed over the old one), so a crash never leaves a half-written store. synchronize()
// writes at once and flushes the file to the disk; the application calls synchronizeStandard()
// when it goes to the background or terminates, and a store writes what is still pending when
// it is destroyed (the standard store at exit), so nothing set is lost when the app stops
// normally. Main thread only.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/Clock.h"

namespace platform {

class PlistValue;
using PlistArray = std::vector<PlistValue>;
using PlistData = std::vector<std::uint8_t>;

// A dictionary of property-list values that keeps its keys in the order they were first set (the
// order a property list is written in). A dictionary of more than a few keys also keeps an index
// from each key to its place, so a key is found without walking the entries. The index holds
// places only (no copy of a key, no node a key), so a dictionary read from a file costs one
// allocation for its index, and copies of the dictionary keep a valid one.
class PlistDictionary {
public:
    using Entry = std::pair<std::string, PlistValue>;

    PlistDictionary() = default;
    PlistDictionary(std::initializer_list<Entry> entries);

    const PlistValue* find(std::string_view key) const;
    // Replaces the value of `key` where it stands, or appends it.
    void set(std::string key, PlistValue value);
    // Makes room for `count` keys at once (a dictionary read from a file).
    void reserve(std::size_t count);
    // Whether there was a value to remove.
    bool erase(std::string_view key);

    // Defined below PlistValue: an entry's size is known only there.
    std::size_t size() const;
    bool empty() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    bool operator==(const PlistDictionary& other) const;

private:
    // Up to this many keys a walk through the entries is as fast as the index, so none is kept.
    static constexpr std::size_t kIndexFrom = 12;

    // One slot of the index (open addressing, linear probing): the place of an entry plus one
    // (0: an empty slot) and the low bits of its key's hash, which spare most key comparisons.
    struct Slot {
        std::uint32_t place = 0;
        std::uint32_t hash = 0;
    };
    static std::size_t hashOf(std::string_view key) noexcept { return std::hash<std::string_view>{}(key); }

    // The place of `key` in entries_, or entries_.size() when absent.
    std::size_t position(std::string_view key) const;
    // The slot that holds `key`, or the empty slot where it would go (the index is not empty).
    std::size_t slotFor(std::string_view key, std::size_t hash) const;
    // Makes the index anew for every entry, at least twice as many slots as `count` keys need.
    void rebuildIndex(std::size_t count);

    std::vector<Entry> entries_;
    // A power of two of slots, at most half of them used; empty while there are kIndexFrom keys
    // or fewer.
    std::vector<Slot> index_;
};

// One property-list value: a text, an integer, a real, a boolean, a date, bytes, an array or a
// dictionary. Dates are kept to the second between 1933 and 2069, the range the file holds, so a
// value reads back from the file exactly as it was set. (The file cannot hold a NUL byte inside a
// text or a key: such a text reads back cut off there; nor a text or key that is not UTF-8: it is
// written with U+FFFD in place of each invalid byte sequence, so the rest of the file still reads.)
class PlistValue {
public:
    using Variant = std::variant<std::string, std::int64_t, double, bool, WallTime, PlistData,
                                 PlistArray, PlistDictionary>;

    PlistValue(std::string text) : value_(std::move(text)) {}
    PlistValue(const char* text) : value_(std::string(text)) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PlistValue(T integer) : value_(static_cast<std::int64_t>(integer)) {}
    PlistValue(bool flag) : value_(flag) {}
    PlistValue(double real) : value_(real) {}
    PlistValue(WallTime date);
    PlistValue(PlistData data) : value_(std::move(data)) {}
    PlistValue(PlistArray array) : value_(std::move(array)) {}
    PlistValue(PlistDictionary dictionary) : value_(std::move(dictionary)) {}

    // The value when it holds a T (one of the Variant's types), else nullptr.
    template <typename T>
    const T* get() const { return std::get_if<T>(&value_); }
    template <typename T>
    T* get() { return std::get_if<T>(&value_); }
    const Variant& variant() const { return value_; }

    bool operator==(const PlistValue& other) const = default;

private:
    Variant value_;
};

inline std::size_t PlistDictionary::size() const { return entries_.size(); }
inline bool PlistDictionary::empty() const { return entries_.empty(); }
inline std::vector<PlistDictionary::Entry>::const_iterator PlistDictionary::begin() const { return entries_.begin(); }
inline std::vector<PlistDictionary::Entry>::const_iterator PlistDictionary::end() const { return entries_.end(); }

inline bool PlistDictionary::operator==(const PlistDictionary& other) const {
    return entries_ == other.entries_;
}

class UserDefaults {
public:
    // The store of the current home folder. When the home changes (tests give every test its
    // own), the next call loads the store of the new home.
    static UserDefaults& standard();
    // Library/Preferences/defaults.plist of the current home.
    static std::filesystem::path standardFile();

    // Opens the store kept in `file`. A missing or damaged file (a damaged one is reported to the
    // log) gives an empty store, and is left as it is until the first change.
    explicit UserDefaults(std::filesystem::path file);
    // Writes what is still pending.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // synchronize() of the standard store, when one is open. The application calls it when it
    // goes to the background or terminates.
    static bool synchronizeStandard();

    const std::filesystem::path& file() const { return file_; }

    std::optional<PlistValue> objectForKey(std::string_view key) const;
    // None when absent or not a text.
    std::optional<std::string> stringForKey(std::string_view key) const;
    // Integers as they are; a text by the decimal number at its start after blanks (0 when
    // there is none, clamped when too large); a real by its integer part; a boolean as 0 or 1;
    // anything else, or nothing, as 0.
    std::int64_t integerForKey(std::string_view key) const;
    // Like integerForKey, without cutting off the fraction.
    double doubleForKey(std::string_view key) const;
    // A boolean as it is; a number when not zero; a text when, after blanks, a sign and leading
    // zeros, it starts with Y, y, T, t or a digit 1-9; anything else, or nothing, as false.
    bool boolForKey(std::string_view key) const;
    std::optional<PlistArray> arrayForKey(std::string_view key) const;
    std::optional<PlistDictionary> dictionaryForKey(std::string_view key) const;
    std::optional<PlistData> dataForKey(std::string_view key) const;

    // Stores `value` under `key`; none removes the key. Written to the file at the end of the
    // run-loop turn, together with the other changes of the turn.
    void setObject(std::optional<PlistValue> value, std::string_view key);
    void setString(std::optional<std::string> value, std::string_view key);
    void setInteger(std::int64_t value, std::string_view key) { setObject(value, key); }
    void setDouble(double value, std::string_view key) { setObject(value, key); }
    void setBool(bool value, std::string_view key) { setObject(value, key); }
    void setDate(WallTime value, std::string_view key) { setObject(value, key); }
    void setData(PlistData value, std::string_view key) { setObject(std::move(value), key); }
    void removeObjectForKey(std::string_view key) { setObject(std::nullopt, key); }

    // Writes the changes not yet written (also those an earlier write could not write: a full
    // disk, a missing folder) and flushes the file to the disk. True when the disk holds every
    // change.
    bool synchronize();

    // How many times this store has written its file (tests and benchmarks count writes).
    std::size_t writeCount() const { return writes_; }

private:
    enum class OnDisk { flushed, written, behind };
    struct PendingWrite;
    void save(bool flush);
    void scheduleWrite();

    std::filesystem::path file_;
    PlistDictionary values_;
    OnDisk onDisk_ = OnDisk::flushed;
    std::size_t writes_ = 0;
    // The write posted to the main loop, while it is queued. A queue that is dropped without
    // running it (a test's reset) drops it too, so the next change posts a new one.
    std::weak_ptr<PendingWrite> pending_;
};

// File helpers the stores share. The whole content of `file`, or none when it cannot be read or
// holds more than `maxBytes` (then nothing past them is read).
std::optional<std::string> readWholeFile(const std::filesystem::path& file,
                                         std::uint64_t maxBytes = UINT64_MAX);
// Replaces `file` with `bytes` (mode 0600) through a temp file beside it that is renamed over it,
// so readers see the old content or the new, never a mix; `flush` first waits until the bytes
// are on the disk. Logs a failure.
bool replaceFileAtomically(const std::filesystem::path& file, std::string_view bytes, bool flush);

// Property lists longer than the setting "MaxPropertyListBytes" (8 MB by default) are refused
// before the parser sees them: the library builds a node for every element it reads, at many
// times the bytes' size. The app's own lists and store are a few kilobytes.
inline constexpr std::uint64_t kDefaultMaxPropertyListBytes = 8 * 1024 * 1024;
std::uint64_t maxPropertyListBytes();

// A value as property-list bytes, in the XML form or the binary one.
std::string encodePlist(const PlistValue& value, bool xml);
// The value of property-list bytes in either form; none when they are not a property list or are
// longer than maxPropertyListBytes().
std::optional<PlistValue> decodePlist(std::string_view bytes);

}  // namespace platform
