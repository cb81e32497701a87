#pragma once
// One ordered journal that every kit writes: each call that the app makes on a kit (the IM
// client, push, WeChat, QQ, Weibo, Alipay, map) is recorded as {kit, call, args}, in the order the app made
// them, so a test can check the order of the start-up calls across kits or the arguments of one
// call. Arguments are texts; a secret (a password, a token, an authorisation code, also inside a
// URL) is never recorded in clear: it appears as kMasked. Reads of kit state (conversations, the current alias) are not calls and are not
// recorded.
//
// Main thread only, like the kits.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::kits {

// What a password argument is recorded as.
inline constexpr const char* kMasked = "***";
// What an absent optional argument (tags left as they are, no alias) is recorded as.
inline constexpr const char* kAbsent = "(none)";

struct KitCall {
    std::string kit;                 // "im", "push", "wechat", "weibo", "map"
    std::string call;                // "registerSDK", "setTags", ...
    std::vector<std::string> args;

    // "kit.call", e.g. "wechat.registerApp".
    std::string name() const { return kit + "." + call; }
    bool operator==(const KitCall&) const = default;
};

class KitJournal {
public:
    static KitJournal& shared();

    void record(std::string kit, std::string call, std::vector<std::string> args = {});

    const std::vector<KitCall>& calls() const { return calls_; }
    // The "kit.call" names in order, all kits or one kit.
    std::vector<std::string> names() const;
    std::vector<std::string> names(std::string_view kit) const;
    // The calls of one "kit.call" name, in order.
    std::vector<KitCall> callsNamed(std::string_view name) const;
    // The last call of one "kit.call" name, if any.
    std::optional<KitCall> last(std::string_view name) const;

    void clear() { calls_.clear(); }

    // A list of call arguments as one journal argument: the items joined with commas.
    template <class Items>
    static std::string joined(const Items& items) {
        std::string out;
        for (const auto& item : items) {
            if (!out.empty()) out += ',';
            out += item;
        }
        return out;
    }

private:
    std::vector<KitCall> calls_;
};

// Puts every kit back in its first state (the IM client and the shared IM service, push,
// WeChat, Weibo, QQ, the other apps with their scripts, the map kit's script) and clears the
// journal. Test fixtures call it before and after each test.
void resetAllKits();

}  // namespace platform::kits
