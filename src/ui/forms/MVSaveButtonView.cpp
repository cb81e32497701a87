/*
 * Sets up the bar and its one button in the constructor.
 */
#include "ui/forms/MVSaveButtonView.h"

#include "platform/views/core/Screen.h"

namespace muyou {

using platform::Color;

MVSaveButtonView::MVSaveButtonView(const platform::Rect& frame) : View(frame) {
    setBackgroundColor(Color::rgb(245, 245, 245));
    // The button's width follows the screen, not the frame, and is fixed here: a 375-point screen
    // gives 315, leaving 30 on each side.
    const double screenWidth = platform::Screen::main().bounds().width();
    button = View::make<platform::Button>(platform::Rect(30, 51, screenWidth - 60, 40), platform::ButtonType::Custom);
    button->setTitle("保存");
    button->setBackgroundColor(Color::rgb(126, 206, 244));
    button->setClipsToBounds(true);
    button->setCornerRadius(5);
    addSubview(button);
}

}  // namespace muyou
