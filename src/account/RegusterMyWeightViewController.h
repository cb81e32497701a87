#pragma once
// Step 5, the last of the profile-completion wizard, "我的体重": the figure of the chosen sex
// with the weight in kilograms beside it, over a horizontal ruler read at a long pointer. The
// ruler starts 12.5 points in, and each scroll shows profile_wizard::weightAtOffset. The weight
// is shown only. "确定" ends the wizard (RegisterWizardStep) and then fills the session from the
// values the steps stored. No "跳过" here.

#include <memory>
#include <string>

#include "account/NextButtonView.h"
#include "account/RegisterWizardStep.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/ScrollView.h"

namespace muyou {

class RegusterMyWeightViewController : public RegisterWizardStep, public platform::ScrollViewDelegate {
public:
    RegusterMyWeightViewController() = default;
    std::string className() const override { return "RegusterMyWeightViewController"; }

    std::string imgName;  // the figure, set by step 4
    std::shared_ptr<platform::Label> weightLabel, unitLabel;
    std::shared_ptr<platform::ImageView> myImageView, pointLabel;  // figure and pointer
    std::shared_ptr<platform::ScrollView> mainScrollView;          // the ruler
    std::shared_ptr<NextButtonView> nextBtnView;

    void confirmAction();
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
