#pragma once
// The screens that take one photo from the camera or the album (a head image, a diary photo, an
// offer's picture, an identity card) present the platform's picker the same way: images only,
// editing allowed, a white bar tint, the caller as delegate; a device without the source gets the
// alert "当前设备不支持拍摄功能" instead.

#include <memory>
#include <string>

#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

// True when the picker was presented over `screen`; false when the alert (titled
// `unavailableTitle`) showed instead.
bool presentImagePicker(platform::ViewController& screen, platform::ImagePickerSourceType source,
                        std::weak_ptr<platform::ImagePickerControllerDelegate> delegate,
                        const std::string& unavailableTitle = "错误信息!");

}  // namespace muyou
