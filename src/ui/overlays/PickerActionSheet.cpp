/*
 * Builds a grid of buttons from the public arrays and slides it over the key window, with a
 * dimming layer as a separate view beneath it. Callers fill in the names, icons, title and
 * lineCount before show(), which reads them once. Both ways of closing meet in
 * dismissWithCompletion; a cancel is reported before the slide, a choice from its completion. The
 * sheet must be owned by a shared pointer, since showing and closing take one from it.
 */
#include "ui/overlays/PickerActionSheet.h"

#include "platform/core/Log.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "ui/forms/NHBottomView.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

double PickerActionSheet::panelHeight(std::size_t items, int lineCount, bool titled) {
    const std::size_t perRow = std::size_t(lineCount >= 1 ? lineCount : defaultLineCount);
    // Rounds up: 5 items at 4 a row give (5 + 3) / 4 = 2 rows, so a titled panel is 2 x 90 + 100 =
    // 280 high. No items give 0 rows and leave just the fixed part.
    const std::size_t rows = (items + perRow - 1) / perRow;
    return double(rows) * rowHeight + (titled ? 100 : 70);
}

PickerActionSheet::PickerActionSheet() = default;

PickerActionSheet::PickerActionSheet(std::weak_ptr<PickerActionSheetDelegate> delegate)
    : pickerDelegate(std::move(delegate)) {}

void PickerActionSheet::show() {
    platform::Window* window = platform::Application::shared().keyWindow();
    if (!window) {
        platform::logLine("PickerActionSheet: no key window to show on");
        return;
    }
    const auto self = std::static_pointer_cast<PickerActionSheet>(sharedFromThis());
    // The handlers below sit in views that the sheet itself owns; a strong pointer in them would
    // form a cycle and the sheet would never be freed.
    const std::weak_ptr<PickerActionSheet> weak = self;
    const double W = window->bounds().width(), H = window->bounds().height();
    // Loops over a copy, because each removal changes the list of subviews.
    for (const auto& old : std::vector<platform::ViewRef>(subviews())) old->removeFromSuperview();
    if (backgroundView_) backgroundView_->removeFromSuperview();

    backgroundView_ = View::make(window->bounds());
    backgroundView_->setBackgroundColor(Color::black());
    backgroundView_->setAlpha(0);
    backgroundView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(
        [weak](platform::GestureRecognizer&) {
            if (auto sheet = weak.lock()) sheet->dismiss();
        }));
    window->addSubview(backgroundView_);

    const bool titled = !title.empty();
    const double panel = panelHeight(nameArray.size(), lineCount, titled);
    sheetView_ = View::make(Rect(0, 0, W, panel));
    sheetView_->setBackgroundColor(Color::whiteColor());

    title_ = View::make<platform::Label>(Rect(0, 10, W, titled ? 35 : 5));
    title_->setBackgroundColor(Color::clear());
    title_->setTextColor(Color::rgb(51, 51, 51));
    title_->setFont(platform::Font::system(18));
    title_->setTextAlignment(platform::TextAlignment::Center);
    title_->setText(title);
    sheetView_->addSubview(title_);

    const int perRow = itemsPerRow();
    const double column = platform::Screen::main().points.width / perRow;
    // The title line takes 35 points or 5, so the grid starts at 10 + 35 + 8 = 53 with a title and
    // at 23 without. That difference of 30 is the one between 100 and 70 in panelHeight; the two
    // places must change together.
    const double gridTop = title_->frame().maxY() + 8;
    for (std::size_t i = 0; i < nameArray.size(); ++i) {
        // Fills row by row: at 4 a row, item 5 lands in row 1, column 1, both counted from 0.
        const int row = int(i) / perRow, col = int(i) % perRow;
        auto button = View::make<platform::Button>();
        // The tag carries the item's index to touchedButton.
        button->setTag(int(i));
        // An item without an icon name still gets its button and caption and can be tapped.
        if (i < iconArray.size()) button->setBackgroundImage(platform::Image::named(iconArray[i]));
        button->addTarget(platform::ControlEventTouchUpInside, [weak](platform::Control& sender) {
            if (auto sheet = weak.lock()) sheet->touchedButton(static_cast<platform::Button&>(sender));
        });
        button->setFrame(Rect(0, row * rowHeight + gridTop, iconSize, iconSize));
        // Moves the button, placed at x 0 above, to the middle of its column: columns 80 wide have
        // their centres at 40, 120, 200 and 280.
        button->setCenter({(col + 0.5) * column, button->center().y});
        sheetView_->addSubview(button);

        const Rect b = button->frame();
        auto caption = View::make<platform::Label>(Rect(b.minX() - 12, b.maxY() + 6, b.width() + 26, 15));
        caption->setText(nameArray[i]);
        caption->setBackgroundColor(Color::clear());
        caption->setTextColor(Color::rgb(51, 51, 51));
        caption->setFont(platform::Font::system(14));
        caption->setTextAlignment(platform::TextAlignment::Center);
        sheetView_->addSubview(caption);
    }

    bottom_ = View::make<NHBottomView>(Rect(0, panel - barHeight, W, barHeight));
    bottom_->titleFont = platform::Font::system(18);
    bottom_->setItemArray({BottomItem{"取消", "", ""}});
    bottom_->selectBlock = [weak](NHBottomView&, const std::string&) {
        if (auto sheet = weak.lock()) sheet->dismiss();
    };
    sheetView_->addSubview(bottom_);

    addSubview(sheetView_);
    // Taken off and added again so that a repeated show() puts the sheet above the new dimming
    // layer; `self` keeps it alive in between.
    removeFromSuperview();
    window->addSubview(self);
    // The slide starts just below the window. In a window 568 high, a panel of 190 rises from y
    // 568 to 378.
    setFrame(Rect(0, H, W, hiddenHeight));
    View::animate(slideDuration, 0, platform::AnimationCurve::EaseInOut, [this, W, H, panel] {
        backgroundView_->setAlpha(dimmedAlpha);
        setFrame(Rect(0, H - panel, W, panel));
    });
}

void PickerActionSheet::dismiss() {
    // The delegate may drop the last outside reference to the sheet during the call; this one
    // lasts until the slide has taken its own.
    const auto keep = weakView().lock();
    if (auto d = pickerDelegate.lock()) d->actionSheetDidCancel(*this);
    dismissWithCompletion({});
}

void PickerActionSheet::dismissWithCompletion(std::function<void()> completion) {
    platform::Window* window = this->window();
    const auto self = sharedFromThis();
    // The delegate may already have taken the sheet off its window on a cancel; the screen's size
    // then stands in.
    const platform::Size size = window ? window->bounds().size : platform::Screen::main().points;
    const auto background = backgroundView_;
    View::animate(slideDuration, [this, background, size] {
        if (background) background->setAlpha(0);
        setFrame(Rect(0, size.height, size.width, hiddenHeight));
    }, [self, background, completion = std::move(completion)](bool) {
        // The finished flag is ignored, so an interrupted slide also ends with the views removed
        // and the completion run.
        self->removeFromSuperview();
        if (background) background->removeFromSuperview();
        if (completion) completion();
    });
}

void PickerActionSheet::touchedButton(platform::Button& button) {
    const int index = button.tag();
    const auto self = std::static_pointer_cast<PickerActionSheet>(sharedFromThis());
    // The delegate is looked up after the slide, so one that has gone away by then is not called.
    dismissWithCompletion([self, index] {
        if (auto d = self->pickerDelegate.lock()) d->actionSheet(*self, index);
    });
}

}  // namespace muyou
