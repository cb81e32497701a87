#include "account/LoginViewController.h"

namespace muyou {

LoginViewController::~LoginViewController() = default;

void LoginViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
}

platform::TextField& LoginViewController::phoneField() const { return *userNameSection->contentTextField; }
platform::TextField& LoginViewController::passwordField() const { return *passwordSection->contentTextField; }

void LoginViewController::loginAction() {}
void LoginViewController::forgetPasswordAction() {}
void LoginViewController::registerAction() {}
void LoginViewController::initButtonAndSetting() {}
void LoginViewController::initInputField() {}

}  // namespace muyou
