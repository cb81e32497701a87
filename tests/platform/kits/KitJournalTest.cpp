/*
 * Calls the messaging, map, push, WeChat and Weibo kits and compares what the shared journal holds
 * afterwards. A call is written down as a kit name, a method name and its arguments as text, and
 * can be looked up as "kit.method". Kits and journal are shared by the whole process, so what one
 * test does would still be there for the next without the reset around every test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Json.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/MapKit.h"
#include "platform/kits/PushKit.h"
#include "platform/kits/SocialKits.h"

using namespace platform::kits;

namespace {

class KitJournalTest : public ::testing::Test {
protected:
    // Resetting here as well as in TearDown gives a test a clean start even when something outside
    // this fixture used the kits earlier in the same process.
    void SetUp() override { resetAllKits(); }
    void TearDown() override { resetAllKits(); }
    KitJournal& journal = KitJournal::shared();
};

TEST_F(KitJournalTest, recordsCallsAcrossKitsInTheOrderMade) {
    MapManager map;
    WeChatKit::registerApp("wx-id");
    WeiboKit::enableDebugMode(true);
    WeiboKit::registerApp("weibo-key");
    IMClient::shared().registerSDK("org#app", "cert");
    IMClient::shared().didFinishLaunching(platform::Json::object());
    EXPECT_TRUE(map.start("map-key"));
    PushKit::shared().registerForRemoteNotificationTypes(7);
    PushKit::shared().setupWithOption(nullptr);

    // One journal spans all the kits, so calls of different kits keep their relative order; the
    // names("weibo") call below picks one kit's calls out of the same list.
    EXPECT_EQ(journal.names(), (std::vector<std::string>{
                                   "wechat.registerApp", "weibo.enableDebugMode", "weibo.registerApp",
                                   "im.registerSDK", "im.didFinishLaunching", "map.start",
                                   "push.registerForRemoteNotificationTypes", "push.setupWithOption"}));
    EXPECT_EQ(journal.names("weibo"), (std::vector<std::string>{"weibo.enableDebugMode", "weibo.registerApp"}));
    EXPECT_EQ(journal.calls()[0], (KitCall{"wechat", "registerApp", {"wx-id"}}));
    EXPECT_EQ(journal.last("im.registerSDK")->args, (std::vector<std::string>{"org#app", "cert"}));
    // Arguments are kept as text: the number 7 becomes "7", and the null options become kAbsent,
    // which keeps the place of an argument that was not given.
    EXPECT_EQ(journal.last("push.registerForRemoteNotificationTypes")->args,
              (std::vector<std::string>{"7", kAbsent}));
    EXPECT_EQ(journal.last("map.stop"), std::nullopt);

    journal.clear();
    EXPECT_TRUE(journal.calls().empty());
    EXPECT_TRUE(WeChatKit::isRegistered()) << "clearing the journal leaves the kits as they are";
}

// The journal entry does not depend on the outcome: four refused calls still leave four names, in
// the order made.
TEST_F(KitJournalTest, emptyKeysAreRefusedButStillRecorded) {
    MapManager map;
    EXPECT_FALSE(map.start(""));
    EXPECT_FALSE(map.isStarted());
    EXPECT_FALSE(WeChatKit::registerApp(""));
    EXPECT_FALSE(WeiboKit::registerApp(""));
    auto error = IMClient::shared().registerSDK("", "cert");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, IMErrorCode::InvalidAppKey);
    EXPECT_EQ(journal.names(), (std::vector<std::string>{"map.start", "wechat.registerApp", "weibo.registerApp",
                                                         "im.registerSDK"}));
}

// Everything checked after the reset is first moved off its empty value, except the debug flag and
// registrations shared with other tests, which are set here too; otherwise the checks would pass
// without a reset having done anything.
TEST_F(KitJournalTest, resetAllKitsForgetsEveryKitsState) {
    IMService::shared()->registerAccount("u1", "p1");
    IMClient::shared().registerSDK("org#app", "cert");
    IMClient::shared().setIsAutoLoginEnabled(true);
    WeChatKit::registerApp("wx-id");
    WeiboKit::enableDebugMode(true);
    WeiboKit::registerApp("weibo-key");
    PushKit::shared().setTags(std::set<std::string>{"xiaoxi"}, "1234");
    PushKit::shared().registerDeviceToken("token");

    resetAllKits();

    EXPECT_TRUE(journal.calls().empty());
    EXPECT_FALSE(IMService::shared()->hasAccount("u1"));
    EXPECT_EQ(IMClient::shared().appKey(), "");
    EXPECT_FALSE(IMClient::shared().isAutoLoginEnabled());
    EXPECT_FALSE(WeChatKit::isRegistered());
    EXPECT_FALSE(WeiboKit::isRegistered());
    EXPECT_FALSE(WeiboKit::debugMode());
    EXPECT_EQ(PushKit::shared().alias(), "");
    EXPECT_TRUE(PushKit::shared().tags().empty());
    EXPECT_EQ(PushKit::shared().deviceToken(), "");
}

}  // namespace
