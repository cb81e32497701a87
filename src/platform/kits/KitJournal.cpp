/*
 * Keeps the kits' calls in one list, in the order they are recorded, and answers questions by
 * walking it from one end. Results returned by value are copies, so clearing the journal later
 * leaves them whole.
 */
#include "platform/kits/KitJournal.h"

#include "platform/kits/IMKit.h"
#include "platform/kits/MapKit.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/SocialKits.h"

namespace platform::kits {

KitJournal& KitJournal::shared() {
    // Lives for the process and is never destroyed, so objects torn down at exit (a tab bar
    // leaving the IM kit) can still record their last calls.
    static auto* journal = new KitJournal;
    return *journal;
}

void KitJournal::record(std::string kit, std::string call, std::vector<std::string> args) {
    calls_.push_back(KitCall{std::move(kit), std::move(call), std::move(args)});
}

std::vector<std::string> KitJournal::names() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const auto& c : calls_) out.push_back(c.name());
    return out;
}

std::vector<std::string> KitJournal::names(std::string_view kit) const {
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (c.kit == kit) out.push_back(c.name());
    return out;
}

std::vector<KitCall> KitJournal::callsNamed(std::string_view name) const {
    std::vector<KitCall> out;
    for (const auto& c : calls_)
        if (c.name() == name) out.push_back(c);
    return out;
}

// Searches from the newest entry back, so the first match is the last call; a name that was not
// recorded gives nullopt.
std::optional<KitCall> KitJournal::last(std::string_view name) const {
    for (auto it = calls_.rbegin(); it != calls_.rend(); ++it)
        if (it->name() == name) return *it;
    return std::nullopt;
}

// The journal is cleared last, so a call recorded while a kit is being reset does not outlive the
// reset.
void resetAllKits() {
    IMClient::shared().reset();
    IMService::shared()->reset();
    PushKit::shared().reset();
    WeChatKit::reset();
    WeiboKit::reset();
    MapStandin::reset();
    KitJournal::shared().clear();
}

}  // namespace platform::kits
