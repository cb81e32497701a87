/*
 * Builds a form row: a background button that takes the taps, and over it an icon, a title, a text
 * field, an arrow and two separator lines. The constructors that take a title create these
 * children through build and only then fill in the texts and the frame; the one that takes just a
 * frame creates none, which is why the setters and layoutSubviews test for them. Setters store
 * their value and apply it at once where they can, while layoutSubviews recomputes most frames
 * from the stored paddings. A tap goes through bgButtonPressed to selectBlock.
 */
#include "ui/forms/SectionView.h"

#include <cairo.h>

#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"
#include "ui/photos/GraphicUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;

namespace {

constexpr double kLine = 0.5;
const platform::Font kTitleFont = platform::Font::system(14);

// The fallback is the same grey, since hex d2 is 13 * 16 + 2 = 210.
Color lineColor() { return colorWithHexString("#d2d2d2").value_or(Color::rgb(210, 210, 210)); }

double screenWidth() { return platform::Screen::main().bounds().width(); }

// A thin grey chevron pointing right, the size of the arrow view.
platform::ImageRef arrowImage() {
    // Drawn once, on the first call; every row then shares the same image.
    static const platform::ImageRef image = [] {
        platform::ImageContext context({SectionView::arrowWidth, SectionView::arrowHeight}, false, 2);
        cairo_t* cr = context.context();
        cairo_set_source_rgb(cr, 199 / 255.0, 199 / 255.0, 204 / 255.0);
        cairo_set_line_width(cr, 1.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        // The stroke reaches 0.75 to each side of its path, so the margins of 1 and 3 keep the
        // round ends and the tip inside the image.
        cairo_move_to(cr, 1, 3);
        cairo_line_to(cr, SectionView::arrowWidth - 1, SectionView::arrowHeight / 2);
        cairo_line_to(cr, 1, SectionView::arrowHeight - 3);
        cairo_stroke(cr);
        return context.image();
    }();
    return image;
}

}  // namespace

std::shared_ptr<SectionView> SectionView::viewWithTitle(const std::string& title, const std::string& content,
                                                        const Rect& frame) {
    return std::make_shared<SectionView>(title, content, frame);
}

SectionView::SectionView(const Rect& frame) : View(frame) {}

SectionView::SectionView(const std::string& title, const std::string& content, const Rect& frame, bool withEdge)
    : SectionView(title, content, frame) {
    (void)withEdge;
}

// The order matters: the label and the field exist only after build, and the frame comes last so
// that any layout it causes finds all the children.
SectionView::SectionView(const std::string& title, const std::string& content, const Rect& frame) {
    setBackgroundColor(Color::whiteColor());
    titleLeftPadding = 15;
    build();
    titleLabel->setText(title);
    contentTextField->setText(content);
    setFrame(frame);
}

// The order of adding is the stacking order: the button goes in first so that it lies beneath
// everything else. Most children start with an empty frame and get their real one in
// layoutSubviews.
void SectionView::build() {
    bgButton_ = View::make<platform::Button>();
    bgButton_->setBackgroundImage(GraphicUtil::createImageFromColor(Color::whiteColor()));
    bgButton_->setBackgroundImage(GraphicUtil::createImageFromColor(Color::rgb(234, 234, 234)),
                                  platform::ControlStateHighlighted);
    bgButton_->addTarget(platform::ControlEventTouchUpInside, [this](platform::Control&) { bgButtonPressed(); }, this);
    addSubview(bgButton_);

    iconImageView = View::make<platform::ImageView>();
    addSubview(iconImageView);

    titleLabel = View::make<platform::Label>();
    titleLabel->setTextColor(Color::rgb(51, 51, 51));
    titleLabel->setBackgroundColor(Color::clear());
    titleLabel->setTextAlignment(platform::TextAlignment::Left);
    titleLabel->setFont(platform::Font::system(16));
    addSubview(titleLabel);

    contentTextField = View::make<InsetsTextField>(Rect(), 0);
    // Removes the "bg_text" image that the field's own constructor sets, so the row's background
    // shows through.
    contentTextField->setBackground(nullptr);
    contentTextField->setTextColor(Color::rgb(102, 102, 102));
    contentTextField->setTextAlignment(platform::TextAlignment::Right);
    contentTextField->setBackgroundColor(Color::clear());
    contentTextField->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
    // The field only displays its text until setIsCanInputContent(true) opens it for typing.
    contentTextField->setUserInteractionEnabled(false);
    contentTextField->setFont(platform::Font::system(14));
    addSubview(contentTextField);

    topSeparator_ = View::make(Rect(0, 0, 0, kLine));
    topSeparator_->setBackgroundColor(lineColor());
    topSeparator_->setHidden(true);
    addSubview(topSeparator_);

    arrowView_ = View::make<platform::ImageView>(Rect(0, 0, arrowWidth, arrowHeight));
    arrowView_->setImage(arrowImage());
    arrowView_->setHidden(true);
    addSubview(arrowView_);

    separator_ = View::make(Rect(0, 0, 0, kLine));
    separator_->setBackgroundColor(lineColor());
    addSubview(separator_);
}

void SectionView::setIconImage(platform::ImageRef image) {
    if (!iconImageView) return;
    // The size is read before the image is moved away; no image gives an empty frame. The icon is
    // centred for the height the row has now (20 high in 44 gives y = 12), and layoutSubviews does
    // not move it, so the row's frame should be set first.
    const platform::Size size = image ? image->size() : platform::Size{};
    iconImageView->setImage(std::move(image));
    iconImageView->setFrame(Rect(15, (bounds().height() - size.height) / 2, size.width, size.height));
}

void SectionView::setIsShowArrow(bool show) {
    isShowArrow_ = show;
    if (!arrowView_) return;
    arrowView_->setHidden(!show);
    // Room kept at the right end. On a 375-point screen, with the arrow hidden, no right padding
    // and a 60-point title at 15, x is 90 and the field is 375 - 90 - 15 = 270 wide. This frame
    // lasts until the next layoutSubviews, which applies its own formula.
    const double kept = show ? arrowWidth + 20 : 15;
    const double x = titleLabel->frame().x() + platform::textSize(titleLabel->text(), titleLabel->font()).width + 15;
    contentTextField->setFrame(Rect(x, 0, screenWidth() - x - separatorRightPadding_ - kept, bounds().height()));
    placeArrow();
}

void SectionView::setIsShowTopSeparatorLine(bool show) {
    isShowTopSeparatorLine_ = show;
    if (topSeparator_) topSeparator_->setHidden(!show);
}

void SectionView::setSeparatorHidden(bool hidden) {
    separatorHidden_ = hidden;
    if (separator_) separator_->setHidden(hidden);
}

void SectionView::setIsClosePressed(bool closed) {
    isClosePressed_ = closed;
    if (closed && bgButton_) bgButton_->setEnabled(false);
}

void SectionView::setIsCanInputContent(bool canInput) {
    isCanInputContent_ = canInput;
    if (!contentTextField) return;
    contentTextField->setUserInteractionEnabled(canInput);
    // Typing needs the row itself to accept touches too; turning input off leaves the row's own
    // setting as it is.
    if (canInput) setUserInteractionEnabled(true);
}

void SectionView::setSeparatorLeftPadding(double padding) {
    separatorLeftPadding_ = padding;
    placeSeparator();
}

// Only the line moves at once. The title and the field are also narrowed by this padding, but not
// before the next layoutSubviews.
void SectionView::setSeparatorRightPadding(double padding) {
    separatorRightPadding_ = padding;
    placeSeparator();
}

void SectionView::setTextFiledPadding(double padding) {
    textFiledPadding_ = padding;
    if (!contentTextField) return;
    // The field reads its inset when it works out its text rectangle, so it must be laid out and
    // drawn again to show the change.
    contentTextField->paddding = padding;
    contentTextField->setNeedsLayout();
    contentTextField->setNeedsDisplay();
}

void SectionView::setTextFiledVerticalPadding(double padding) {
    textFiledVerticalPadding_ = padding;
    if (!contentTextField) return;
    contentTextField->verticalPadding = padding;
    contentTextField->setNeedsLayout();
    contentTextField->setNeedsDisplay();
}

void SectionView::bgButtonPressed() {
    // A copy: the block may replace itself.
    if (auto block = selectBlock) block(*this);
}

// In a row 375 by 44 with paddings 15 and 0, the line starts at (15, 43.5) and is 360 wide.
void SectionView::placeSeparator() {
    if (!separator_) return;
    const double height = separator_->bounds().height();
    separator_->setFrame(Rect(separatorLeftPadding_, bounds().height() - kLine,
                              bounds().width() - separatorLeftPadding_ - separatorRightPadding_, height));
}

// Measured from the screen's right edge, not the row's. There is no test for a missing arrow here;
// both callers make sure the children exist first.
void SectionView::placeArrow() {
    arrowView_->setFrame(Rect(screenWidth() - arrowWidth - 15, (bounds().height() - arrowHeight) / 2, arrowWidth,
                              arrowHeight));
}

void SectionView::layoutSubviews() {
    if (!bgButton_) return;
    const double w = bounds().width(), h = bounds().height();
    bgButton_->setFrame(bounds());
    topSeparator_->setFrame(Rect(0, 0, w, kLine));
    separator_->setFrame(Rect(separatorLeftPadding_, h - kLine, w - separatorLeftPadding_ - separatorRightPadding_, kLine));

    // x is the right edge of what has been placed so far. Without an icon, a 60-point title at 15
    // ends at 75; x becomes 70 and the field starts at 85, 10 past the title. With an icon ending
    // at 35, each of these moves right by 35.
    double x = iconImageView->image() ? iconImageView->frame().maxX() : 0;
    titleLabel->setFrame(Rect(x + titleLeftPadding, 0, w - titleLeftPadding - separatorRightPadding_, h));
    // Replaces the font from build, or one an owner has set, on every layout; the width below is
    // measured in this same font so that the field clears the title.
    titleLabel->setFont(kTitleFont);
    if (!titleLabel->text().empty()) x += platform::textSize(titleLabel->text(), kTitleFont).width + 10;
    // x cancels out of the right end: with a left padding of 15 and no right padding the field
    // ends at w - arrowWidth - 20, which is 5 points before the arrow when the row is as wide as
    // the screen.
    contentTextField->setFrame(
        Rect(x + 15, 0, w - titleLeftPadding - separatorRightPadding_ - x - arrowWidth - 20, h));
    placeArrow();
}

}  // namespace muyou
