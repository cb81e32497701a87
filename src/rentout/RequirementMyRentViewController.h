#pragma once
// The rent-out form "我要出租", root of the second tab: one offer with a personal image, up to
// three skill tags, a price per hour, a daily window, phone, WeChat and a description, published
// with "发布" to "letoneself/letsave".
//
// Rows (section, row): 0.0 the personal image, (W × 140 / 414) + 30 high, a tap asks for a picture
// source and uploads the picked square to "letoneself/updateLetphoto"; 1.0 "出租内容" opens the
// skill-tag chooser; 1.1 "均价" (field tag 1100, with the unit); 1.2 "预约时间" opens the window
// card; 2.0 "手机" (2000) and 2.1 "微信" (2100), filled from the session; 3.0 "具体内容", 188 high.
// Other rows are 48 high, each section has a 10-point band above it.
//
// Typed values reach the request dictionary `saveDic` when their editing ends: the price as fen
// (rentout::priceFenText), the phone, WeChat and description as typed. The chooser's result sets
// "skill" and "rentalrange" (tagChoice), the window card "starttime" and "endtime" in minutes.
// Publishing ends editing, then: a blank nickname shows "请完善个人信息" and pushes the profile
// editor, sending nothing; otherwise the first failing check of rentout::publishProblem is a
// 0.5-second toast; else the dictionary goes out. Success shows "发布成功", selects the home tab,
// stores "isShowMe" = "1" and posts "RemindHomeViewReloadData", in that order; the form keeps
// its values, so a second "发布" sends the same offer again.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/Image.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/lists/TableView.h"
#include "rentout/MVTimePickerView.h"
#include "rentout/RentoutTags.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class AlertController;
}

namespace muyou {

inline constexpr const char* kChangeRentHeaderImageNotification = "ChangeMyRentViewControllerHeaderImage";

class RequirementMyRentViewController : public BaseViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate,
                                        public platform::TextFieldDelegate,
                                        public platform::TextViewDelegate,
                                        public platform::ImagePickerControllerDelegate,
                                        public MVTimePickerViewDelegate {
public:
    // The personal image shown: a URL, or a picture picked on the device.
    using HeadImage = std::variant<std::string, platform::ImageRef>;

    RequirementMyRentViewController() = default;
    ~RequirementMyRentViewController() override;
    std::string className() const override { return "RequirementMyRentViewController"; }

    std::shared_ptr<platform::TableView> mainTableView;
    std::vector<std::vector<std::string>> labelArray;        // row titles by section
    std::vector<std::vector<std::string>> placeholderArray;  // row values / placeholders
    std::vector<std::string> textArray;                      // the phone and WeChat shown
    LabelList selectLabelArray;   // standard tags chosen last (none until the chooser returned)
    LabelList specialLabelArray;  // custom tags chosen last
    platform::Json saveDic = platform::Json::object();
    HeadImage headImage;
    std::shared_ptr<platform::TapGestureRecognizer> tap;
    std::shared_ptr<platform::View> menuView;
    std::shared_ptr<MVTimePickerView> timePickerView;
    std::shared_ptr<platform::AlertController> alertController;
    platform::Point lastPoint;

    void saveButtonAction();
    void doRightBarButtonItemAction();
    void changeHeadImage();
    void showView();
    void dismissPickerView();
    void touchUpAction();
    void doTapAction();
    void openTagChooser();
    void showImageSourceSheet();
    void getMediaFromSource(platform::ImagePickerSourceType source);
    void getImageUrl(const platform::ImageRef& image);

    // The time card's answers.
    void transformConfirmAction(const std::string& text) override;
    void transformCancelAction() override;

    // The table.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    // Typing.
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;
    void textViewDidBeginEditing(platform::TextView& view) override;
    void textViewDidEndEditing(platform::TextView& view) override;

    // The picker's answers.
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;

    // Keeping the edited field above the keyboard.
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

protected:
    void viewDidLoad() override;

private:
    void buildSaveDic();
    void beganEditing();
    void endedEditing();
    void applyTagChoice(const LabelList& standard, const LabelList& custom,
                        const std::weak_ptr<platform::TableViewCell>& row);
    void pushWithBackItem(const platform::ViewControllerRef& screen);
    void toast(const std::string& text);
    void setPersonalImagesFromSession();

    std::string priceText_, askText_;  // the typed texts, shown again when a row is rebuilt
};

}  // namespace muyou
