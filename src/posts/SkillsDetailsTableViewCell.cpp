/*
 * Builds the row's four views once and then, for each value, resizes the two that depend on it:
 * the value label and the bar. The title text and the bar's visibility are left to the table's
 * owner, which sets them through the public members.
 */
#include "posts/SkillsDetailsTableViewCell.h"

#include "platform/media/Image.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Font;
using platform::Rect;

namespace {

constexpr double kFieldValueX = 110, kFieldValueY = 22, kFieldValueWidth = 200;
constexpr double kFieldBarX = 22, kFieldBarWidth = 2, kFieldDotSize = 30;

}  // namespace

SkillsDetailsTableViewCell::SkillsDetailsTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    titleLabel = std::make_shared<platform::Label>(Rect(32, 20, 100, 25));
    titleLabel->setFont(Font::system(18));
    contentView().addSubview(titleLabel);

    // The height stays 0 until cellSetModel measures the first value.
    conterLabel = std::make_shared<platform::Label>(Rect(kFieldValueX, kFieldValueY, kFieldValueWidth, 0));
    conterLabel->setFont(Font::system(18));
    conterLabel->setTextColor(hexColor("646464"));
    conterLabel->setNumberOfLines(0);
    contentView().addSubview(conterLabel);

    view = std::make_shared<platform::View>(Rect(kFieldBarX, 0, kFieldBarWidth, 70));
    view->setBackgroundColor(hexColor("fca2ca"));
    contentView().addSubview(view);

    // The dot sits on the bar, level with the title.
    const auto title = titleLabel->frame();
    // Centred on the bar and on the title: x is 22 + 1 - 15 = 8 and, with the title's middle at
    // 32.5, y is 17.5.
    myImageView = std::make_shared<platform::ImageView>(Rect(kFieldBarX + kFieldBarWidth / 2 - kFieldDotSize / 2,
                                                             title.midY() - kFieldDotSize / 2, kFieldDotSize,
                                                             kFieldDotSize));
    myImageView->setImage(platform::Image::named("yuan2"));
    contentView().addSubview(myImageView);
}

void SkillsDetailsTableViewCell::cellSetModel(const std::string& value) {
    conterLabel->setText(value);
    const double height =
        platform::boundingRect(value, {kFieldValueWidth, 500}, Font::system(16)).height();
    conterLabel->setFrame(Rect(kFieldValueX, kFieldValueY, kFieldValueWidth, height));
    // Position and width are kept and the height is set afresh, so a reused row does not inherit a
    // longer bar. A value 22 points high gives a bar of 92.
    auto bar = view->frame();
    view->setFrame(Rect(bar.minX(), 0, bar.width(), height + 70));
}

// Static, because the table asks for row heights without having a cell at hand.
double SkillsDetailsTableViewCell::heightForCell(const std::string& text) {
    return platform::boundingRect(text, {100, 0}, Font::system(18)).height() + 20;
}

}  // namespace muyou
