#pragma once
// An alert or action sheet presented like a screen (over the one below, which stays shown): a
// title, a message and actions. A tap on an action dismisses the controller and runs the
// action's handler once it is gone (ViewController::transitionDuration on the clock).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/overlays/AlertPanel.h"
#include "platform/views/screens/ViewController.h"

namespace platform {

enum class AlertControllerStyle { Alert, ActionSheet };
enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void(const AlertAction&)> handler;
};

class AlertController : public ViewController {
public:
    AlertController(std::string title, std::string message, AlertControllerStyle style);
    std::string className() const override { return "AlertController"; }

    const std::string& message() const { return message_; }
    AlertControllerStyle preferredStyle() const { return style_; }

    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return actions_; }

    // The alert's view.
    AlertPanel& panel() { return static_cast<AlertPanel&>(*view()); }

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;

private:
    void addButton(const AlertAction& action);
    void tapped(std::size_t index);

    std::string message_;
    AlertControllerStyle style_;
    std::vector<AlertAction> actions_;
};

}  // namespace platform
