#pragma once
// The compose screen of a mood-diary post ("心情日记"): a text and up to nine photos from the
// album or the camera, laid in three columns under the text (MoodDiaryPublishView). "发布"
// refuses a post with blank text and no photo ("不能发送空消息"); otherwise it uploads the photos
// ("photo/updateWasPhoto", multipart "photos" in grid order), then saves the post
// ("photo/photosave": "token", "dyname" as typed, and "images", the URLs joined by ",", when
// there are photos). A refusal of either shows its "errormsg" for 1 s and keeps the screen, as
// does an accepted upload without an address for every photo ("上传失败"); a saved post calls
// the success block, shows "发布成功" and leaves the screen.
//
// The grid: slot i is at x = 10 + (i mod 3) × (s + 20), y = 130 + (i div 3) × (s + 20), with
// s = (W - 60) / 3. The add button follows the last photo; with nine photos it is not shown.
// A tap on the add button asks "从相册中选取" / "拍照" / "取消"; a tap on a photo also offers
// "删除", and a picked image then replaces that photo.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/Image.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/core/View.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class PlaceholderTextView;
}  // namespace platform

namespace muyou {

class MoodDiaryPublishView : public platform::View, public platform::ImagePickerControllerDelegate {
public:
    explicit MoodDiaryPublishView(const platform::Rect& frame);
    ~MoodDiaryPublishView() override;
    std::string className() const override { return "MoodDiaryPublishView"; }

    // Builds the text view and the add button; called once by the owner after making it.
    void build();

    std::weak_ptr<platform::ViewController> viewController;  // presents the sheets and pickers

    platform::PlaceholderTextView& textView() const { return *textView_; }
    const std::vector<platform::ImageRef>& imagesArray() const { return imagesArray_; }
    // One button per photo, then the add button.
    const std::vector<std::shared_ptr<platform::Button>>& btnArray() const { return btnArray_; }
    platform::Button& addButton() const { return *btnArray_.back(); }
    double btnWidth() const { return btnWidth_; }
    // The frame of grid slot `index`.
    platform::Rect slotFrame(std::size_t index) const;

    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;

private:
    void clickAddBtnAction(platform::Button& sender);
    void clickHasOwnImageBtnAction(platform::Button& sender);
    void showSourceSheet(bool withDelete);
    void getMediaFromSource(platform::ImagePickerSourceType source);
    void deleteSelected();
    std::shared_ptr<platform::Button> makeAddButton();
    void placeButtons();

    std::shared_ptr<platform::PlaceholderTextView> textView_;
    std::vector<platform::ImageRef> imagesArray_;
    std::vector<std::shared_ptr<platform::Button>> btnArray_;
    double btnWidth_ = 0;
    std::weak_ptr<platform::Button> selectBtn_;
    bool isLast_ = true;
};

class MoodDiaryPubilshViewController : public BaseViewController {
public:
    MoodDiaryPubilshViewController();
    ~MoodDiaryPubilshViewController() override;
    std::string className() const override { return "MoodDiaryPubilshViewController"; }

    std::function<void()> successblock;
    bool isMiddle = false;  // opened from the tab bar's centre menu: no back button

    MoodDiaryPublishView& publishView() const { return *publishView_; }

    void publishBarButtonItemAction();

protected:
    void viewDidLoad() override;

private:
    void getImageUrl();
    void postData(const std::optional<std::string>& images);

    std::shared_ptr<MoodDiaryPublishView> publishView_;
};

}  // namespace muyou
