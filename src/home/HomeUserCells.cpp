/*
 * Builds the rows of a person's page from fixed offsets, the screen width and measured text
 * heights. Constructors create the lasting subviews once, and the setters replace the content and
 * move whatever depends on it, so a reused cell can take new data. The static height functions
 * repeat the arithmetic of the layout code without needing a cell, so an offset changed in one
 * place has to change in the other. The tag cloud leaves the placing of its tags to
 * layoutTagCloud, for drawing and for measuring alike.
 */
#include "home/HomeUserCells.h"

#include "home/UserPageRules.h"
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

// Tied to thumbnailSide(), whose 60 and 3 assume this many photos in one row.
constexpr std::size_t kShownPhotos = 3;

double cellsScreenWidth() { return platform::Screen::main().points.width; }
// The 60 is a 10-point margin at both ends plus two 20-point gaps. On a screen 360 wide the side
// is 100, the photos start at x 10, 130 and 250, and the last ends at 350.
double thumbnailSide() { return (cellsScreenWidth() - 60) / 3; }
double lineOf16() { return platform::textSize("", Font::system(16)).height; }
Color cellsHairline() { return colorWithHexString("#d2d2d2").value_or(Color::gray()); }

std::shared_ptr<platform::Label> cellLabel(const Rect& frame, double fontSize) {
    auto made = View::make<platform::Label>(frame);
    made->setFont(Font::system(fontSize));
    return made;
}

}  // namespace

// --- Tag cloud

SetLabelView::SetLabelView(const Rect& frame) : View(frame) {}

// The word size is read only here, so a call to setWordSize() shows its effect at the next call of
// this method.
void SetLabelView::setLabelArray(std::vector<std::string> tags) {
    labelArray_ = std::move(tags);
    frameX_ = frameY_ = 0;
    // The loop walks a copy of the list, because each removal takes a view out of the parent's own
    // list.
    for (const auto& subview : std::vector<platform::ViewRef>(subviews())) subview->removeFromSuperview();
    const double W = cellsScreenWidth();
    // Measuring larger than drawing leaves room around the text: at the default word size of 14 a
    // tag is measured at 20 points and drawn at 16.
    const auto layout = layoutTagCloud(labelArray_, wordSize_ + 6, W);
    for (std::size_t i = 0; i < labelArray_.size(); ++i) {
        // Relies on the layout giving one frame per tag, in the order of the tags.
        const Rect& frame = layout.frames[i];
        auto tag = cellLabel(frame, wordSize_ + 2);
        tag->setText(labelArray_[i]);
        tag->setTextAlignment(platform::TextAlignment::Center);
        tag->setTextColor(Color::whiteColor());
        tag->setBackgroundColor(Color::rgb(126, 206, 244));
        tag->setCornerRadius(3);
        tag->setClipsToBounds(true);
        addSubview(tag);
        // After the loop these two describe the last tag: its right edge, and its top less 10.
        // With no tags both stay 0.
        frameX_ = frame.maxX();
        frameY_ = frame.minY() - 10;
    }
    // Only recorded for viewHeight(); the view's own frame is left as it is.
    viewHeight_ = layout.height;
}

double SetLabelView::mesureLabelHeight(const std::vector<std::string>& tags) {
    return layoutTagCloud(tags, 18, cellsScreenWidth()).height;
}

// --- Photo strip

HomeUserImageCell::HomeUserImageCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double D = heightForLabel();
    // Centres the link in the 60-point row used when there are no photos: with D at 14 its top is
    // at 23.
    diaryLabel = cellLabel(Rect(0, (60 - D) / 2, cellsScreenWidth(), D), 12);
    diaryLabel->setText("进入心情日记>>");
    diaryLabel->setTextColor(Color::rgb(100, 100, 100));
    diaryLabel->setTextAlignment(platform::TextAlignment::Center);
    contentView().addSubview(diaryLabel);
}

double HomeUserImageCell::heightForLabel() { return platform::textSize("进入心情日记", Font::system(12)).height; }

double HomeUserImageCell::heightForImageCell(const std::vector<std::string>& urls) {
    return urls.empty() ? 60 : thumbnailSide() + 60;
}

