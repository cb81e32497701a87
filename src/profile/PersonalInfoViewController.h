#pragma once
// "我的信息", the profile editor: nickname, WeChat, age and horoscope from a birth date, sex (once),
// height, industry, city, signature and the personal image of the home list. It edits a working
// copy (`saveDic`) of the session's profile, checks it on "保存" (profile/ProfileRules.h), posts
// it to "user/updateUserInfoNoPhoto", writes the accepted values into the session, pops itself
// and then runs `settingSuccessBlock` once. Leaving by the back button writes nothing.
//
// The sex, birthday and industry cards show through one card presenter each (over a dimming
// layer on the key window); only the sex layer and the layer behind an empty industry card close
// on a tap. The cards are made once per editor and keep their positions.
//
// The industry and city rows show names from "vocation.plist" and "city.plist"; a missing file is
// fetched again ("cacheData/getIndustryList", "city/findcitylist") and written in the start-up's
// formats, and the row fills when the list arrives. A name the file lacks leaves the row empty
// while the id stays in the working copy.
//
// The personal-image row uploads a picked picture to "user/updatePersonalimage"; on success the
// session's personal and head image URLs take the reply's URL and
// "ChangeMyRentViewControllerHeaderImage" is posted, and the row shows the picture that was sent.
// Until then the row shows the session's personal image, loaded by its URL.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/SelectCityViewController.h"
#include "platform/core/Json.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/media/picker/ImagePickerController.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/TableView.h"
#include "profile/PersonalDatePickerView.h"
#include "profile/PersonalVocationSelectView.h"
#include "ui/base/BaseViewController.h"
#include "ui/pickers/YCJPickerView.h"

namespace platform {
class AlertController;
}  // namespace platform

namespace muyou {

class CardPresenter;

class PersonalInfoViewController : public BaseViewController,
                                   public platform::TableViewDataSource,
                                   public platform::TableViewDelegate,
                                   public platform::TextFieldDelegate,
                                   public platform::ImagePickerControllerDelegate,
                                   public CitySelectDelegate,
                                   public PersonalVocationSelectViewDelegate,
                                   public YCJPickerViewDelegate,
                                   public PersonalDatePickerViewDelegate {
public:
    PersonalInfoViewController() = default;
    ~PersonalInfoViewController() override;
    std::string className() const override { return "PersonalInfoViewController"; }

    void setSettingSuccessBlock(std::function<void()> block) { settingSuccessBlock_ = std::move(block); }
    const std::function<void()>& settingSuccessBlock() const { return settingSuccessBlock_; }

    // The working copy, keyed by the request's field names.
    platform::Json saveDic = platform::Json::object();
    std::vector<std::vector<std::string>> labelArray;  // row titles by section
    std::vector<std::vector<std::string>> textArray;   // row values by section
    std::string horoscopeStr, vocationStr, cityStr;

    platform::TableView& mainTableView() const { return *mainTableView_; }
    // Made at their first showing; none before.
    const std::shared_ptr<YCJPickerView>& sexView() const { return sexView_; }
    const std::shared_ptr<PersonalDatePickerView>& datePickerView() const { return datePickerView_; }
    const std::shared_ptr<PersonalVocationSelectView>& vocationView() const { return vocationView_; }
    const std::shared_ptr<CardPresenter>& sexMenu() const { return sexMenu_; }
    const std::shared_ptr<CardPresenter>& datePickerMenu() const { return datePickerMenu_; }
    const std::shared_ptr<CardPresenter>& vocationMenu() const { return vocationMenu_; }

    void saveButtonAction();
    void clickRightBarButtonAction();
    void showSexView();
    void showAgeView();
    void showVocationView();
    void loadVocationData();
    void loadCityData();

    // The cards' answers.
    void transformAction(const std::string& text) override;
    void transformDatePickerCancelAction() override;
    void transformDatePickerConfirmAction(const std::string& date) override;
    void transformPersonalVocationSelectViewCancelAction() override;
    void transformPersonalVocationSelectViewConfirmAction(const PersonalVocationModel& model) override;
    void CitySelect(const CityInfo& city) override;

    // The table.
    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    double heightForHeader(platform::TableView& tableView, int section) override;
    platform::ViewRef viewForHeader(platform::TableView& tableView, int section) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

    void textFieldDidEndEditing(platform::TextField& field) override;

    // The photo source and the picker's answers.
    void showImageSourceSheet();
    void getMediaFromSource(platform::ImagePickerSourceType source);
    void didFinishPickingMedia(platform::ImagePickerController& picker, const platform::PickedMedia& media) override;
    void didCancel(platform::ImagePickerController& picker) override;
    void uploadImage(const platform::ImageRef& image);

protected:
    void viewDidLoad() override;

private:
    void loadData();
    void creatTableView();
    void setRowText(int section, int row, std::string text);
    void reloadRow(int section, int row);
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void toast(const std::string& text, double seconds);
    std::shared_ptr<PersonalInfoViewController> self();

    std::function<void()> settingSuccessBlock_;
    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<platform::TextField> wechartTextField_, nicknameTextField_, heightTextField_, introductionTextField_;
    std::shared_ptr<YCJPickerView> sexView_;
    std::shared_ptr<PersonalDatePickerView> datePickerView_;
    std::shared_ptr<PersonalVocationSelectView> vocationView_;
    std::shared_ptr<CardPresenter> sexMenu_, datePickerMenu_, vocationMenu_;
    std::shared_ptr<platform::AlertController> alertController_;
    std::shared_ptr<platform::TapGestureRecognizer> endEditingTap_;
    platform::Point lastPoint_;
    platform::ImageRef uploadedImage_;  // the personal image this editor sent and the server took
};

}  // namespace muyou
