#include "platform/testing/ui/Driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <stdexcept>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/core/RunLoop.h"
#include "platform/views/overlays/AlertPanel.h"
#include "platform/views/core/Application.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Control.h"
#include "platform/views/core/EventDispatch.h"
#include "platform/views/controls/Label.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/render/Render.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/TabBarController.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/overlays/Toast.h"

namespace platform::test {

namespace {

Rect inWindow(const View& view) {
    return view.convertRectTo(view.bounds(), nullptr);
}

// Whether `view` is drawn opaque over the whole of `area` (window coordinates).
bool coversOpaquely(const View& view, const Rect& area) {
    if (view.isHidden() || view.alpha() < 0.99) return false;
    const auto background = view.backgroundColor();
    return background && background->a >= 0.99 && inWindow(view).contains(area);
}

// Depth first, front-most first: later subviews before earlier ones, a view before its
// superview.
void collectFrontFirst(View& view, std::vector<View*>& out) {
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collectFrontFirst(**it, out);
    out.push_back(&view);
}

// The UTF-8 characters of `text`, one keystroke each.
std::vector<std::string> keystrokes(const std::string& text) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        keys.push_back(text.substr(i, length));
        i += length;
    }
    return keys;
}

}  // namespace

Window& Driver::window() const {
    Window* key = Application::shared().keyWindow();
    if (!key) {
        ADD_FAILURE() << "there is no key window";
        throw std::logic_error("no key window");
    }
    return *key;
}

// --- Finding ---

Rect Driver::visibleRect(const View& view) const {
    Window& win = window();
    if (view.window() != &win) return {};
    Rect visible = inWindow(view);
    for (const View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() < 0.01) return {};
        if (v != &view && v->clipsToBounds()) visible = visible.intersection(inWindow(*v));
    }
    return visible.intersection(win.bounds());
}

bool Driver::isOnScreen(const View& view) const {
    const Rect visible = visibleRect(view);
    if (visible.isEmpty()) return false;
    // Covered when a view drawn above it (a later sibling of it or of an ancestor) hides it all.
    for (const View* v = &view; v->superview(); v = v->superview()) {
        const auto& siblings = v->superview()->subviews();
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& s) { return s.get() == v; });
        for (++it; it != siblings.end(); ++it) {
            if (coversOpaquely(**it, visible)) return false;
        }
    }
    return true;
}

std::vector<View*> Driver::findAll(const std::function<bool(const View&)>& match, bool all) const {
    Window& win = window();
    win.layoutIfNeeded();
    std::vector<View*> views;
    collectFrontFirst(win, views);
    std::vector<View*> found;
    for (View* v : views) {
        if (match(*v) && (all || isOnScreen(*v))) found.push_back(v);
    }
    return found;
}

std::optional<std::string> Driver::textOf(const View& view) {
    if (auto* label = dynamic_cast<const Label*>(&view)) return label->text();
    if (auto* button = dynamic_cast<const Button*>(&view)) return button->currentTitle();
    if (auto* field = dynamic_cast<const TextField*>(&view)) return field->text().empty() ? field->placeholder() : field->text();
    if (auto* text = dynamic_cast<const PlaceholderTextView*>(&view)) return text->showsPlaceholder() ? text->placeholder() : text->text();
    if (auto* text = dynamic_cast<const TextView*>(&view)) return text->text();
    return std::nullopt;
}

std::vector<View*> Driver::findByText(const std::string& text, bool all) const {
    auto found = findAll([&](const View& v) { return textOf(v) == text; }, all);
    std::erase_if(found, [&](View* v) {
        return std::any_of(found.begin(), found.end(), [&](View* other) { return other != v && v->isDescendantOf(other); });
    });
    return found;
}

std::vector<View*> Driver::findByClass(const std::string& className, bool all) const {
    return findAll([&](const View& v) { return v.className() == className; }, all);
}

View* Driver::findByTag(int tag, bool all) const {
    auto found = findAll([&](const View& v) { return v.tag() == tag; }, all);
    return found.empty() ? nullptr : found.front();
}

View* Driver::findByAccessibilityLabel(const std::string& label, bool all) const {
    auto found = findAll([&](const View& v) { return v.accessibilityLabel() == label; }, all);
    return found.empty() ? nullptr : found.front();
}

// --- Gestures ---

void Driver::touch(TouchPhase phase, Point point) const {
    window().sendTouch(phase, point);
}

