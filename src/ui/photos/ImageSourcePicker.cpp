/*
 * Checks that a source can be used, then either presents a configured picker on the given screen
 * or shows an alert, and tells the caller which of the two happened.
 */
#include "ui/photos/ImageSourcePicker.h"

#include "platform/views/overlays/AlertView.h"

namespace muyou {

using platform::ImagePickerController;

bool presentImagePicker(platform::ViewController& screen, platform::ImagePickerSourceType source,
                        std::weak_ptr<platform::ImagePickerControllerDelegate> delegate,
                        const std::string& unavailableTitle) {
    // A source may be available and still offer no media types, so both are checked before a
    // picker is made.
    if (!ImagePickerController::isSourceTypeAvailable(source) || ImagePickerController::availableMediaTypes(source).empty()) {
        // The empty delegate means nobody hears when the alert is closed.
        auto notice = std::make_shared<platform::AlertView>(unavailableTitle, "当前设备不支持拍摄功能",
                                                            std::weak_ptr<platform::AlertViewDelegate>(), "确认");
        notice->show();
        return false;
    }
    auto picker = std::make_shared<ImagePickerController>();
    picker->setSourceType(source);
    picker->setMediaTypes({platform::mediaTypeImage});
    picker->setAllowsEditing(true);
    picker->navigationBar().setTintColor(platform::Color::whiteColor());
    picker->setDelegate(std::move(delegate));
    screen.presentViewController(picker, true);
    return true;
}

}  // namespace muyou
