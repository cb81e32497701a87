#pragma once
// Step 2 of the profile-completion wizard, "我的性别": the man's head over "男", the woman's
// head over "女" and the note "性别选定后不能更改". A tap on a head takes its sex and asks
// "性别选定后无法更改"; "确定" stores the sex under "RegisterSexStr" and pushes step 3 with it,
// "取消" leaves the step as it was (a later tap on the other head takes that one).

#include <memory>
#include <optional>
#include <string>

#include "account/RegisterWizardStep.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/overlays/AlertView.h"

namespace muyou {

class RegisterMySexViewController : public RegisterWizardStep, public platform::AlertViewDelegate {
public:
    RegisterMySexViewController() = default;
    std::string className() const override { return "RegisterMySexViewController"; }

    std::shared_ptr<platform::Button> manHeadButton, womanHeadButton;
    std::shared_ptr<platform::Label> manLabel, womanLabel, alertLabel;
    std::optional<std::string> sexStr;  // "男" or "女"

    void manHeadAction();
    void womanHeadAction();
    // The confirmation: 1 "确定".
    void clickedButtonAtIndex(platform::AlertView& alert, int index) override;

protected:
    void viewDidLoad() override;

private:
    void choose(const std::string& sex);
};

}  // namespace muyou