std::optional<Point> Driver::tapPoint(const View& view) const {
    window().layoutIfNeeded();
    const Rect visible = visibleRect(view);
    if (visible.isEmpty()) return std::nullopt;
    return Point{visible.midX(), visible.midY()};
}

const View* Driver::tapAt(Point windowPoint, int tapCount) {
    ViewRef hit;
    for (int i = 0; i < std::max(tapCount, 1); ++i) {
        if (i > 0) advance(0.1);  // the next tap of a series, well within its interval
        touch(TouchPhase::Began, windowPoint);
        hit = touchedView() ? touchedView()->sharedFromThis() : nullptr;
        touch(TouchPhase::Ended, windowPoint);
        RunLoop::main().runUntilIdle();
    }
    return hit.get();
}

bool Driver::tap(const View& view, int tapCount) {
    const auto point = tapPoint(view);
    if (!point) return false;
    const View* hit = tapAt(*point, tapCount);
    return hit && (hit == &view || hit->isDescendantOf(&view));
}

bool Driver::tap(const std::string& text) {
    const auto found = findByText(text);
    if (found.empty()) {
        ADD_FAILURE() << "no view on screen shows \"" << text << "\"\n" << dumpTree();
        return false;
    }
    return tap(*found.front());
}

bool Driver::longPress(const View& view, double seconds) {
    const auto point = tapPoint(view);
    if (!point) return false;
    touch(TouchPhase::Began, *point);
    const ViewRef hit = touchedView() ? touchedView()->sharedFromThis() : nullptr;
    advance(seconds);
    touch(TouchPhase::Ended, *point);
    RunLoop::main().runUntilIdle();
    return hit && (hit.get() == &view || hit->isDescendantOf(&view));
}

void Driver::drag(Point from, Point to, double seconds, int steps) {
    steps = std::max(steps, 1);
    touch(TouchPhase::Began, from);
    for (int i = 1; i <= steps; ++i) {
        advance(seconds / steps);
        const double t = double(i) / steps;
        touch(TouchPhase::Moved, {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t});
    }
    touch(TouchPhase::Ended, to);
    RunLoop::main().runUntilIdle();
}

bool Driver::swipe(const View& view, double dx, double dy) {
    const auto point = tapPoint(view);
    if (!point) return false;
    drag(*point, {point->x + dx, point->y + dy});
    return true;
}

// --- Typing ---

void Driver::typeText(const std::string& text) {
    Responder* responder = Responder::firstResponder();
    auto* field = dynamic_cast<TextField*>(responder);
    auto* textView = dynamic_cast<TextView*>(responder);
    if (!field && !textView) {
        ADD_FAILURE() << "no text field or text view is first responder to type \"" << text << "\" into";
        return;
    }
    const ViewRef keep = static_cast<View*>(responder)->sharedFromThis();
    for (const std::string& key : keystrokes(text)) {
        if (field) field->insertText(key);
        else textView->insertText(key);
        RunLoop::main().runUntilIdle();
    }
}

bool Driver::typeInto(const View& field, const std::string& text) {
    tap(field);
    if (!field.isFirstResponder()) {
        ADD_FAILURE() << "tapping the " << field.className() << " did not make it first responder";
        return false;
    }
    typeText(text);
    return true;
}

void Driver::deleteBackward(int count) {
    Responder* responder = Responder::firstResponder();
    for (int i = 0; i < count; ++i) {
        if (auto* field = dynamic_cast<TextField*>(responder)) field->deleteBackward();
        else if (auto* textView = dynamic_cast<TextView*>(responder)) textView->deleteBackward();
        else ADD_FAILURE() << "no text field or text view is first responder";
    }
    RunLoop::main().runUntilIdle();
}

// --- Bars, alerts and sheets ---

bool Driver::tapTab(std::size_t index) {
    const auto bars = findAll<TabBar>();
    if (bars.empty() || index >= bars.front()->buttons().size()) {
        ADD_FAILURE() << "no tab " << index << " on screen";
        return false;
    }
    return tap(*bars.front()->buttons()[index]);
}

bool Driver::tapTab(const std::string& title) {
    for (TabBar* bar : findAll<TabBar>()) {
        for (auto& button : bar->buttons()) {
            if (button->title() == title) return tap(*button);
        }
    }
    ADD_FAILURE() << "no tab \"" << title << "\" on screen";
    return false;
}

