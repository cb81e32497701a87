#pragma once
// The device's proximity sensor: whether the device has one (part of the device profile),
// monitoring switched on or off, and whether something is close to the screen. While monitoring
// is on, a change of the state posts kProximityStateDidChangeNotification on the main thread's
// notification centre. On a device without the sensor, monitoring stays off whatever is asked.
//
// Tests and a key of the desktop run move the state with setProximityState(); resetDevice()
// brings back a device with the sensor, monitoring off, nothing close.

namespace platform {

inline constexpr const char* kProximityStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";

class ProximitySensor {
public:
    static ProximitySensor& device();
    static void resetDevice();

    bool isSupported() const { return supported_; }
    void setSupported(bool supported);

    void setMonitoringEnabled(bool enabled);
    bool isMonitoringEnabled() const { return monitoring_; }
    // Close to the user's face; always false while monitoring is off.
    bool proximityState() const { return close_; }

    // The sensor sees something come close or go away. Ignored while monitoring is off.
    void setProximityState(bool close);

private:
    bool supported_ = true;
    bool monitoring_ = false;
    bool close_ = false;
};

}  // namespace platform
