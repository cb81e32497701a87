// The application delegate's answers from other apps: URLs handed back by WeChat, QQ, Weibo and
// Alipay, and the WeChat and Weibo responses they carry.

#include "app/AppDelegate.h"

namespace muyou {

using namespace platform;

bool AppDelegate::openURL(Application& app, const std::string& url, const std::string& sourceApplication) {
    (void)app; (void)url; (void)sourceApplication;
    return true;
}

bool AppDelegate::handleOpenURL(Application& app, const std::string& url) {
    (void)app; (void)url;
    return true;
}

}  // namespace muyou