bool Driver::tapBack() {
    for (NavigationBar* bar : findAll<NavigationBar>()) {
        if (bar->backButton() && isOnScreen(*bar->backButton())) return tap(*bar->backButton());
    }
    ADD_FAILURE() << "no back button on screen";
    return false;
}

bool Driver::tapAlertButton(const std::string& title) {
    const auto panels = findAll<AlertPanel>();
    if (panels.empty()) {
        ADD_FAILURE() << "no alert or sheet on screen";
        return false;
    }
    Button* button = panels.front()->buttonWithTitle(title);
    if (!button) {
        ADD_FAILURE() << "the alert \"" << panels.front()->title() << "\" has no button \"" << title << "\"";
        return false;
    }
    return tap(*button);
}

// --- Reading the screen ---

std::vector<std::string> Driver::toasts() const {
    std::vector<std::string> texts;
    for (Toast* toast : findAll<Toast>()) texts.push_back(toast->text());
    return texts;
}

void Driver::expectToast(const std::string& text) const {
    const auto shown = toasts();
    if (std::find(shown.begin(), shown.end(), text) != shown.end()) return;
    ADD_FAILURE() << "no toast \"" << text << "\" on screen; toasts: " << fmt::format("{}", fmt::join(shown, " | "));
}

std::vector<std::string> Driver::huds() const {
    std::vector<std::string> texts;
    for (View* v : findAll([](const View& v) { return dynamic_cast<const ProgressHUD*>(&v) || dynamic_cast<const StatusHUD*>(&v); })) {
        if (auto* status = dynamic_cast<StatusHUD*>(v)) {
            texts.push_back(status->text());
            continue;
        }
        auto* hud = static_cast<ProgressHUD*>(v);
        texts.push_back(hud->detailsLabelText().empty() ? hud->labelText()
                                                        : hud->labelText() + "\n" + hud->detailsLabelText());
    }
    return texts;
}

std::vector<Driver::ShownAlert> Driver::alerts() const {
    std::vector<ShownAlert> shown;
    for (AlertPanel* panel : findAll<AlertPanel>()) {
        ShownAlert alert{panel->title(), panel->message(), {}};
        for (std::size_t i = 0; i < panel->buttonCount(); ++i) alert.buttons.push_back(panel->buttonTitle(i));
        shown.push_back(std::move(alert));
    }
    return shown;
}

ViewController* Driver::topController() const {
    ViewController* c = window().rootViewController().get();
    while (c) {
        if (auto* presented = c->presentedViewController()) {
            c = presented;
        } else if (auto* tabs = dynamic_cast<TabBarController*>(c); tabs && tabs->selectedViewController()) {
            c = tabs->selectedViewController();
        } else if (auto* nav = dynamic_cast<NavigationController*>(c); nav && nav->topViewController()) {
            c = nav->topViewController();
        } else {
            break;
        }
    }
    return c;
}

// --- Time and output ---

void Driver::advance(double seconds) {
    RunLoop::main().advance(Duration(seconds));
}

namespace {
void dump(const View& view, int depth, std::ostringstream& out) {
    const Rect f = view.frame();
    out << std::string(std::size_t(depth) * 2, ' ') << view.className()
        << fmt::format(" ({:g},{:g} {:g}x{:g})", f.x(), f.y(), f.width(), f.height());
    if (auto* controller = view.owningController()) out << " <" << controller->className() << ">";
    if (const auto text = Driver::textOf(view); text && !text->empty()) out << " \"" << *text << "\"";
    if (view.tag() != 0) out << " tag=" << view.tag();
    if (!view.accessibilityLabel().empty()) out << " label=\"" << view.accessibilityLabel() << "\"";
    if (view.isHidden()) out << " hidden";
    if (view.alpha() < 1) out << fmt::format(" alpha={:g}", view.alpha());
    if (!view.isUserInteractionEnabled()) out << " no-touch";
    if (auto* control = dynamic_cast<const Control*>(&view); control && !control->isEnabled()) out << " disabled";
    if (view.isFirstResponder()) out << " first-responder";
    out << "\n";
    for (auto& sub : view.subviews()) dump(*sub, depth + 1, out);
}
}  // namespace

std::string Driver::dumpTree(const View* root) const {
    const View& from = root ? *root : window();
    const_cast<View&>(from).layoutIfNeeded();
    std::ostringstream out;
    dump(from, 0, out);
    return out.str();
}

bool Driver::snapshot(const std::filesystem::path& file) const {
    return renderToPng(window(), file);
}

}  // namespace platform::test
