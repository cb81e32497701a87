#pragma once
// An earlier change-password form, reached by no screen: three form rows (old password, new
// password, its repetition; all secure) and the "保存" button. "保存" checks that each is given
// and that the two new ones agree (checkEarlierPasswordChange), toasting for 0.5 seconds and
// putting the focus on the faulty field; the length is left to the server. It sends the change
// behind the screen's waiting indicator and on success keeps the new password in CommonUtil's
// store (the keychain), shows the server's message and pops; a failure keeps the fields.

#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "ui/base/BaseViewController.h"
#include "ui/forms/SectionView.h"

namespace muyou {

class ChagePasswordViewController : public BaseViewController {
public:
    ChagePasswordViewController() = default;
    std::string className() const override { return "ChagePasswordViewController"; }

    std::shared_ptr<SectionView> oldPasswordSection, passwordSection1, passwordSection2;
    std::shared_ptr<platform::Button> saveButton;

    void savePassword();

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
