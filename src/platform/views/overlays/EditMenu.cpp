#include "platform/views/overlays/EditMenu.h"

#include <algorithm>
#include <cmath>

#include <cairo.h>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"

namespace platform {

namespace {

constexpr double itemPadding = 12;
constexpr double screenMargin = 8;
constexpr double statusBarHeight = 20;
const Font itemFont = Font::system(14);

Color bubbleColor() { return Color::white(0.1, 0.92); }

// Sees every touch that begins in the window and tells of those outside the menu; it never
// recognizes, so the touch goes on as if it were not there.
class TouchWatcher : public GestureRecognizer {
public:
    std::function<void(const Touch&)> onTouch;
    std::string className() const override { return "EditMenuTouchWatcher"; }

protected:
    void touchBegan(const Touch& touch) override {
        fail();
        if (onTouch) onTouch(touch);
    }
};

}  // namespace

// The bubble: item buttons side by side with hairlines between them, and the arrow.
class EditMenuView : public View {
public:
    std::string className() const override { return "EditMenuView"; }

    std::vector<std::shared_ptr<Button>> buttons;
    MenuArrowDirection arrow = MenuArrowDirection::Down;
    double arrowX = 0;  // in the view's coordinates
    std::shared_ptr<TouchWatcher> watcher;

    void draw(cairo_t* cr, const Rect&) override {
        const Rect b = bounds();
        const Rect bubble = arrow == MenuArrowDirection::Down ? Rect(b.x(), b.y(), b.width(), EditMenu::menuHeight)
                                                              : Rect(b.x(), b.maxY() - EditMenu::menuHeight, b.width(), EditMenu::menuHeight);
        setSourceColor(cr, bubbleColor());
        addRoundedRectPath(cr, bubble, 7);
        cairo_fill(cr);
        const double tip = arrow == MenuArrowDirection::Down ? b.maxY() : b.minY();
        const double base = arrow == MenuArrowDirection::Down ? bubble.maxY() : bubble.minY();
        cairo_move_to(cr, arrowX - EditMenu::arrowHeight, base);
        cairo_line_to(cr, arrowX, tip);
        cairo_line_to(cr, arrowX + EditMenu::arrowHeight, base);
        cairo_close_path(cr);
        cairo_fill(cr);
        setSourceColor(cr, Color::white(1, 0.3));
        for (std::size_t i = 1; i < buttons.size(); ++i) {
            const double x = buttons[i]->frame().minX();
            cairo_rectangle(cr, x - 0.5, bubble.minY(), 0.5, bubble.height());
        }
        cairo_fill(cr);
    }
};

EditMenu& EditMenu::shared() {
    static EditMenu menu;
    return menu;
}

void EditMenu::setMenuItems(std::vector<MenuItem> items) {
    items_ = std::move(items);
    if (isMenuVisible()) show(false);
}

void EditMenu::setTargetRect(const Rect& rect, View* view) {
    targetRect_ = rect;
    targetView_ = view ? view->weakView() : std::weak_ptr<View>();
}

bool EditMenu::isMenuVisible() const {
    return view_ && view_->window();
}

void EditMenu::setMenuVisible(bool visible, bool animated) {
    if (visible) {
        show(animated);
    } else {
        hide();
    }
}

Rect EditMenu::menuFrame() const {
    return isMenuVisible() ? view_->frame() : Rect();
}

View* EditMenu::menuView() const {
    return isMenuVisible() ? view_.get() : nullptr;
}

void EditMenu::show(bool animated) {
    hide();
    auto target = targetView_.lock();
    Window* window = target ? target->window() : nullptr;
    if (!window || items_.empty()) return;
    const Rect aim = target->convertRectTo(targetRect_, nullptr);

    view_ = View::make<EditMenuView>();
    double width = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto button = View::make<Button>();
        button->setTitle(items_[i].title);
        button->setTitleColor(Color::whiteColor());
        button->titleLabel().setFont(itemFont);
        button->addTarget(ControlEventTouchUpInside, [this, i](Control&) { perform(i); }, this);
        const double w = std::ceil(textSize(items_[i].title, itemFont).width) + 2 * itemPadding;
        button->setFrame(Rect(width, 0, w, menuHeight));
        width += w;
        view_->buttons.push_back(button);
        view_->addSubview(button);
    }
    // Above the target when the bubble fits under the status bar, else below it.
    const Rect bounds = window->bounds();
    const double height = menuHeight + arrowHeight;
    arrow_ = aim.minY() - height >= bounds.minY() + statusBarHeight ? MenuArrowDirection::Down : MenuArrowDirection::Up;
    const double y = arrow_ == MenuArrowDirection::Down ? aim.minY() - height : aim.maxY();
    const double x = std::clamp(aim.midX() - width / 2, bounds.minX() + screenMargin,
                                std::max(bounds.minX() + screenMargin, bounds.maxX() - screenMargin - width));
    view_->setFrame(Rect(x, y, width, height));
    view_->arrow = arrow_;
    view_->arrowX = std::clamp(aim.midX() - x, arrowHeight + 4, width - arrowHeight - 4);
    if (arrow_ == MenuArrowDirection::Up) {
        for (auto& button : view_->buttons) button->setFrame(button->frame().offsetBy(0, arrowHeight));
    }

    // A touch anywhere else puts the menu away.
    view_->watcher = std::make_shared<TouchWatcher>();
    view_->watcher->onTouch = [this, menu = std::weak_ptr<View>(view_)](const Touch& touch) {
        auto shown = menu.lock();
        if (!shown || shown != view_) return;
        if (!shown->bounds().contains(shown->convertPointFrom(touch.locationInWindow, nullptr))) hide();
    };
    window->addGestureRecognizer(view_->watcher);
    window->addSubview(view_);
    if (animated) {
        view_->setAlpha(0);
        View::animate(0.1, [&] { view_->setAlpha(1); });
    }
}

void EditMenu::hide() {
    if (!view_) return;
    const auto gone = std::move(view_);
    if (View* host = gone->watcher ? gone->watcher->view() : nullptr) host->removeGestureRecognizer(gone->watcher.get());
    gone->removeFromSuperview();
}

void EditMenu::perform(std::size_t index) {
    if (index >= items_.size()) return;
    const auto action = items_[index].action;
    hide();
    if (action) action();
}

void EditMenu::reset() {
    hide();
    items_.clear();
    targetRect_ = {};
    targetView_.reset();
}

}  // namespace platform
