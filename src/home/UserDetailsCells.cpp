/*
 * Builds the subviews of two kinds of table row in their constructors, with small helpers for the
 * labels and hairlines. Positions are worked out once from the screen width and not laid out again
 * here; the host then only sets texts on the public labels.
 */
#include "home/UserDetailsCells.h"

#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

double detailsScreenWidth() { return platform::Screen::main().points.width; }
Color detailsHairline() { return colorWithHexString("#d2d2d2").value_or(Color::gray()); }

std::shared_ptr<platform::Label> detailsLabel(const Rect& frame, double fontSize) {
    auto made = View::make<platform::Label>(frame);
    made->setFont(Font::system(fontSize));
    return made;
}

platform::ViewRef detailsLine(const Rect& frame) {
    auto line = View::make(frame);
    line->setBackgroundColor(detailsHairline());
    return line;
}

}  // namespace

// The labels are centred on y = 24 whatever the font's height. With W = 375 and x = 20, both run
// from y = 14 to 34, the value spans 215 to 365, and the separator fills 47.5 to 48, the last half
// point of the host's 48-point row.
PersonalInformationTableViewCell::PersonalInformationTableViewCell(platform::TableViewCellStyle style,
                                                                   std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = detailsScreenWidth();
    const double x = platform::textSize("手机 ", Font::system(16)).height;
    titleLabel = detailsLabel(Rect(10, 24 - x / 2, 100, x), 16);
    contentView().addSubview(titleLabel);
    contentLabel = detailsLabel(Rect(W - 160, 24 - x / 2, 150, x), 16);
    contentLabel->setTextAlignment(platform::TextAlignment::Right);
    contentView().addSubview(contentLabel);
    line = detailsLine(Rect(10, 47.5, W - 20, 0.5));
    contentView().addSubview(line);
}

// The content view alone keeps the two hairlines, since nothing changes them later. The title is
// fixed here, so the host sets just contentLabel.
AutographTableViewCell::AutographTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = detailsScreenWidth();
    contentView().addSubview(detailsLine(Rect(0, 0, W, 0.5)));
    titleLabel = detailsLabel(Rect(15, 25, 100, 30), 18);
    titleLabel->setText("签名");
    contentView().addSubview(titleLabel);
    contentView().addSubview(detailsLine(Rect(15, 65, W - 10, 0.5)));
    contentLabel = detailsLabel(Rect(15, 75.5, 200, 30), 16);
    contentLabel->setTextColor(colorWithHexString("#646464").value_or(Color::gray()));
    contentLabel->setText("嘿嘿嘿,想约就约,不要害羞");
    contentView().addSubview(contentLabel);
}

}  // namespace muyou
