/*
 * Gives a table cell its own highlight view and separator lines in place of the platform's
 * selection look. The constructor makes these views, and from then on frame and padding changes
 * place the bottom line anew. Choosing a selection style only records whether setHighlighted
 * should show the highlight view, which it does by changing that view's alpha.
 */
#include "ui/lists/BaseTableViewCell.h"

#include "platform/views/core/Screen.h"

namespace muyou {

using platform::Rect;
using platform::View;

BaseTableViewCell::BaseTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    Rect frame = this->frame();
    frame.size.width = platform::Screen::main().points.width;
    TableViewCell::setFrame(frame);
    const double width = frame.width();

    selectedView_ = View::make(bounds());
    // Only the height follows the cell, so the highlight still covers the row once the table gives
    // it another height; the width stays as set here.
    selectedView_->setAutoresizingMask(platform::FlexibleHeight);
    selectedView_->setBackgroundColor(highlightColor());
    selectedView_->setAlpha(0);
    addSubview(selectedView_);

    topSeparator_ = View::make(Rect(0, 0, width, separatorHeight));
    topSeparator_->setBackgroundColor(separatorColor());
    topSeparator_->setHidden(true);
    contentView().addSubview(topSeparator_);

    separator_ = View::make(Rect(0, 0, width, separatorHeight));
    separator_->setBackgroundColor(separatorColor());
    contentView().addSubview(separator_);

    // Calls the base class's setter on purpose: this class's own one, given None, would also set
    // HighlightNone and so turn the highlight off by default.
    TableViewCell::setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    placeSeparator();
}

void BaseTableViewCell::setFrame(const Rect& frame) {
    TableViewCell::setFrame(frame);
    // The separator is null until the constructor has made it, so a frame set before that goes to
    // the base class only.
    if (!separator_) return;
    const Rect cell = this->frame();
    // With a 320 x 44 cell and a left padding of 15, the line lies at (15, 43.5) and is 305 long.
    // Its current height is kept here, whereas placeSeparator sets it back to separatorHeight.
    separator_->setFrame(Rect(separatorLeftPadding_, cell.height() - separatorHeight,
                              cell.width() - separatorLeftPadding_ - separatorRightPadding_,
                              separator_->frame().height()));
}

// Has no null check, so it may run only once the separator exists; the constructor therefore calls
// it last.
void BaseTableViewCell::placeSeparator() {
    const Rect cell = frame();
    separator_->setFrame(Rect(separatorLeftPadding_, cell.height() - separatorHeight,
                              cell.width() - separatorLeftPadding_ - separatorRightPadding_, separatorHeight));
}

void BaseTableViewCell::setSeparatorLeftPadding(double padding) {
    separatorLeftPadding_ = padding;
    placeSeparator();
}

void BaseTableViewCell::setSeparatorRightPadding(double padding) {
    separatorRightPadding_ = padding;
    placeSeparator();
}

void BaseTableViewCell::setSeparatorHidden(bool hidden) {
    separatorHidden_ = hidden;
    separator_->setHidden(hidden);
}

void BaseTableViewCell::setSelectionStyle(platform::TableViewCellSelectionStyle style) {
    // The platform's style stays None whatever is asked for, or its own selection look would
    // appear together with the highlight view.
    TableViewCell::setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    highlightStyle_ = style == platform::TableViewCellSelectionStyle::None ? HighlightNone : HighlightOwn;
}

void BaseTableViewCell::setHighlighted(bool highlighted, bool animated) {
    TableViewCell::setHighlighted(highlighted, animated);
    if (highlightStyle_ == HighlightNone) return;
    auto show = [this, highlighted] {
        // The order matters: the highlight goes to the back first, then the background view behind
        // it. Swapped, a background view would end up in front and cover the highlight. Doing this
        // at every change also puts the highlight behind views added since.
        sendSubviewToBack(selectedView_.get());
        if (const auto& background = backgroundView()) sendSubviewToBack(background.get());
        selectedView_->setAlpha(highlighted ? 1 : 0);
    };
    if (animated) {
        View::animate(0.3, show);
    } else {
        show();
    }
}

}  // namespace muyou
