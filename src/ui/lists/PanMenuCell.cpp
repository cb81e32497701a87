/*
 * Puts a row of buttons behind a sliding white front layer and moves that layer with a horizontal
 * pan. The constructor builds the buttons first, which fixes menuWidth_, then the front layer and,
 * if there are buttons, the recogniser. During a drag cellPanGes() turns the finger's position
 * into a container x, cellViewMoveToX() clamps it, and cellReset() picks the resting place. The
 * container's x is itself the state of the menu: 0 is closed, -menuWidth_ is open. The end of a
 * slide is reported to the weakly held delegate.
 */
#include "ui/lists/PanMenuCell.h"

#include <algorithm>
#include <cmath>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/text/Font.h"
#include "ui/photos/GraphicUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

// Lets the cell decide whether its own pan begins.
class PanGate : public platform::GestureRecognizerDelegate {
public:
    explicit PanGate(const PanMenuCell& cell) : cell_(cell) {}
    bool shouldBegin(platform::GestureRecognizer& recognizer) override {
        auto* pan = dynamic_cast<platform::PanGestureRecognizer*>(&recognizer);
        // A recogniser that is not a pan is let through without the direction test.
        return !pan || cell_.panShouldBegin(*pan);
    }

private:
    const PanMenuCell& cell_;
};

}  // namespace

PanMenuCell::PanMenuCell(platform::TableViewCellStyle style, std::string reuseIdentifier,
                         std::vector<CellMenuModel> menuModels)
    : BaseTableViewCell(style, std::move(reuseIdentifier)), models_(std::move(menuModels)) {
    // The order counts: setupLayout() needs menuWidth_ for menuRect_ and menuView_ to decide on
    // the pan, and the container must be added after the menu to cover it.
    initMenuView();
    setupLayout();
}

PanMenuCell::~PanMenuCell() = default;

void PanMenuCell::initMenuView() {
    if (models_.empty()) return;
    const Rect cell = bounds();
    menuView_ = View::make(Rect(0, 0, cell.width(), cell.height() - separatorHeight));
    menuView_->setAutoresizingMask(platform::FlexibleHeight);
    menuView_->setBackgroundColor(Color::clear());
    addSubview(menuView_);

    const double layerWidth = menuView_->bounds().width(), layerHeight = menuView_->bounds().height();
    menuWidth_ = 0;
    for (std::size_t i = 0; i < models_.size(); ++i) {
        const CellMenuModel& model = models_[i];
        const double w = model.buttonWidth();
        menuWidth_ += w;
        // The running sum already includes this button, so each one lands left of the one before:
        // widths 60 and 80 in a 320-point layer give x 260 and 180, and menuWidth_ ends at 140.
        auto button = View::make<platform::Button>(Rect(layerWidth - menuWidth_, 0, w, layerHeight));
        button->setTag(int(i));
        button->titleLabel().setFont(platform::Font::system(17));
        button->setTitle(model.title);
        button->setTitleColor(Color::whiteColor());
        button->setImage(model.image);
        button->setBackgroundImage(GraphicUtil::createImageFromColor(model.bgColor));
        button->setAutoresizingMask(platform::FlexibleLeftMargin | platform::FlexibleHeight);
        button->addTarget(platform::ControlEventTouchUpInside,
                          [this](platform::Control& sender) { menuButtonAction(static_cast<platform::Button&>(sender)); },
                          this);
        // A hairline on the left edge parts the button from the next one; the last model's button
        // is leftmost and gets none.
        if (i + 1 < models_.size()) {
            auto line = View::make(Rect(0, 0, 0.5, layerHeight));
            line->setBackgroundColor(Color::whiteColor());
            line->setAutoresizingMask(platform::FlexibleHeight);
            button->addSubview(line);
        }
        menuView_->addSubview(button);
    }
}

void PanMenuCell::setupLayout() {
    const Rect cell = bounds();
    containerView_ = View::make(Rect(0, 0, cell.width(), cell.height() - (separatorHidden() ? 0 : separatorHeight)));
    containerView_->setBackgroundColor(Color::whiteColor());
    addSubview(containerView_);
    menuRect_ = Rect(cell.width() - menuWidth_, 0, menuWidth_, cell.height());
    if (!menuView_) return;
    pan_ = std::make_shared<platform::PanGestureRecognizer>(
        [this](platform::GestureRecognizer& g) { cellPanGes(static_cast<platform::PanGestureRecognizer&>(g)); });
    panGate_ = std::make_shared<PanGate>(*this);
    pan_->setDelegate(panGate_);
    addGestureRecognizer(pan_);
}

void PanMenuCell::setFrame(const Rect& frame) {
    BaseTableViewCell::setFrame(frame);
    if (!containerView_) return;  // still being made
    const Rect cell = this->frame();
    const double separator = separatorHidden() ? 0 : this->separator()->frame().height();
    // Only the size changes. The x stays, so a row resized with its menu open keeps it open.
    Rect container = containerView_->frame();
    container.size = {cell.width(), cell.height() - separator};
    containerView_->setFrame(container);
    menuRect_ = Rect(cell.width() - menuWidth_, 0, menuWidth_, cell.height());
}

