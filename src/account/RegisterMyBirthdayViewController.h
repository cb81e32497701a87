#pragma once
// Step 3 of the profile-completion wizard, "我的生日": the round head of the chosen sex, the
// button "选择生日" and the next bar. The button puts a black cover over the window, fades it
// to 0.7 in 0.5 seconds and then shows the date-of-birth card (PersonInfoDatePickerView: 1949
// to this year) above it; a tap on the cover or the card's "取消" takes both away, the card's
// "确定" also shows the date on the button and keeps it. "下一步" needs a date ("请选择生日"),
// stores it under "RegisterBirthdayStr" and pushes step 4 with the figure of the sex.

#include <memory>
#include <optional>
#include <string>

#include "account/NextButtonView.h"
#include "account/RegisterWizardStep.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "ui/pickers/PersonInfoDatePickerView.h"

namespace muyou {

class RegisterMyBirthdayViewController : public RegisterWizardStep, public PersonInfoDatePickerViewDelegate {
public:
    RegisterMyBirthdayViewController() = default;
    ~RegisterMyBirthdayViewController() override;
    std::string className() const override { return "RegisterMyBirthdayViewController"; }

    std::string sexStr;  // set by step 2
    std::shared_ptr<platform::ImageView> headImg;
    std::shared_ptr<platform::Button> birthDayBth;
    std::shared_ptr<NextButtonView> nextBtnView;
    std::shared_ptr<platform::View> menuView;  // the dimming cover
    std::shared_ptr<PersonInfoDatePickerView> datePickerView;
    std::optional<std::string> birthdayStr;  // "yyyy-MM-dd" once confirmed

    void birthdayAction();
    void nextAction();
    // Takes the cover and the card off the window.
    void closePicker();

    void transformDatePickerCancelAction() override;
    void transformDatePickerConfirmAction(const std::string& date) override;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
