/*
 * Lays out the four kinds of row used by the rent-out form. The constructors fix the frames from
 * the main screen's width and the measured size of sample strings, and the controller fills in the
 * content each time a cell is dequeued. The two 48-point rows share one set of helpers, so their
 * titles, values and separators follow the same rules. Since cells are reused, the text field row
 * and the image row have setters that also clear what the previous use left behind.
 */
#include "rentout/RequirementRentCells.h"

#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::Size;
using platform::View;

namespace {

// Must agree with the 48 the controller returns from heightForRow; the separator at 47.5 with its
// height of 0.5 ends exactly there.
constexpr double kFormRowHeight = 48;

double formScreenWidth() { return platform::Screen::main().bounds().width(); }
Size measured(const char* sample, double points) { return sizeWithFont(sample, Font::system(points), {0, 0}); }
Size unitSize() { return measured("元/小时", 16); }
// The fallback is the same grey, as hexadecimal d2 is 210.
Color formHairline() { return colorWithHexString("#d2d2d2").value_or(Color::rgb(210, 210, 210)); }
Color formValueGrey() { return Color::rgb(100, 100, 100); }

// The sample only reserves space and is not displayed; the real title is set later and should be
// no wider. A negative `y` asks for vertical centring: a text height of 20 gives (48 - 20) / 2 =
// 14.
std::shared_ptr<platform::Label> titleLabel(const char* sample, double y) {
    const Size size = measured(sample, 16);
    auto label = View::make<platform::Label>(Rect(10, y < 0 ? (kFormRowHeight - size.height) / 2 : y, size.width, size.height));
    label->setFont(Font::system(16));
    label->setTextAlignment(platform::TextAlignment::Left);
    return label;
}

// Where the value of a row starts and how wide it is.
Rect valueFrame(const platform::Label& title) {
    const double W = formScreenWidth();
    const Rect t = title.frame();
    // Room for the unit is kept even in rows without one, so the width rule is the same
    // everywhere. With W = 414, a unit 60 wide and a title ending at 90, the value runs from 100
    // to 338, and the unit label starts at 414 - 6 - 60 = 348, a gap of 10.
    return Rect(t.maxX() + 10, t.y(), W - unitSize().width - 6 - t.maxX() - 20, unitSize().height);
}

std::shared_ptr<View> separator(double y = 47.5) {
    auto line = View::make(Rect(10, y, formScreenWidth() - 20, 0.5));
    line->setBackgroundColor(formHairline());
    return line;
}

}  // namespace

RequirementSkillPublishCell::RequirementSkillPublishCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // This sample has five characters against four in the text field row, so the value here starts
    // further right.
    label = titleLabel("订单截止图", -1);
    contentView().addSubview(label);
    firstLabel = View::make<platform::Label>(valueFrame(*label));
    firstLabel->setFont(Font::system(16));
    firstLabel->setTextAlignment(platform::TextAlignment::Left);
    firstLabel->setTextColor(formValueGrey());
    contentView().addSubview(firstLabel);
    line = separator();
    contentView().addSubview(line);
}

RequirementSkillPublishTextfieldCell::RequirementSkillPublishTextfieldCell(platform::TableViewCellStyle style,
                                                                           std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    label = titleLabel("订单截止", -1);
    contentView().addSubview(label);
    textField = View::make<platform::TextField>(valueFrame(*label));
    textField->setFont(Font::system(16));
    textField->setTextAlignment(platform::TextAlignment::Left);
    textField->setTextColor(formValueGrey());
    contentView().addSubview(textField);
    const Size unit = unitSize();
    // Created here but not added to the cell; fill attaches it for the price row only.
    unitLabel = View::make<platform::Label>(Rect(formScreenWidth() - 6 - unit.width, label->frame().y(), unit.width, unit.height));
    unitLabel->setFont(Font::system(16));
    unitLabel->setText("元/小时");
    line = separator();
    contentView().addSubview(line);
}

