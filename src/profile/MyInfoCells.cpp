/*
 * Builds three kinds of editor row and the frames they share. A titled row makes its title label
 * first, then derives the value's frame from that title, so the measured title size sets where the
 * values stand. Frames are worked out once, at construction, from the screen's width at that
 * moment. The personal-image square belongs to the two-label row, and showPersonalImage and
 * hidePersonalImage switch it on and off as rows are reused.
 */
#include "profile/MyInfoCells.h"

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"
#include "ui/texts/StringUtilities.h"

namespace muyou {

using namespace platform;

namespace {

double myInfoScreenWidth() { return Screen::main().bounds().width(); }

std::shared_ptr<Label> myInfoTitle() {
    auto label = View::make<Label>(myInfoTitleFrame());
    label->setFont(Font::system(16));
    label->setTextAlignment(TextAlignment::Left);
    label->setTextColor(Color::rgb(100, 100, 100));
    return label;
}

std::shared_ptr<View> myInfoLine() {
    auto line = View::make(myInfoShortLine());
    line->setBackgroundColor(hexColor("#d2d2d2"));
    return line;
}

}  // namespace

// From the size of "年龄" in the 16-point system font.
Rect myInfoTitleFrame() {
    // 24 is the middle of a 48-point row: a measured height of 20 gives y = 14 and a bottom at 34,
    // centred.
    const Size size = sizeWithFont("年龄", Font::system(16), {0, 0});
    return Rect(10, 24 - size.height / 2, size.width + 8, size.height);
}

// 47.5 plus the 0.5 thickness ends at 48, so the line is flush with the bottom of a 48-point row.
Rect myInfoShortLine() { return Rect(10, 47.5, myInfoScreenWidth() - 20, 0.5); }
Rect myInfoFullLine() { return Rect(0, 47.5, myInfoScreenWidth(), 0.5); }

MyInfoViewCell::MyInfoViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
    nameLabel = myInfoTitle();
    contentView().addSubview(nameLabel);
    const Rect t = nameLabel->frame();
    const double W = myInfoScreenWidth();
    // The field ends 21 points short of the right edge: with W = 375 and a title ending at 50 it
    // starts at 60, is 294 wide and ends at 354.
    textField = View::make<TextField>(Rect(t.maxX() + 10, t.y(), W - t.maxX() - 31, t.height()));
    textField->setFont(Font::system(16));
    textField->setTextColor(hexColor("646464"));
    contentView().addSubview(textField);
    // Spans W - 50 to W - 10 and so overlaps the field's right end; added after the field, it lies
    // above it.
    heightLabel = View::make<Label>(Rect(W - 50, 14, 40, 20));
    heightLabel->setTextAlignment(TextAlignment::Center);
    heightLabel->setTextColor(hexColor("646464"));
    contentView().addSubview(heightLabel);
    line = myInfoLine();
    contentView().addSubview(line);
}

MyInfoTwoLabelViewCell::MyInfoTwoLabelViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
    nameLabel = myInfoTitle();
    contentView().addSubview(nameLabel);
    const Rect t = nameLabel->frame();
    textFieldLabel = View::make<Label>(Rect(t.maxX() + 10, t.y(), myInfoScreenWidth() - t.maxX() - 41, t.height()));
    textFieldLabel->setFont(Font::system(16));
    textFieldLabel->setTextColor(Color::rgb(100, 100, 100));
    contentView().addSubview(textFieldLabel);
    line = myInfoLine();
    contentView().addSubview(line);
    // Holds a text without showing it: the editor puts the chosen city's id here on the city row.
    areaId = View::make<Label>();
    areaId->setHidden(true);
    contentView().addSubview(areaId);
    constexpr double side = 36;
    // (48 - 36) / 2 leaves 6 points above and below. With W = 375 the square runs from x = 298 to
    // 334.
    pictureView = View::make<ImageView>(Rect(myInfoScreenWidth() - 41 - side, (48 - side) / 2, side, side));
    pictureView->setContentMode(ContentMode::ScaleAspectFill);
    pictureView->setClipsToBounds(true);
    pictureView->setCornerRadius(3);
    pictureView->setHidden(true);
    contentView().addSubview(pictureView);
}

// An uploaded picture wins over the URL, and a blank URL counts as none. The square is unhidden in
// each case, even when it ends up empty.
void showPersonalImage(MyInfoTwoLabelViewCell& cell, const ImageRef& uploaded, const std::optional<std::string>& url) {
    ImageView& picture = *cell.pictureView;
    picture.setHidden(false);
    if (uploaded) {
        // A load begun for an earlier URL could otherwise finish later and replace this picture.
        cancelImageLoads(picture);
        picture.setImage(uploaded);
    } else if (url && !isBlankText(*url)) {
        // Decoded at the square's size: a camera-sized picture costs the memory of 36 points.
        setImageWithURL(picture, *url, nullptr, {}, ImageDecoding::ShownSize);
    } else {
        cancelImageLoads(picture);
        picture.setImage(nullptr);
    }
}

// Cancels before clearing, so that a load still under way does not fill the square again once the
// cell serves another row.
void hidePersonalImage(MyInfoTwoLabelViewCell& cell) {
    cancelImageLoads(*cell.pictureView);
    cell.pictureView->setImage(nullptr);
    cell.pictureView->setHidden(true);
}

MyInfoTextFieldCell::MyInfoTextFieldCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    setSelectionStyle(TableViewCellSelectionStyle::None);
    textField = View::make<TextField>(Rect(10, 0, myInfoScreenWidth() - 20, 44));
    textField->setFont(Font::system(16));
    textField->setTextColor(hexColor("646464"));
    contentView().addSubview(textField);
}

}  // namespace muyou
