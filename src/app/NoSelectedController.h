#pragma once
// An empty navigation stack class: the declared type of the tab bar's centre-menu stack, which
// nothing assigns. Its loading is the platform's own.

#include <string>

#include "platform/views/screens/NavigationController.h"

namespace muyou {

class NoSelectedController : public platform::NavigationController {
public:
    using platform::NavigationController::NavigationController;
    std::string className() const override { return "NoSelectedController"; }
};

}  // namespace muyou
