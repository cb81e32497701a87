/*
 * Holds one process-wide sensor state and keeps its flags nested: close implies monitoring, and
 * monitoring implies supported.
 */
#include "platform/media/ProximitySensor.h"

#include "platform/core/NotificationCenter.h"

namespace platform {

ProximitySensor& ProximitySensor::device() {
    static ProximitySensor sensor;
    return sensor;
}

void ProximitySensor::resetDevice() { device() = ProximitySensor{}; }

void ProximitySensor::setSupported(bool supported) {
    supported_ = supported;
    if (!supported) {
        monitoring_ = false;
        close_ = false;
    }
}

void ProximitySensor::setMonitoringEnabled(bool enabled) {
    monitoring_ = enabled && supported_;
    // Cleared silently, as in setSupported(): only setProximityState() posts, so observers hear
    // nothing when monitoring stops while something is close.
    if (!monitoring_) close_ = false;
}

void ProximitySensor::setProximityState(bool close) {
    if (!monitoring_ || close_ == close) return;
    close_ = close;
    NotificationCenter::defaultCenter().post(kProximityStateDidChangeNotification, this);
}

}  // namespace platform
