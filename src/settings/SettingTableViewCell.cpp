/*
 * Builds a settings row once, in its constructor, from fixed frames and the screen width taken at
 * that moment. The frames depend on one another, so the order counts: the name is placed from the
 * icon, the social icons take their size and height from the name, and each further one is placed
 * from its neighbour.
 */
#include "settings/SettingTableViewCell.h"

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

SettingTableViewCell::SettingTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setAccessoryType(platform::TableViewCellAccessory::DisclosureIndicator);
    const double screenWidth = platform::Screen::main().bounds().size.width;
    auto& content = contentView();

    iconImage = std::make_shared<platform::ImageView>(platform::Rect{10, 17, 16, 16});
    content.addSubview(iconImage);

    // Wide enough for the longest name the settings use.
    const auto nameFont = platform::Font::system(15);
    const auto longest = platform::textSize("绑定第三方账号", nameFont);
    // The name starts 10 points after the icon, at 10 + 16 + 10 = 36.
    labelName = std::make_shared<platform::Label>(
        platform::Rect{iconImage->frame().maxX() + 10, 17, longest.width + 50, longest.height});
    labelName->setFont(nameFont);
    labelName->setTextColor(colorWithHexString("#111111").value_or(platform::Color::black()));
    content.addSubview(labelName);

    // The value ends 40 points before the screen's right edge: on a width of 320 it runs from 160
    // to 280.
    labelValue = std::make_shared<platform::Label>(
        platform::Rect{screenWidth / 2, 16, screenWidth / 2 - 40, longest.height});
    labelValue->setFont(platform::Font::system(14));
    labelValue->setTextColor(platform::Color::rgb(150, 150, 150));
    labelValue->setTextAlignment(platform::TextAlignment::Right);
    content.addSubview(labelValue);

    bottomLine = std::make_shared<platform::View>(platform::Rect{0, 49.5, screenWidth, 0.5});
    bottomLine->setBackgroundColor(colorWithHexString("#dcdcdc"));
    content.addSubview(bottomLine);

    const double side = labelName->frame().size.height + 5;
    // Half the side above the name's middle: a name 18 high gives a side of 23, a middle of 26 and
    // a top of 14.5.
    const double top = labelName->frame().midY() - side / 2;
    auto icon = [&](const char* name, double right) {
        auto view = std::make_shared<platform::ImageView>(platform::Image::named(name));
        view->setFrame({right - side, top, side, side});
        view->setHidden(true);
        content.addSubview(view);
        return view;
    };
    // Placed from right to left with 10 points between them. On a width of 320 with a side of 23,
    // they start at 257, 224 and 191.
    qqimg = icon("qqhui", screenWidth - 40);
    weiboimg = icon("xinlangweibohui", qqimg->frame().origin.x - 10);
    wechatimg = icon("weixinhui", weiboimg->frame().origin.x - 10);
}

}  // namespace muyou
