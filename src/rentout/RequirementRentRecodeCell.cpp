/*
 * Lays out one row of the records list and fills it from a record. The constructor stacks three
 * lines of text, and rowHeight() repeats their sum from the same glyph measurement, so the table
 * can ask for the height without a row. setModel() then turns the record into texts, using tag
 * names read from storage and the run loop's clock for the age.
 */
#include "rentout/RequirementRentRecodeCell.h"

#include "net/ReferenceLists.h"
#include "platform/core/RunLoop.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "rentout/RentRecordTexts.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

// (c, h): the size of "吃" in the 16-point system font.
platform::Size recordGlyphSize() { return platform::textSize("吃", Font::system(16)); }

const Color kRecordGrey = Color::rgb(100, 100, 100);

// Without a colour the label keeps its default one, as the tag text does.
std::shared_ptr<platform::Label> recordLabel(const Rect& frame, std::optional<Color> color = std::nullopt) {
    auto made = View::make<platform::Label>(frame);
    made->setFont(Font::system(16));
    if (color) made->setTextColor(*color);
    return made;
}

// Takes the middle of a text line: for 50 the dot spans 45 to 55. The radius is half the side,
// which makes it a circle.
platform::ViewRef accentDot(double middleY) {
    auto dot = View::make(Rect(10, middleY - 5, 10, 10));
    dot->setBackgroundColor(Color::rgb(126, 206, 244));
    dot->setCornerRadius(5);
    return dot;
}

}  // namespace

RequirementRentRecodeCell::RequirementRentRecodeCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = platform::Screen::main().points.width;
    const auto [c, h] = recordGlyphSize();
    View& content = contentView();

    typeLabel_ = recordLabel(Rect(10, 10, W / 2 - 10, h));
    content.addSubview(typeLabel_);

    timeLabel_ = recordLabel(Rect(W / 2, 10, W / 2 - 10, h), kRecordGrey);
    timeLabel_->setTextAlignment(platform::TextAlignment::Right);
    content.addSubview(timeLabel_);

    // Each line starts 10 points below the one before. With h = 20 the lines start at 10, 40 and
    // 70, the last ends at 90, and 10 more points give the 100 of rowHeight().
    const double priceY = typeLabel_->frame().maxY() + 10;
    content.addSubview(accentDot(priceY + h / 2));
    // The text starts one glyph width plus 10 from the left, clear of the dot, and ends 10 points
    // before the right edge.
    priceLabel_ = recordLabel(Rect(c + 10, priceY, W - 20 - c, h), kRecordGrey);
    content.addSubview(priceLabel_);

    const double windowY = priceLabel_->frame().maxY() + 10;
    content.addSubview(accentDot(windowY + h / 2));
    diaryLabel_ = recordLabel(Rect(c + 10, windowY, W - 20 - c, h), kRecordGrey);
    content.addSubview(diaryLabel_);

    line_ = View::make(Rect(0, 3 * h + 40 - 0.5, W, 0.5));
    line_->setBackgroundColor(colorWithHexString("#d2d2d2").value_or(Color::gray()));
    content.addSubview(line_);
}

RequirementRentRecodeCell::~RequirementRentRecodeCell() = default;

double RequirementRentRecodeCell::rowHeight() { return 3 * recordGlyphSize().height + 40; }

std::string RequirementRentRecodeCell::created_at(double milliseconds) {
    // The age is worked out when the row is filled and stays unchanged until setModel() runs
    // again.
    return rentRecordAgeText(milliseconds, platform::RunLoop::main().clock().now());
}

void RequirementRentRecodeCell::loadRentalrangeData() { ReferenceLists::loadRentalrangeData(); }

void RequirementRentRecodeCell::setModel(std::shared_ptr<RequirementRentRecodeModel> model) {
    model_ = std::move(model);
    // A null record is kept, but the labels stay as they were.
    if (!model_) return;
    const auto names = readRentTagNames();
    // Without names the text is set to empty, which clears what a reused row showed before.
    typeLabel_->setText(names ? rentRecordTagText(model_->rentalrange, model_->skill, *names) : std::string());
    if (!names) loadRentalrangeData();
    timeLabel_->setText(created_at(model_->createTime));
    priceLabel_->setText("均价:" + rentPriceText(model_->price));
    diaryLabel_->setText("档期时间:" + rentWindowText(model_->starttime, model_->endtime));
}

}  // namespace muyou
