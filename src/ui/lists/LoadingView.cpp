/*
 * Shows one of three load states through a label, an arrow and a busy indicator that share one
 * row. setState() picks the text and which symbol is visible, then layoutViews() measures the
 * label and places the symbols relative to it. Changes of frame, text and alignment end in the
 * same layout step, so positions follow the text currently shown.
 */
#include "ui/lists/LoadingView.h"

#include <algorithm>
#include <numbers>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Rect;
using platform::View;

namespace {
// The platform's small system font size.
constexpr double smallSystemFontSize = 12;
constexpr double indicatorSize = 20;
constexpr double arrowWidth = 9, arrowHeight = 13;
}  // namespace

LoadingView::LoadingView(const Rect& frame) : View(frame) {
    setBackgroundColor(platform::Color::clear());
    setUserInteractionEnabled(false);

    indicator_ = View::make<platform::ActivityIndicatorView>(indicatorStyle_);
    indicator_->setBackgroundColor(platform::Color::clear());
    addSubview(indicator_);

    label_ = View::make<platform::Label>();
    label_->setBackgroundColor(platform::Color::clear());
    label_->setLineBreakMode(platform::LineBreakMode::TruncateHead);
    label_->setNumberOfLines(1);
    label_->setTextAlignment(platform::TextAlignment::Left);
    label_->setFont(platform::Font::system(smallSystemFontSize));
    addSubview(label_);

    arrow_ = View::make<platform::ImageView>(platform::Image::named("pull_down_arrow.png"));
    addSubview(arrow_);

    alignment_ = AlignCenter;
    // Virtual calls made by the base constructor do not reach this class's override, so the frame
    // is set again here to apply the minimum size, once the three subviews exist for layoutViews()
    // to use.
    setFrame(frame);
    setState(Normal);
}

LoadingView::~LoadingView() = default;

void LoadingView::setFrame(const Rect& frame) {
    Rect raised = frame;
    raised.size.width = std::max(raised.width(), minimumWidth);
    raised.size.height = std::max(raised.height(), minimumHeight);
    View::setFrame(raised);
    // Skips the layout as long as the subviews have not been made.
    if (label_) layoutViews();
}

void LoadingView::setText(const std::string& text) {
    if (text == text_) return;
    text_ = text;
    label_->setText(text_);
    layoutViews();
}

void LoadingView::setState(int state) {
    state_ = state;
    switch (state) {
        case Loading:
            indicator_->startAnimating();
            indicator_->setHidden(false);
            arrow_->setHidden(true);
            label_->setText(textLoading_);
            break;
        case Ready:
            indicator_->stopAnimating();
            indicator_->setHidden(true);
            label_->setText(textReady_);
            arrow_->setHidden(false);
            View::animate(arrowDuration, [this] { arrow_->setTransform(platform::AffineTransform::identity()); });
            break;
        // Any value other than Loading and Ready gets the Normal look, though state_ keeps the
        // number that was passed.
        default:
            indicator_->stopAnimating();
            indicator_->setHidden(true);
            arrow_->setHidden(false);
            View::animate(arrowDuration,
                          [this] { arrow_->setTransform(platform::AffineTransform::rotation(std::numbers::pi)); });
            label_->setText(text_);
            break;
    }
    // The three texts can differ in width, so a new state also moves the label and the symbols.
    layoutViews();
}

void LoadingView::setActivityIndicatorViewStyle(platform::ActivityIndicatorStyle style) {
    if (style == indicatorStyle_) return;
    indicatorStyle_ = style;
    indicator_->setStyle(style);
}

void LoadingView::setAlignment(long alignment) {
    alignment_ = alignment;
    layoutViews();
}

void LoadingView::layoutViews() {
    const Rect b = bounds();
    const double H = b.height();
    const platform::Size text = platform::textSize(label_->text(), label_->font());
    double labelX = 0, indicatorX = 0, arrowX = 0, labelWidth = text.width;
    switch (alignment_) {
        case AlignLeft:
            labelX = 30;
            indicatorX = 0;
            arrowX = 5.5;
            break;
        case AlignRight:
            labelWidth = label_->sizeThatFits({0, 0}).width;
            labelX = b.width() - labelWidth;
            indicatorX = labelX - 10;
            arrowX = labelX - 4.5;
            break;
        default:
            // With a width of 320 and a text 80 wide, the label starts at 120, the indicator spans
            // 90 to 110 and the arrow 95.5 to 104.5. Both symbols are centred on 100, so swapping
            // them causes no sideways jump.
            labelX = b.midX() - text.width / 2;
            indicatorX = labelX - 30;
            arrowX = labelX - 24.5;
            break;
    }
    indicator_->setFrame(Rect(indicatorX, (H - indicatorSize) / 2, indicatorSize, indicatorSize));
    label_->setFrame(Rect(labelX, (H - text.height) / 2, labelWidth, text.height));
    // The 3.5 centres the 13-point arrow in the indicator's 20 points: at height 44 the indicator
    // starts at 12 and the arrow at 15.5, both centred on 22.
    arrow_->setFrame(Rect(arrowX, (H - indicatorSize) / 2 + 3.5, arrowWidth, arrowHeight));
}

}  // namespace muyou