void HomeUserImageCell::setImagesArray(std::vector<std::string> urls) {
    imagesArray_ = std::move(urls);
    for (const auto& thumbnail : thumbnails_) {
        // Cancelled before the view is dropped, so that a load begun for the previous person's
        // photo does not go on for a thumbnail no longer shown.
        platform::cancelImageLoads(*thumbnail);
        thumbnail->removeFromSuperview();
    }
    thumbnails_.clear();
    const double s = thumbnailSide();
    // Further URLs stay in imagesArray_ but get no view; fewer than three simply leave the right
    // side empty.
    const std::size_t n = std::min(imagesArray_.size(), kShownPhotos);
    for (std::size_t i = 0; i < n; ++i) {
        auto thumbnail = View::make<platform::ImageView>(Rect(10 + static_cast<double>(i) * (s + 20), 10, s, s));
        thumbnail->setContentMode(platform::ContentMode::ScaleAspectFill);
        thumbnail->setClipsToBounds(true);
        contentView().addSubview(thumbnail);
        platform::setImageWithURL(*thumbnail, imagesArray_[i], platform::Image::named("预览信息--图片1"), {},
                                  platform::ImageDecoding::ShownSize);
        thumbnails_.push_back(std::move(thumbnail));
    }
    const double D = heightForLabel();
    // Both cases set the frame, since a reused cell may come from the other one. With photos, the
    // thumbnails end at s + 10 and the row at s + 60, so the link is centred on s + 35, halfway
    // between.
    diaryLabel->setFrame(imagesArray_.empty() ? Rect(0, (60 - D) / 2, cellsScreenWidth(), D)
                                              : Rect(0, s + 35 - D / 2, cellsScreenWidth(), D));
}

// --- Information row

HomeUserMessageCell::HomeUserMessageCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = cellsScreenWidth();
    typeLabel = cellLabel(Rect(10, 0, 60, 48), 16);
    contentView().addSubview(typeLabel);
    // Starts where the type label ends (10 + 60) and stops 10 points before the right edge.
    infoLable = cellLabel(Rect(70, 0, W - 80, 48), 16);
    infoLable->setTextAlignment(platform::TextAlignment::Right);
    contentView().addSubview(infoLable);
    // The hairline ends at 50, so the row is laid out for a height of 50 points.
    line = View::make(Rect(0, 49.5, W, 0.5));
    line->setBackgroundColor(cellsHairline());
    contentView().addSubview(line);
}

// --- Rent row

HomeUserRentCell::HomeUserRentCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    typeLabel = cellLabel(Rect(10, 0, 100, 48), 16);
    contentView().addSubview(typeLabel);
    // The cloud begins right under the 48-point title, the same 48 that heightForCell() adds.
    setLabelView = View::make<SetLabelView>(Rect(0, 48, cellsScreenWidth(), 100));
    // Set before any tags arrive, because the cloud reads it while laying them out.
    setLabelView->setWordSize(14);
    contentView().addSubview(setLabelView);
}

void HomeUserRentCell::setSetLabelArray(std::vector<std::string> tags) {
    setLabelArray_ = std::move(tags);
    setLabelView->setLabelArray(setLabelArray_);
}

double HomeUserRentCell::heightForCell(const std::vector<std::string>& tags) {
    return tags.empty() ? 48 : 48 + SetLabelView::mesureLabelHeight(tags);
}

// --- Text block

HomeUserSignatureCell::HomeUserSignatureCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = cellsScreenWidth(), H16 = lineOf16();
    label = cellLabel(Rect(10, 15, 100, H16), 16);
    contentView().addSubview(label);
    line = View::make(Rect(10, H16 + 24.5, W - 20, 0.5));
    line->setBackgroundColor(cellsHairline());
    contentView().addSubview(line);
    // Has no height until setString() measures a text; the line below is placed from this frame.
    infoLabel = cellLabel(Rect(10, H16 + 40, W - 20, 0), 14);
    infoLabel->setNumberOfLines(0);
    contentView().addSubview(infoLabel);
    bottomLine = View::make(Rect(0, infoLabel->frame().maxY() + 10, W, 0.5));
    bottomLine->setBackgroundColor(cellsHairline());
    contentView().addSubview(bottomLine);
}

double HomeUserSignatureCell::heightForString(const std::optional<std::string>& text) {
    if (!text) return 0;
    // Width and font must match those of infoLabel, or the measured height would not fit the text
    // as drawn.
    return platform::boundingRect(*text, {cellsScreenWidth() - 20, 0}, Font::system(14)).height();
}

double HomeUserSignatureCell::heightForCell(const std::optional<std::string>& text) {
    const double H16 = lineOf16();
    // With H16 at 20 and a text 34 high, the text runs from 60 to 94, the bottom line from 104 to
    // 104.5, and the sum gives the same 104.5. No text reserves one H16 instead; an empty but
    // present string is measured like any other.
    return text ? H16 + heightForString(text) + 50.5 : 2 * H16 + 50.5;
}

void HomeUserSignatureCell::setString(std::optional<std::string> text) {
    string_ = std::move(text);
    const double W = cellsScreenWidth(), H16 = lineOf16();
    infoLabel->setText(string_.value_or(std::string()));
    infoLabel->setFrame(Rect(10, H16 + 40, W - 20, heightForString(string_)));
    // Must follow the label's new frame, from which it takes its position.
    bottomLine->setFrame(Rect(0, infoLabel->frame().maxY() + 10, W, 0.5));
}

}  // namespace muyou
