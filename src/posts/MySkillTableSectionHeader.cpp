/*
 * Lays the bar out once, in the constructor, from the frame's height and the main screen's width;
 * the frame's own width is not read. A touch ends in tapped(), which flips the state through
 * setSubItemIsSeparator and then reports it to the delegate. A state set directly by code moves
 * the arrow but sends no report.
 */
#include "posts/MySkillTableSectionHeader.h"

#include <cmath>

#include "platform/views/core/Screen.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

MySkillTableSectionHeader::MySkillTableSectionHeader(const Rect& frame) : Button(frame, platform::ButtonType::Custom) {
    const double W = platform::Screen::main().bounds().width();
    const double h = frame.height();
    setBackgroundColor(Color::whiteColor());
    // Centres the 28-point icon vertically and reuses the same margin on both sides of it. For a
    // height of 50, m is floor(22 / 2) = 11 and the texts start at x = 2 * 11 + 28 = 50.
    const double m = std::floor((h - 28) / 2);
    iconImageView = View::make<platform::ImageView>(Rect(m, m, 28, 28));
    addSubview(iconImageView);

    const double x = 2 * m + 28;
    skillTitleLabel = View::make<platform::Label>(Rect(x, 13, W - x - 20, 14));
    skillTitleLabel->setFont(platform::Font::system(14));
    skillTitleLabel->setTextColor(Color::rgb(17, 17, 17));
    addSubview(skillTitleLabel);
    // Placed from the title, not from the height: 13 + 14 + 10 puts it at y = 37, ending at 49. In
    // a frame lower than 50 the bottom line would cross it.
    subItemLabel = View::make<platform::Label>(Rect(x, skillTitleLabel->frame().maxY() + 10, W - x - 40, 12));
    subItemLabel->setFont(platform::Font::system(12));
    subItemLabel->setTextColor(Color::rgb(100, 100, 100));
    addSubview(subItemLabel);

    operatorImageView = View::make<platform::ImageView>(Rect(W - 30, std::floor((h - 18) / 2), 18, 18));
    operatorImageView->setImage(platform::Image::named("右箭头"));
    operatorImageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    addSubview(operatorImageView);

    auto line = View::make(Rect(0, h - 1, W, 1));
    line->setBackgroundColor(Color::rgb(220, 220, 220));
    addSubview(line);

    addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { tapped(); }, this);
}

void MySkillTableSectionHeader::setSkillIconImage(platform::ImageRef image) { iconImageView->setImage(std::move(image)); }
void MySkillTableSectionHeader::setSkillTitleLabelText(const std::string& text) { skillTitleLabel->setText(text); }
void MySkillTableSectionHeader::setSkillSubItemLabelText(const std::string& text) { subItemLabel->setText(text); }

void MySkillTableSectionHeader::setSubItemIsSeparator(bool open) {
    isSeparator_ = open;
    operatorImageView->setImage(platform::Image::named(open ? "向下箭头" : "右箭头"));
}

void MySkillTableSectionHeader::tapped() {
    // The flip comes before the report, so the header's isSeparator() and arrow already match the
    // argument doClick receives.
    setSubItemIsSeparator(!isSeparator_);
    // The locked pointer keeps the delegate alive during the call. If the delegate is gone, the
    // header still opens or closes.
    if (auto d = delegate()) d->doClick(*this, isSeparator_);
}

}  // namespace muyou
