#pragma once
// What the five steps of the profile-completion wizard share: the guide flag that the opener
// sets and each step hands on, the "跳过" bar item, the centred 0.5-second toast, and the way
// the wizard ends.
//
// Ending the wizard ("跳过", or "确定" on the last step): in guide mode (the wizard shown outside
// the tab bar) a new tab bar is presented from the current step, without animation, the steps
// staying beneath it; otherwise "popLoginViewController" is posted, the tab bar that holds the
// step selects its first tab and the step's stack returns to its root, without animation.
// Ending changes neither the session nor the stored values.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Geometry.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class RegisterWizardStep : public BaseViewController {
public:
    static constexpr const char* popLoginNotification = "popLoginViewController";

    bool isGuide = false;

    // Ends the wizard as described above.
    void endWizard();

protected:
    // Puts the plain "跳过" item at the right of the navigation bar.
    void addSkipItem();
    // A 0.5-second toast at the centre of the step's view.
    void toast(const std::string& text);
    // The main screen's size (W and H of the layouts).
    static platform::Size screenSize();
    // Pushes the next step, animated, on this step's stack, with this step's guide flag and what
    // `handOn` sets on it before its view loads.
    template <class Step>
    std::shared_ptr<Step> pushStep(const std::function<void(Step&)>& handOn = {}) {
        auto step = std::make_shared<Step>();
        step->isGuide = isGuide;
        if (handOn) handOn(*step);
        if (auto* navigation = navigationController()) navigation->pushViewController(step, true);
        return step;
    }
};

}  // namespace muyou
