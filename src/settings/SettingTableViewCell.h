#pragma once
// A settings row cell of the unlinked template set, 50 points high by its bottom line: a 16-point
// icon at (10, 17), the name in the 15-pt font ("#111111") beside it, a grey right-aligned value
// from the middle of the screen, a disclosure arrow, and three grey social icons ("qqhui",
// "xinlangweibohui", "weixinhui"; hidden until the owner shows them) right-aligned before the
// arrow, each as high as the name plus 5 and centred on it. The owner fills the labels.

#include <memory>
#include <string>

#include "platform/views/lists/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
class View;
}  // namespace platform

namespace muyou {

class SettingTableViewCell : public platform::TableViewCell {
public:
    explicit SettingTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                  std::string reuseIdentifier = {});
    std::string className() const override { return "SettingTableViewCell"; }

    std::shared_ptr<platform::ImageView> iconImage;
    std::shared_ptr<platform::Label> labelName;
    std::shared_ptr<platform::Label> labelValue;
    std::shared_ptr<platform::View> bottomLine;
    std::shared_ptr<platform::ImageView> qqimg;
    std::shared_ptr<platform::ImageView> wechatimg;
    std::shared_ptr<platform::ImageView> weiboimg;
};

}  // namespace muyou
