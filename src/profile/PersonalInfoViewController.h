#pragma once
// The "我的信息" profile editor, pushed after a sign-up, by the rent-out form and by the user
// page. For now an empty screen with its title; the handler set with setSettingSuccessBlock is
// kept for the save that calls it after a successful save.

#include <functional>
#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class PersonalInfoViewController : public BaseViewController {
public:
    std::string className() const override { return "PersonalInfoViewController"; }

    void setSettingSuccessBlock(std::function<void()> block) { settingSuccessBlock_ = std::move(block); }
    const std::function<void()>& settingSuccessBlock() const { return settingSuccessBlock_; }

protected:
    void viewDidLoad() override;

private:
    std::function<void()> settingSuccessBlock_;
};

}  // namespace muyou
