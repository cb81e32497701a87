#include "account/NextButtonView.h"

namespace muyou {

NextButtonView::NextButtonView(const platform::Rect& frame, ClickBlock clickSuccess)
    : View(frame), clickBlock(std::move(clickSuccess)) {
    nextBtn = View::make<platform::Button>(platform::Rect(0, 0, frame.size.width, frame.size.height),
                                           platform::ButtonType::Custom);
    nextBtn->setBackgroundColor(platform::Color::rgb(126, 206, 244));
    nextBtn->setTitle("下一步");
    nextBtn->setTitleColor(platform::Color::whiteColor());
    // The button lives inside this view, so the view is there whenever the button is tapped.
    nextBtn->addTarget(
        platform::ControlEventTouchUpInside, [this](platform::Control&) { doNextBtnAction(); }, this);
    addSubview(nextBtn);
}

void NextButtonView::doNextBtnAction() {
    if (clickBlock) clickBlock();
}

}  // namespace muyou
