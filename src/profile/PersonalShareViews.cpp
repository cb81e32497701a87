#include "profile/PersonalShareViews.h"

#include "platform/views/core/Screen.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

const Color kShareAccent = Color::rgb(126, 206, 244);
const Color kShareMark{1.0, 0.5, 0.0, 1.0};  // orange
constexpr double kShareBlock = 258;
constexpr double kShareFontSize = 14;

double shareLineHeight(double pointSize) { return platform::textSize("", Font::system(pointSize)).height; }

}  // namespace

PersonalShareHeadView::PersonalShareHeadView(const Rect& frame) : View(frame) {
    const double width = frame.width();
    const double nameHeight = shareLineHeight(10);
    const double numberHeight = shareLineHeight(8);
    const double side = (kShareBlock - nameHeight - numberHeight) / 3;
    setBackgroundColor(kShareAccent);

    headImageView = View::make<platform::ImageView>(Rect(width / 2 - side / 2, kHeadTop, side, side));
    headImageView->setCornerRadius(side / 2);
    headImageView->setClipsToBounds(true);
    addSubview(headImageView);

    nameLabel = View::make<platform::Label>(Rect(0, headImageView->frame().maxY() + kGap, width, nameHeight));
    nameLabel->setFont(Font::system(10));
    numberLabel = View::make<platform::Label>(Rect(0, nameLabel->frame().maxY() + kGap, width, numberHeight));
    numberLabel->setFont(Font::system(8));
    for (const auto& text : {nameLabel, numberLabel}) {
        text->setTextAlignment(platform::TextAlignment::Center);
        text->setBackgroundColor(kShareAccent);
        addSubview(text);
    }
}

PersonalShareCell::PersonalShareCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = platform::Screen::main().bounds().width();
    setAccessoryType(platform::TableViewCellAccessory::DisclosureIndicator);

    square = View::make(Rect(10, 20, 20, 20));
    square->setBackgroundColor(kShareMark);
    contentView().addSubview(square);

    typeNameLabel = View::make<platform::Label>(Rect(40, 20, 60, 20));
    typeNameLabel->setFont(Font::system(kShareFontSize));
    contentView().addSubview(typeNameLabel);

    label = View::make<platform::Label>(Rect(width - 110, 20, 80, 20));
    label->setFont(Font::system(kShareFontSize));
    label->setTextAlignment(platform::TextAlignment::Right);
    contentView().addSubview(label);
}

}  // namespace muyou
