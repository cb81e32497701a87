#include "platform/views/core/DeviceOrientation.h"

#include "platform/core/NotificationCenter.h"

namespace platform {

Device& Device::current() {
    static Device device;
    return device;
}

void Device::setOrientation(DeviceOrientation orientation) {
    if (orientation == orientation_) return;
    orientation_ = orientation;
    NotificationCenter::defaultCenter().post(orientationDidChangeNotification, this);
}

}  // namespace platform
