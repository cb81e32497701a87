#include "platform/kits/SocialKits.h"

#include "platform/kits/KitJournal.h"

namespace platform::kits {

namespace {

struct WeChatState {
    std::string appId;
};
WeChatState& wechatState() {
    static WeChatState state;
    return state;
}

struct WeiboState {
    bool debug = false;
    std::string appKey;
};
WeiboState& weiboState() {
    static WeiboState state;
    return state;
}

}  // namespace

bool WeChatKit::registerApp(const std::string& appId, const std::string& description) {
    KitJournal::shared().record("wechat", "registerApp", {appId});
    (void)description;
    if (appId.empty()) return false;
    wechatState().appId = appId;
    return true;
}

const std::string& WeChatKit::appId() { return wechatState().appId; }

void WeChatKit::reset() { wechatState() = {}; }

void WeiboKit::enableDebugMode(bool on) {
    KitJournal::shared().record("weibo", "enableDebugMode", {on ? "true" : "false"});
    weiboState().debug = on;
}

bool WeiboKit::debugMode() { return weiboState().debug; }

bool WeiboKit::registerApp(const std::string& appKey) {
    KitJournal::shared().record("weibo", "registerApp", {appKey});
    if (appKey.empty()) return false;
    weiboState().appKey = appKey;
    return true;
}

const std::string& WeiboKit::appKey() { return weiboState().appKey; }

void WeiboKit::reset() { weiboState() = {}; }

}  // namespace platform::kits