void PanMenuCell::setHighlighted(bool highlighted, bool animated) {
    BaseTableViewCell::setHighlighted(highlighted, animated);
    // The container covers the cell, so the highlight must be painted on it to be seen.
    const Color colour = highlighted ? highlightColor() : Color::whiteColor();
    if (animated) {
        View::animate(0.3, [this, colour] { containerView_->setBackgroundColor(colour); });
    } else {
        containerView_->setBackgroundColor(colour);
    }
}

bool PanMenuCell::panShouldBegin(const platform::PanGestureRecognizer& pan) const {
    const platform::Point t = pan.translationInView(this);
    // A tie goes to the list: (-12, 5) begins the pan, (6, 6) does not.
    return std::abs(t.x) > std::abs(t.y);
}

void PanMenuCell::cellPanGes(platform::PanGestureRecognizer& pan) {
    const auto keep = weakView().lock();  // a delegate may drop the row
    if (isSelected()) setSelected(false, false);
    // Measured in the content view and not in the moving container, whose own shift would feed
    // back into x.
    const double x = pan.locationInView(&contentView()).x;
    switch (pan.state()) {
        case platform::GestureState::Began:
            startX_ = x;
            cellX_ = containerView_->frame().minX();
            cellViewMoveToX(cellX_);
            break;
        case platform::GestureState::Changed:
            // The offset counts from the start of the drag, not from the last event: begun at x
            // 300 with the menu closed, a finger at 250 puts the container at -50.
            cellViewMoveToX(cellX_ + x - startX_);
            tellHidden();
            break;
        case platform::GestureState::Ended:
        case platform::GestureState::Cancelled:
            cellReset(x - startX_);
            break;
        default: break;
    }
}

void PanMenuCell::cellViewMoveToX(double x) {
    const double lowest = -(menuWidth_ + overshoot);
    x = std::clamp(x, lowest, 0.0);
    initCellFrame(x);
    // std::clamp returns the bound itself, so the exact comparison works. With a 120-point menu
    // the row stops at -140 and then springs to -120.
    if (x == lowest) {
        auto weak = weakView();
        View::animate(slideDuration, [this] { initCellFrame(-menuWidth_); },
                      [this, weak](bool) {
                          if (weak.lock()) tellShown();
                      });
    }
}

void PanMenuCell::cellReset(double distance) {
    // The place at the start of the drag decides what the distance means. With a 120-point menu, a
    // closed row let go at -25 slides to -120 and at -15 back to 0; an open one closes at +25 and
    // reopens at +15. Exactly 20 does not flip it.
    if (cellX_ <= -menuWidth_) {  // open when the drag began
        if (distance <= 0) return;
        if (distance > snapDistance) {
            slideTo(0, false);
        } else {
            slideTo(-menuWidth_, true);
        }
        return;
    }
    if (distance >= 0) return;
    if (distance < -snapDistance) {
        slideTo(-menuWidth_, true);
    } else {
        slideTo(0, false);
    }
}

void PanMenuCell::slideTo(double x, bool shown) {
    auto weak = weakView();
    View::animate(slideDuration, [this, x] { initCellFrame(x); }, [this, weak, shown](bool) {
        // The slide may end after the cell is gone, so members are touched only if the weak
        // reference still locks.
        if (!weak.lock()) return;
        if (shown) {
            tellShown();
        } else {
            tellHidden();
        }
    });
}

void PanMenuCell::initCellFrame(double x) {
    Rect frame = containerView_->frame();
    frame.origin.x = x;
    containerView_->setFrame(frame);
}

void PanMenuCell::setMenuHidden(bool hidden, bool animated, std::function<void()> completion) {
    (void)animated;  // the slide back is always animated
    if (isSelected()) setSelected(false, false);
    if (!hidden || containerView_->frame().minX() == 0) return;
    auto weak = weakView();
    View::animate(slideDuration, [this] { initCellFrame(0); },
                  [this, weak, completion = std::move(completion)](bool) {
                      // Held to the end of the callback, since the delegate may let go of the row
                      // in tellHidden().
                      const auto keep = weak.lock();
                      if (!keep) return;
                      tellHidden();
                      if (completion) completion();
                  });
}

void PanMenuCell::menuButtonAction(platform::Button& button) {
    if (auto d = panMenuDelegate()) d->panMenuCell(*this, button.tag());
}

void PanMenuCell::tellShown() {
    if (auto d = panMenuDelegate()) d->panMenuDidShowInCell(*this);
}

void PanMenuCell::tellHidden() {
    if (auto d = panMenuDelegate()) d->panMenuDidHideInCell(*this);
}

}  // namespace muyou
