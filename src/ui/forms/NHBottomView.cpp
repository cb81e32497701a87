/*
 * Turns a list of items into a row of buttons and reports the taps on them. setItemArray replaces
 * the old panel with one built from the new items; each button carries its item's index as its
 * tag, by which buttonAction finds the item again before it calls selectBlock. Sizes are taken
 * from the bounds at that moment, so the frame has to be set before the items.
 */
#include "ui/forms/NHBottomView.h"

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "ui/photos/GraphicUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

NHBottomView::NHBottomView(const Rect& frame) : View(frame) {}

void NHBottomView::setItemArray(std::vector<BottomItem> items) {
    items_ = std::move(items);
    if (items_.empty()) return;
    if (bgView_) bgView_->removeFromSuperview();
    const Rect b = bounds();
    bgView_ = View::make(b);
    bgView_->setBackgroundColor(panelColor());
    addSubview(bgView_);

    // A 320-point bar with 4 items gives buttons 80 wide at x = 0, 80, 160 and 240.
    const double w = b.width() / double(items_.size());
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const BottomItem& item = items_[i];
        auto button = View::make<platform::Button>(Rect(double(i) * w, 0, w, b.height()));
        button->setBackgroundImage(GraphicUtil::createImageFromColor(Color::rgb(230, 230, 230)),
                                   platform::ControlStateHighlighted);
        button->setTag(int(i));
        button->setClipsToBounds(false);
        if (!item.icon.empty()) {
            const auto icon = platform::Image::named(item.icon);
            button->setImage(icon, platform::ControlStateNormal);
            button->setImage(icon, platform::ControlStateHighlighted);
            button->setImageEdgeInsets({0, -10, 0, 0});
            button->setTitleEdgeInsets({3, 0, 0, 0});
        } else {
            button->setTitleEdgeInsets({0, 10, 0, 10});
        }
        button->setTitle(item.title, platform::ControlStateNormal);
        button->setTitleColor(titleColor(), platform::ControlStateNormal);
        button->setTitleColor(titleColor(), platform::ControlStateHighlighted);
        button->titleLabel().setFont(titleFont);
        button->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Center);
        button->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
        button->addTarget(platform::ControlEventTouchUpInside,
                          [this](platform::Control& sender) { buttonAction(static_cast<platform::Button&>(sender)); },
                          this);
        bgView_->addSubview(button);
        // The first button needs no divider; each later one gets it on its left edge, 6 points
        // short of the bar's top and bottom.
        if (i > 0) {
            auto divider = View::make(Rect(double(i) * w, 6, 0.5, b.height() - 12));
            divider->setBackgroundColor(Color::gray());
            divider->setAlpha(0.7);
            bgView_->addSubview(divider);
        }
    }
    // Added last so that it lies over the buttons' top edge.
    auto topLine = View::make(Rect(0, 0, bgView_->bounds().width(), 0.5));
    topLine->setBackgroundColor(topLineColor());
    bgView_->addSubview(topLine);
}

void NHBottomView::buttonAction(platform::Button& button) {
    const int index = button.tag();
    // The old buttons stay up after an empty array is stored, so a tap can bring an index past the
    // end of items_; it is ignored.
    if (!selectBlock || index < 0 || std::size_t(index) >= items_.size()) return;
    const auto keep = weakView().lock();  // the block may close what holds the bar
    // Running a copy lets the block assign a new selectBlock without destroying the function being
    // executed.
    const SelectBlock block = selectBlock;
    block(*this, items_[std::size_t(index)].actionString);
}

}  // namespace muyou
