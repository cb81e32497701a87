#pragma once
// The older "我的信息" editor: the same profile as PersonalInfoViewController (WeChat, nickname,
// personal image, age and horoscope from a birth date, sex once, height, industry, city,
// signature) on a white form whose values live in a MyInfoForm1 (its checks, request and
// write-back are there). No control of the app opens it: an opener makes it, sets
// `settingSuccessBlock` and pushes it.
//
// "保存" runs the form's checks (a toast at the centre for each refusal), then shows the waiting
// indicator and the "加载中" HUD and posts "user/updateUserInfoNoPhoto". A refusal or failure
// shows "保存失败" for a second and nothing else; success shows "保存成功", writes the session
// (and "myGender" in the defaults), pops the screen and runs the block once.
//
// Its cards: the birth-date card (a date wheel that offers no day after now, "取消" and "保存")
// joins the key window at once over the fading layer and is built anew at each opening; the sex
// card (the kit's choice list of "男" and "女") shares that layer and comes when the fade ends;
// a tap on the layer fades it out and closes either card, and drops the sex card. The industry
// card (PersonalVocationSelectView) is made once and kept, on a layer of its own that takes no
// tap unless the card has no list to offer.
//
// The image row ("个人形象图") asks for a source in an alert, then uploads the picked picture as
// the file part "photo" through the request service under the waiting indicator: success sets
// the session's personal image and the row shows the picture sent (until then the session's,
// by its URL); the status text shows either way.
//
// From the first editing of the signature on, the keyboard lifts the whole table by its height
// and its hiding sets the table to the full screen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/SelectCityViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/overlays/AlertView.h"
#include "profile/MyInfoForm1.h"
#include "profile/PersonalVocationSelectView.h"
#include "ui/base/BaseViewController.h"
#include "ui/pickers/YCJPickerView.h"

namespace platform {
class Button;
class DatePicker;
}  // namespace platform

namespace muyou {

class TemporaryImageFile;

class CardPresenter;
class MyInfoTextFieldCell;
class MyInfoViewCell;

class MyInfoViewController1Delegate {
public:
    virtual ~MyInfoViewController1Delegate() = default;
    virtual void settingSuccess() = 0;
};

class MyInfoViewController1 : public BaseViewController,
                              public platform::TableViewDataSource,
                              public platform::TableViewDelegate,
                              public platform::TextFieldDelegate,
                              public platform::AlertViewDelegate,
                              public platform::ImagePickerControllerDelegate,
                              public CitySelectDelegate,
                              public PersonalVocationSelectViewDelegate,
                              public YCJPickerViewDelegate {
public:
    MyInfoViewController1() = default;
    ~MyInfoViewController1() override;
    std::string className() const override { return "MyInfoViewController1"; }

    // Set by an opener.
    std::function<void()> settingSuccessBlock;  // run once after a successful save
    bool isRegister = false;                    // kept; the screen does not read it
    std::weak_ptr<MyInfoViewController1Delegate> delegate;  // kept; the screen never calls it
    std::weak_ptr<platform::NavigationController> naVC;     // kept; never read

    // The rows' titles and the values they show.
    std::vector<std::vector<std::string>> labelArray;
    MyInfoForm1 form;

    platform::TableView& mainTableView() const { return *mainTableView_; }
    // The birth-date card while it shows (none otherwise), its wheel and buttons.
    const platform::ViewRef& birthDateCard() const { return beijingView_; }
    platform::DatePicker* datePicker() const { return datePicker_.get(); }
    const std::string& timeString() const { return timeString_; }
    // The sex card until the layer drops it, the industry card once made; the two layers.
    const std::shared_ptr<YCJPickerView>& ycChooseView() const { return ycChooseView_; }
    const std::shared_ptr<PersonalVocationSelectView>& vocationView() const { return vocationView_; }
    const std::shared_ptr<CardPresenter>& menuView() const { return menuView_; }
    const std::shared_ptr<CardPresenter>& vocationMenuView() const { return vocationMenuView_; }
    const std::string& imageString() const { return imageString_; }

    void saveChanges();
    void reviewBarButton();
    void getMediaFromSource(platform::ImagePickerSourceType source);
    // Sends the picked image's copy (of `image`); the copy is deleted once the upload has ended,
    // and the image row shows `image` once the server has taken it.
    void uploadImage(std::shared_ptr<TemporaryImageFile> copy, platform::ImageRef image);
    void loadVocationData();
    void loadCityData();

    // The cards' answers.
    void transformAction(const std::string& text) override;
    void transformPersonalVocationSelectViewCancelAction() override;
    void transformPersonalVocationSelectViewConfirmAction(const PersonalVocationModel& model) override;
    void CitySelect(const CityInfo& city) override;
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

    // The table.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    double heightForFooter(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForFooter(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;

    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;

protected:
    void viewDidLoad() override;

private:
    void loadData();
    void creatMainTableView();
    void reloadRow(int section, int row);
    // The form's text behind a field, told by its placeholder; none for another field.
    std::string* formTextOf(const platform::TextField& field);
    void fieldChanged(platform::TextField& field);
    void makeMenuView();  // the layer of the birth-date and sex cards
    void showBirthDateCard();
    void closeBirthDateCard();
    void keep();
    void showSexCard();
    void showVocationView();
    void changeframe(const platform::Notification& notification);
    void changeframeHide(const platform::Notification& notification);
    void toast(const std::string& text, double seconds);
    std::shared_ptr<MyInfoViewController1> self();

    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<MyInfoViewCell> nameCell_, heightCell_, thirdCell_;
    std::shared_ptr<platform::TextField> textField_;  // the signature field as last built
    std::string timeString_;
    platform::ViewRef beijingView_;
    std::shared_ptr<platform::DatePicker> datePicker_;
    std::shared_ptr<platform::Button> cancel_, keep_;
    std::shared_ptr<YCJPickerView> ycChooseView_;
    std::shared_ptr<PersonalVocationSelectView> vocationView_;
    std::shared_ptr<CardPresenter> menuView_, vocationMenuView_;
    std::shared_ptr<platform::AlertView> sourceAlert_;
    std::string photograph_, album_;
    std::string imageString_;
    platform::ImageRef uploadedImage_;  // the personal image this editor sent and the server took
    bool observesKeyboard_ = false;
    bool lifted_ = false;  // the table is up for the keyboard, until its hiding
};

}  // namespace muyou
