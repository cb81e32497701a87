#pragma once
// "预览信息": how the user's own page looks to others. For now the screen with its title,
// holding the values the profile editor hands over (none where the editor has none).

#include <optional>
#include <string>

#include "ui/base/BaseViewController.h"

namespace muyou {

class PreViewViewController : public BaseViewController {
public:
    std::string className() const override { return "PreViewViewController"; }

    std::optional<std::string> name, age, area, height, industry, constellation, wechartAccount, signature;
    std::optional<int> sex;  // 1 female, 2 male

protected:
    void viewDidLoad() override;
};

}  // namespace muyou
