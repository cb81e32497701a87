#pragma once
// Step 4 of the profile-completion wizard, "我的身高": the height in centimetres over the
// figure of the chosen sex, with a vertical ruler beside it read at a short pointer. The ruler
// starts at its top (225); each scroll shows profile_wizard::heightAtOffset. "下一步" stores the
// shown height under "RegisterMyHeightStr" and pushes step 5 with the figure.

#include <memory>
#include <string>

#include "account/NextButtonView.h"
#include "account/RegisterWizardStep.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/ScrollView.h"

namespace muyou {

class RegisterMyHeightViewController : public RegisterWizardStep, public platform::ScrollViewDelegate {
public:
    RegisterMyHeightViewController() = default;
    std::string className() const override { return "RegisterMyHeightViewController"; }

    std::string imgName;  // the figure, set by step 3
    std::shared_ptr<platform::Label> heightLabel, unitLabel;
    std::shared_ptr<platform::ImageView> myImageView, pointLabel;  // figure and pointer
    std::shared_ptr<platform::ScrollView> mainScrollView;          // the ruler
    std::shared_ptr<NextButtonView> nextBtnView;

    void nextAction();
    void scrollViewDidScroll(platform::ScrollView& scrollView) override;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
