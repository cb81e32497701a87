/*
 * Builds the two rows the detail screen adds to the shared form rows: a wrapped long text and a
 * picture beside its caption. Each constructor makes the fixed layout from the main screen's
 * width, and setString() or setUrl() supplies the content afterwards. heightForString() serves
 * both the label's frame and heightForCell(), so the label and the row the table reserves for it
 * grow together.
 */
#include "rentout/RequirementRentDetailCells.h"

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

double detailScreenWidth() { return platform::Screen::main().points.width; }

}  // namespace

RequirementRentDetailCell::RequirementRentDetailCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = detailScreenWidth();
    const auto title = platform::textSize("订单截止", Font::system(16));
    View& content = contentView();

    // The title is centred on y 24, the middle of the 48-point strip above the text. Its frame is
    // measured from a four-character sample, so a title set later gets that room and no more.
    label = View::make<platform::Label>(Rect(10, 24 - title.height / 2, title.width, title.height));
    label->setFont(Font::system(16));
    content.addSubview(label);

    line = View::make(Rect(10, 47.5, W - 20, 0.5));
    line->setBackgroundColor(colorWithHexString("#d2d2d2").value_or(Color::gray()));
    content.addSubview(line);

    // The height stays 0 until setString() measures a text.
    textView = View::make<platform::Label>(Rect(10, 58, W - 20, 0));
    textView->setFont(Font::system(16));
    textView->setTextColor(Color::rgb(100, 100, 100));
    // Zero lifts the line limit; with a fixed count a long value would be cut while its frame kept
    // growing.
    textView->setNumberOfLines(0);
    textView->setLineBreakMode(platform::LineBreakMode::CharWrap);
    content.addSubview(textView);
}

RequirementRentDetailCell::~RequirementRentDetailCell() = default;

void RequirementRentDetailCell::setString(std::string string) {
    string_ = std::move(string);
    textView->setText(string_);
    // The frame is set again on each call because rows are reused: a short text after a long one
    // has to shrink the label too.
    textView->setFrame(Rect(10, 58, detailScreenWidth() - 20, heightForString(string_)));
}

double RequirementRentDetailCell::heightForString(const std::string& string) {
    return platform::boundingRect(string, {detailScreenWidth() - 20, 0}, Font::system(16)).height();
}

// The 58 is the y where the text starts and the 10 is the space below it, so a text 40 points high
// gives a row of 108.
double RequirementRentDetailCell::heightForCell(const std::string& string) { return heightForString(string) + 58 + 10; }

RequirementRentRecodeHeadImgCell::RequirementRentRecodeHeadImgCell(platform::TableViewCellStyle style,
                                                                   std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = detailScreenWidth();
    const double side = W * 140 / 414;
    View& content = contentView();

    // For W = 414 the side is 140 and x is 414 - 30 - 140 = 244, so the picture ends at 384. The
    // label below is centred on 70 + 15 = 85, the middle of the same square.
    headImg = View::make<platform::ImageView>(Rect(W - 30 - side, 15, side, side));
    // Filling keeps the proportions and lets a picture that is not square spill over the edges,
    // which is why clipping is needed as well.
    headImg->setContentMode(platform::ContentMode::ScaleAspectFill);
    headImg->setClipsToBounds(true);
    headImg->setCornerRadius(5);
    content.addSubview(headImg);

    const auto size = platform::textSize("首页形象图", Font::system(18));
    label = View::make<platform::Label>(Rect(15, W * 70 / 414 + 15 - size.height / 2, size.width, size.height));
    label->setFont(Font::system(18));
    label->setTextColor(colorWithHexString("646464").value_or(Color::gray()));
    label->setText("首页形象图");
    content.addSubview(label);
}

RequirementRentRecodeHeadImgCell::~RequirementRentRecodeHeadImgCell() = default;

void RequirementRentRecodeHeadImgCell::setUrl(std::string url) {
    url_ = std::move(url);
    // Reads the member because the parameter has been moved from by now.
    platform::setImageWithURL(*headImg, *url_, platform::Image::named("约单头像加载"));
}

}  // namespace muyou
