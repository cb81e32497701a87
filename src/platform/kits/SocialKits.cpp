#include "platform/kits/SocialKits.h"

#include "platform/kits/KitJournal.h"

namespace platform::kits {

namespace {

struct WeChatState {
    std::string appId;
};
WeChatState& wechat() {
    static WeChatState state;
    return state;
}

struct WeiboState {
    bool debug = false;
    std::string appKey;
};
WeiboState& weibo() {
    static WeiboState state;
    return state;
}

}  // namespace

bool WeChatKit::registerApp(const std::string& appId) {
    KitJournal::shared().record("wechat", "registerApp", {appId});
    if (appId.empty()) return false;
    wechat().appId = appId;
    return true;
}

const std::string& WeChatKit::appId() { return wechat().appId; }

void WeChatKit::reset() { wechat() = {}; }

void WeiboKit::enableDebugMode(bool on) {
    KitJournal::shared().record("weibo", "enableDebugMode", {on ? "true" : "false"});
    weibo().debug = on;
}

bool WeiboKit::debugMode() { return weibo().debug; }

bool WeiboKit::registerApp(const std::string& appKey) {
    KitJournal::shared().record("weibo", "registerApp", {appKey});
    if (appKey.empty()) return false;
    weibo().appKey = appKey;
    return true;
}

const std::string& WeiboKit::appKey() { return weibo().appKey; }

void WeiboKit::reset() { weibo() = {}; }

}  // namespace platform::kits
