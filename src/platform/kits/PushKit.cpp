/*
 * Writes each recorded call to the journal first and then updates one process-wide object in
 * memory. Tags take two separate paths. setTags stores the set it is given without checking it,
 * while filterValidTags decodes each tag as UTF-8 and hands back the acceptable ones without
 * storing them, so a caller that wants only valid tags stored must filter before setting.
 */
#include "platform/kits/PushKit.h"

#include <cstdint>
#include <string_view>

#include "platform/core/RunLoop.h"
#include "platform/kits/KitJournal.h"

namespace platform::kits {

namespace {

// Counts bytes, not characters. An ideograph of three UTF-8 bytes fits 13 times (39 bytes); a
// fourteenth makes 42 and the tag is refused.
constexpr std::size_t kMaxTagBytes = 40;
constexpr std::string_view kTagPunctuation = "_!@#$&*+=.|";

bool isCjk(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF)      // unified ideographs
        || (c >= 0x3400 && c <= 0x4DBF)      // extension A
        || (c >= 0xF900 && c <= 0xFAFF)      // compatibility ideographs
        || (c >= 0x20000 && c <= 0x2FA1F);   // extensions B and on, compatibility supplement
}

// Decodes the next UTF-8 sequence at `i`; nullopt for a malformed or overlong one.
std::optional<char32_t> nextCodePoint(std::string_view s, std::size_t& i) {
    // Plain char may be signed, and a byte above 0x7F would then be negative and pass the one-byte
    // test below.
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char b0 = byte(i);
    // The leading bits of the first byte give the length. A continuation byte (10xxxxxx) or
    // anything from 0xF8 up matches no pattern and gives 0.
    int length = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > s.size()) return std::nullopt;
    // Drops the length bits from the lead byte. For E4 B8 AD the mask is 0x0F, leaving 4; the loop
    // then makes 0x138 and finally 0x4E2D.
    char32_t c = length == 1 ? b0 : b0 & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) return std::nullopt;
        c = (c << 6) | (b & 0x3F);
    }
    // Smallest value that needs each length, indexed by the length. C0 80 decodes to 0, which is
    // below 0x80, so it is refused as overlong.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
    i += length;
    return c;
}

}  // namespace

PushKit& PushKit::shared() {
    // Lives for the process and is never destroyed, as the IM kit.
    static auto* kit = new PushKit;
    return *kit;
}

void PushKit::registerForRemoteNotificationTypes(unsigned types, const std::vector<std::string>& categories) {
    KitJournal::shared().record("push", "registerForRemoteNotificationTypes",
                                {std::to_string(types), categories.empty() ? kAbsent : KitJournal::joined(categories)});
    registeredTypes_ = types;
}

void PushKit::setupWithOption(const Json& launchOptions) {
    KitJournal::shared().record("push", "setupWithOption", {launchOptions.dump()});
    setUp_ = true;
}

void PushKit::setDebugMode(bool on) {
    KitJournal::shared().record("push", "setDebugMode", {on ? "true" : "false"});
    debugMode_ = on;
}

void PushKit::registerDeviceToken(const std::string& deviceToken) {
    KitJournal::shared().record("push", "registerDeviceToken", {deviceToken});
    deviceToken_ = deviceToken;
}

void PushKit::setTags(const std::optional<std::set<std::string>>& tags, const std::optional<std::string>& alias,
                      TagsAliasCallback callback) {
    KitJournal::shared().record("push", "setTags", {tags ? KitJournal::joined(*tags) : kAbsent, alias.value_or(kAbsent)});
    if (tags) tags_ = *tags;
    if (alias) alias_ = *alias;
    if (callback) {
        // The result repeats the arguments of this call, so an absent set or alias stays absent
        // there even when the kit holds an earlier one.
        RunLoop::main().post([callback = std::move(callback), result = TagsAliasResult{0, tags, alias}] {
            callback(result);
        });
    }
}

bool PushKit::isValidTag(const std::string& tag) {
    if (tag.empty() || tag.size() > kMaxTagBytes) return false;
    std::size_t i = 0;
    while (i < tag.size()) {
        auto c = nextCodePoint(tag, i);
        if (!c) return false;
        // The test for c < 0x80 must come before the cast to char. Without it U+015F would be cut
        // to 0x5F and pass as an underscore.
        bool ok = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
               || (*c < 0x80 && kTagPunctuation.find(static_cast<char>(*c)) != std::string_view::npos)
               || isCjk(*c);
        if (!ok) return false;
    }
    return true;
}

std::set<std::string> PushKit::filterValidTags(const std::set<std::string>& tags) {
    KitJournal::shared().record("push", "filterValidTags", {KitJournal::joined(tags)});
    std::set<std::string> valid;
    for (const auto& t : tags)
        if (isValidTag(t)) valid.insert(t);
    return valid;
}

void PushKit::handleRemoteNotification(const Json& payload) {
    KitJournal::shared().record("push", "handleRemoteNotification", {payload.dump()});
    handled_.push_back(payload);
}

bool PushKit::showLocalNotificationAtFront(const LocalNotification& notification,
                                           const std::optional<std::set<std::string>>& identifierKey) {
    KitJournal::shared().record("push", "showLocalNotificationAtFront",
                                {notification.alertBody, identifierKey ? KitJournal::joined(*identifierKey) : kAbsent});
    // A key set that is present but empty shows nothing, and neither does a userInfo that is not
    // an object.
    bool shown = !identifierKey;
    if (identifierKey && notification.userInfo.is_object()) {
        for (const auto& key : *identifierKey)
            if (notification.userInfo.contains(key)) shown = true;
    }
    if (shown) shownLocal_.push_back(notification);
    return shown;
}

void PushKit::setBadge(int badge) {
    KitJournal::shared().record("push", "setBadge", {std::to_string(badge)});
    // The journal keeps the number as passed; the clamping applies to the stored badge alone.
    badge_ = badge < 0 ? 0 : badge;
}

// Assigns over the existing object, so references obtained from shared() stay valid. Callbacks
// already posted by setTags still run.
void PushKit::reset() { *this = PushKit(); }

}  // namespace platform::kits
