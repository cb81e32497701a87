#pragma once
// The kits of the social apps the marketplace talks to: WeChat and Weibo. For now the app only
// registers with them at launch; each keeps what it was told and records every call in the
// KitJournal ("wechat", "weibo"). Sign-in, sharing and payment requests come with the screens
// that make them.
//
// Main thread only.

#include <string>

namespace platform::kits {

class WeChatKit {
public:
    // Registers the app under its open-platform app id. False for an empty id.
    static bool registerApp(const std::string& appId);
    static const std::string& appId();
    static bool isRegistered() { return !appId().empty(); }

    static void reset();   // unrecorded
};

class WeiboKit {
public:
    static void enableDebugMode(bool on);
    static bool debugMode();
    // Registers the app under its app key. False for an empty key.
    static bool registerApp(const std::string& appKey);
    static const std::string& appKey();
    static bool isRegistered() { return !appKey().empty(); }

    static void reset();   // unrecorded
};

}  // namespace platform::kits
