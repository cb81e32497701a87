/*
 * Checks when showTransferConfirm asks before a transfer. The answer rests on three inputs: the
 * value stored under SavingKeyWifiTransferOnly, the network status given by an installed callback,
 * and the time since an acceptance was last recorded. The fixture installs the callback before a
 * test and resets the rule on both sides of it, and the tests change one input at a time and ask
 * again.
 */
#include <gtest/gtest.h>

#include "platform/testing/Fixture.h"
#include "ui/base/BusinessLogicUtil.h"
#include "ui/base/CommonUtil.h"

using namespace muyou;

namespace {

class TransferRule : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        BusinessLogicUtil::reset();
        // The callback reads the member at the time of the call, so a test changes the network by
        // assigning it. It holds this, so it must not be called once the fixture is gone.
        BusinessLogicUtil::setReachabilityStatus([this] { return network; });
    }
    void TearDown() override {
        BusinessLogicUtil::reset();
        Fixture::TearDown();
    }

    NetworkStatus network = NetworkStatus::ReachableViaWWAN;
};

TEST_F(TransferRule, onlyWifiOnlyUsersOnTheCellularNetworkAreAsked) {
    struct Case {
        std::optional<platform::PlistValue> wifiOnly;
        NetworkStatus network;
        bool asked;
    };
    const Case cases[] = {
        {std::nullopt, NetworkStatus::ReachableViaWWAN, false},
        {false, NetworkStatus::ReachableViaWWAN, false},
        {0, NetworkStatus::ReachableViaWWAN, false},
        {true, NetworkStatus::ReachableViaWWAN, true},
        {1, NetworkStatus::ReachableViaWWAN, true},
        {true, NetworkStatus::ReachableViaWiFi, false},
        {true, NetworkStatus::NotReachable, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "network " << int(c.network));
        // The empty optional stands for a user who never chose: the key is cleared, which is a
        // different case from a stored false.
        if (c.wifiOnly) {
            CommonUtil::saveDataWithKey("SavingKeyWifiTransferOnly", *c.wifiOnly);
        } else {
            CommonUtil::clearDataWithKey("SavingKeyWifiTransferOnly");
        }
        network = c.network;
        EXPECT_EQ(BusinessLogicUtil::showTransferConfirm(), c.asked);
    }
}

TEST_F(TransferRule, anAcceptanceHoldsForThreeHundredSeconds) {
    CommonUtil::saveDataWithKey("SavingKeyWifiTransferOnly", true);
    EXPECT_TRUE(BusinessLogicUtil::showTransferConfirm());
    BusinessLogicUtil::savingTransferAcceptTime();
    EXPECT_FALSE(BusinessLogicUtil::showTransferConfirm());
    advance(299);
    EXPECT_FALSE(BusinessLogicUtil::showTransferConfirm());
    advance(1);  // exactly 300 seconds
    EXPECT_FALSE(BusinessLogicUtil::showTransferConfirm());
    // The limit is inclusive: 299 + 1 = 300 seconds still counts as accepted, and 300.5 asks
    // again.
    advance(0.5);
    EXPECT_TRUE(BusinessLogicUtil::showTransferConfirm());
}

TEST_F(TransferRule, withoutAReachabilityMonitorNobodyIsAsked) {
    CommonUtil::saveDataWithKey("SavingKeyWifiTransferOnly", true);
    // A null callback is a supported setting: even a user who chose Wi-Fi only is not asked.
    BusinessLogicUtil::setReachabilityStatus(nullptr);
    EXPECT_FALSE(BusinessLogicUtil::showTransferConfirm());
}

}  // namespace
