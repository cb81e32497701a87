// The device's orientation: each change is posted once.

#include "platform/views/core/DeviceOrientation.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/core/NotificationCenter.h"
#include "platform/testing/Fixture.h"

using namespace platform;

class DeviceOrientationTest : public test::Fixture {};

TEST_F(DeviceOrientationTest, eachChangeIsPostedOnceWithTheDevice) {
    Device& device = Device::current();
    std::vector<DeviceOrientation> seen;
    // The block captures local variables by reference, so the observer must be removed before the
    // test returns; `this` is the key it is removed by.
    NotificationCenter::defaultCenter().addObserver(this, Device::orientationDidChangeNotification,
                                                    [&](const Notification& n) {
                                                        EXPECT_EQ(n.object, &device);
                                                        seen.push_back(device.orientation());
                                                    });
    ASSERT_EQ(device.orientation(), DeviceOrientation::Portrait);
    // The device already stands in portrait, so this posts nothing. Of the four calls two change
    // the orientation, the second and the fourth, and `seen` holds just those. The block reads the
    // orientation from the device itself, which shows that the new value is set before the post.
    device.setOrientation(DeviceOrientation::Portrait);
    device.setOrientation(DeviceOrientation::LandscapeLeft);
    device.setOrientation(DeviceOrientation::LandscapeLeft);
    device.setOrientation(DeviceOrientation::Portrait);
    EXPECT_EQ(seen, (std::vector{DeviceOrientation::LandscapeLeft, DeviceOrientation::Portrait}));
    NotificationCenter::defaultCenter().removeObserver(this);
}
