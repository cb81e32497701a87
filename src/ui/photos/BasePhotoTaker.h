#pragma once
// The common part of the photo takers, which get photos (or a movie) from the user for a calling
// screen and hand them back in one result block: the settings, the "拍摄" / "从相册中选择"
// action sheet, the camera checks and the camera capture. ClipPhotoTaker and NormalPhotoTaker
// define how the album is opened; PhotoTaker creates them.
//
// The platform's pickers are presented on navController(): the controller set with
// setNavController(), or, while none is set, the key window's root screen.
//
// Starting (showWithBlock): takeWayType 0 shows the action sheet in the key window, 1 opens the
// album (beginPick), 2 the camera (beginTake); other values do nothing. The camera: without one
// the message "你的摄像头不能使用哦～" shows and nothing else happens; with the camera refused the
// "提示" alert names the app over the picker, which still comes (it then shows the platform's notice).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/overlays/ActionSheet.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

// One item of a result: a photo, a library asset's reference URL, or a recorded movie's file.
struct AssetReferenceURL {
    std::string url;
    friend bool operator==(const AssetReferenceURL&, const AssetReferenceURL&) = default;
};
using PhotoTakerItem = std::variant<platform::ImageRef, AssetReferenceURL, std::filesystem::path>;

// The items and the way they came (see the takers).
using PhotoTakerBlock = std::function<void(const std::vector<PhotoTakerItem>& items, int way)>;

class BasePhotoTaker : public std::enable_shared_from_this<BasePhotoTaker>,
                       public platform::ImagePickerControllerDelegate,
                       public platform::ActionSheetDelegate {
public:
    BasePhotoTaker() = default;
    ~BasePhotoTaker() override = default;

    bool bShouldAdjustResult = false;   // scale each resulting photo
    double fAdjustPhotoSize = 320.0;    // the shorter side after scaling, in points
    double fAdjustPhotoQuality = 0.6;   // the scaler's quality
    std::int64_t nMaxPhotoCount = 1;    // the album picker's maximum
    bool forbidEdited = false;          // no crop editor in the platform's picker
    int filterType = 0;                 // 0 any, 1 photos, 2 videos
    int takeWayType = 0;                // 0 ask with the action sheet, 1 album, 2 camera
    std::function<void()> blockBeforeTakePhoto;  // just before the camera is presented
    std::function<void()> blockCancel;           // the user cancelled a picker

    void showWithBlock(PhotoTakerBlock block);

    // Whether the device has a camera; the message when it has none.
    bool isCameraAvailable();
    // The alert when the camera is refused.
    void showCameraAccessMsg();
    virtual void beginTake();
    virtual void beginPick() {}

    // --- Action sheet ---
    void clickedButtonAtIndex(platform::ActionSheet& sheet, int index) override {
        (void)sheet, (void)index;
    }

    // --- Platform picker ---
    void didCancel(platform::ImagePickerController& picker) override;

    // The album list's count texts.
    static std::string descriptionForNumberOfPhotos(std::size_t photos);
    static std::string descriptionForNumberOfVideos(std::size_t videos);
    static std::string descriptionForNumberOfPhotosAndVideos(std::size_t photos, std::size_t videos);

    // Where the platform's pickers are presented.
    static void setNavController(std::weak_ptr<platform::ViewController> controller);
    static platform::ViewControllerRef navController();

    // The action sheet shown last, while it is up.
    std::shared_ptr<platform::ActionSheet> actionSheet() const { return sheet_.lock(); }

protected:
    // The photo scaled when the settings ask for it.
    platform::ImageRef adjusted(platform::ImageRef image) const;
    // Calls the result block, when there is one.
    void report(const std::vector<PhotoTakerItem>& items, int way) const;
    // Presents a platform picker of this taker, animated, on navController().
    void presentPicker(const std::shared_ptr<platform::ImagePickerController>& picker);

    PhotoTakerBlock block;

private:
    std::weak_ptr<platform::ActionSheet> sheet_;
};

}  // namespace muyou