// Sets every property that depends on the row, so a cell that served the price can next serve the
// phone without leftovers.
void RequirementSkillPublishTextfieldCell::fill(Field field, const std::string& title, const std::string& placeholder,
                                                const std::string& text, std::weak_ptr<platform::TextFieldDelegate> delegate,
                                                platform::IndexPath indexPath) {
    label->setText(title);
    textField->setPlaceholder(placeholder);
    textField->setDelegate(std::move(delegate));
    // Gives each row its own number as long as a section has at most ten rows: (1, 1) becomes 1100
    // and (2, 1) becomes 2100. The controller's tag constants repeat these results.
    textField->setTag(indexPath.section * 1000 + indexPath.row * 100);
    switch (field) {
        case Field::Price: textField->setKeyboardType(platform::KeyboardType::DecimalPad); break;
        case Field::Phone: textField->setKeyboardType(platform::KeyboardType::NumberPad); break;
        case Field::WeChat: textField->setKeyboardType(platform::KeyboardType::ASCIICapable); break;
    }
    textField->setText(text);
    if (field == Field::Price) {
        // A cell reused for the price may still have its unit label, so it is added only when
        // absent. Any other field takes it off again.
        if (unitLabel->superview() != &contentView()) contentView().addSubview(unitLabel);
    } else if (unitLabel->superview()) {
        unitLabel->removeFromSuperview();
    }
}

RequirementSkillPublishTextviewCell::RequirementSkillPublishTextviewCell(platform::TableViewCellStyle style,
                                                                         std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const Size size = measured("订单截止", 16);
    // Centres the title within the top 48 points instead of the whole, taller cell, so it lines up
    // with the rows above: a height of 20 gives 24 - 10 = 14.
    label = titleLabel("订单截止", 24 - size.height / 2);
    contentView().addSubview(label);
    line = separator();
    contentView().addSubview(line);
    textView = View::make<platform::PlaceholderTextView>(Rect(10, 58, formScreenWidth() - 20, 120));
    textView->setFont(Font::system(16));
    textView->setTextColor(formValueGrey());
    contentView().addSubview(textView);
}

// Static because the controller needs the height before any cell exists. The side scales with the
// screen: 140 at a width of 414, about 127 at 375.
double RequirementRentHeadImgCell::side() { return formScreenWidth() * 140 / 414; }

RequirementRentHeadImgCell::RequirementRentHeadImgCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = formScreenWidth();
    const double s = side();
    headImg = View::make<platform::ImageView>(Rect(W - 45 - s, 15, s, s));
    headImg->setContentMode(platform::ContentMode::ScaleAspectFill);
    // Aspect fill lets a picture that is not square spill over the frame; clipping cuts it to the
    // square and its rounded corners.
    headImg->setClipsToBounds(true);
    headImg->setCornerRadius(5);
    contentView().addSubview(headImg);

    const Color grey = colorWithHexString("646464").value_or(Color::rgb(100, 100, 100));
    const Size title = measured("首页形象图", 18);
    // 1656 is 4 × 414, so the title starts a quarter of the image side below the image's top: at a
    // width of 414, 35 + 15 = 50.
    label = View::make<platform::Label>(Rect(15, W * 140 / 1656 + 15, title.width, title.height));
    label->setFont(Font::system(18));
    label->setTextColor(grey);
    label->setText("首页形象图");
    contentView().addSubview(label);

    const Size hint = measured("每天可以发布2条", 14);
    detailLabel = View::make<platform::Label>(Rect(15, label->frame().maxY() + 15, hint.width, hint.height));
    detailLabel->setFont(Font::system(14));
    detailLabel->setTextColor(grey);
    detailLabel->setText("每天可以发布2条");
    contentView().addSubview(detailLabel);
}

// A cell holds either an address or a picture, so setting one clears the other. The named image
// stands in until the download arrives.
void RequirementRentHeadImgCell::setUrl(std::string url) {
    url_ = std::move(url);
    head_ = nullptr;
    // Reads the member, because the parameter has already been moved from.
    platform::setImageWithURL(*headImg, *url_, platform::Image::named("约单头像加载"));
}

void RequirementRentHeadImgCell::setHead(platform::ImageRef image) {
    head_ = std::move(image);
    url_.reset();
    // Stops a download started by an earlier setUrl, which could otherwise finish later and
    // replace the picture set here.
    platform::cancelImageLoads(*headImg);
    headImg->setImage(head_);
}

}  // namespace muyou
