#pragma once
// The device's physical orientation, as the system reports it. The system (the desktop shell or
// a test) sets it; each change posts orientationDidChangeNotification (object: the device) on
// the default notification centre. Setting the orientation it already has posts nothing.

namespace platform {

enum class DeviceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, FaceUp, FaceDown };

class Device {
public:
    static constexpr const char* orientationDidChangeNotification = "DeviceOrientationDidChange";

    static Device& current();

    DeviceOrientation orientation() const { return orientation_; }
    void setOrientation(DeviceOrientation orientation);

private:
    Device() = default;
    DeviceOrientation orientation_ = DeviceOrientation::Portrait;
};

}  // namespace platform
