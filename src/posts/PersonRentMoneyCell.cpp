/*
 * Builds the row in the constructor, left to right: each view starts where the previous one ends,
 * and the field absorbs the width the two measured texts leave on the main screen.
 */
#include "posts/PersonRentMoneyCell.h"

#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Font;
using platform::Rect;

PersonRentMoneyCell::PersonRentMoneyCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    const Font font = Font::system(14);
    const double W = platform::Screen::main().bounds().size.width;
    // Measured with the same font the labels are given below; a font changed in one place only
    // would make the frames misfit their texts.
    const auto titleSize = platform::textSize("订价:", font);
    const auto unitSize = platform::textSize("元/小时", font);
    constexpr double y = 16;

    label = std::make_shared<platform::Label>(Rect(10, y, titleSize.width, titleSize.height));
    label->setFont(font);
    label->setText("订价:");
    label->setTextAlignment(platform::TextAlignment::Center);
    contentView().addSubview(label);

    // The 30 points taken off are three gaps of 10: left edge, after the title, right edge. With W
    // = 320, a title 35 wide and a unit 45 wide, the field starts at 55, is 210 wide, and the unit
    // runs from 265 to 310.
    textField = std::make_shared<platform::TextField>(
        Rect(label->frame().maxX() + 10, y, W - 30 - unitSize.width - titleSize.width, unitSize.height));
    textField->setFont(font);
    textField->setTextAlignment(platform::TextAlignment::Left);
    textField->setPlaceholder("请输入出租价格(如60元/小时)");
    textField->setClearButtonMode(platform::TextFieldViewMode::Always);
    contentView().addSubview(textField);

    unitLabel = std::make_shared<platform::Label>(Rect(textField->frame().maxX(), y, unitSize.width, unitSize.height));
    unitLabel->setFont(font);
    unitLabel->setText("元/小时");
    contentView().addSubview(unitLabel);
}

}  // namespace muyou
