#pragma once
// The real-name accreditation form "实名认证", opened by the personal centre while the session's
// accreditation state allows an application. For now an empty screen with its title; it keeps
// the delegate that it tells once the service has accepted an application.

#include <memory>
#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class AccreditationViewControllerDelegate {
public:
    virtual ~AccreditationViewControllerDelegate() = default;
    // The service accepted an application.
    virtual void transformComeBackAction() {}
};

class AccreditationViewController : public BaseViewController {
public:
    std::string className() const override { return "AccreditationViewController"; }

    std::weak_ptr<AccreditationViewControllerDelegate> delegate;

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
