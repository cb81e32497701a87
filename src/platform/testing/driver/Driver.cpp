#include "platform/testing/driver/Driver.h"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/core/RunLoop.h"
#include "platform/views/core/Animation.h"
#include "platform/views/overlays/AlertPanel.h"
#include "platform/views/core/Application.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Control.h"
#include "platform/views/core/EventDispatch.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/controls/Label.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/render/Render.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/TabBar.h"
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

std::string keyboardName(KeyboardType type) {
    switch (type) {
        case KeyboardType::Default: return "default keyboard";
        case KeyboardType::ASCIICapable: return "ASCII keyboard";
        case KeyboardType::NumbersAndPunctuation: return "numbers and punctuation keyboard";
        case KeyboardType::URL: return "URL keyboard";
        case KeyboardType::NumberPad: return "number pad";
        case KeyboardType::PhonePad: return "phone pad";
        case KeyboardType::NamePhonePad: return "name and phone pad";
        case KeyboardType::EmailAddress: return "e-mail keyboard";
        case KeyboardType::DecimalPad: return "decimal pad";
    }
    return "keyboard";
}

// The order views are drawn in: a view before its subviews, earlier subviews first.
void collectDrawOrder(const View& view, std::unordered_map<const View*, std::size_t>& order) {
    order.emplace(&view, order.size());
    for (const auto& sub : view.subviews()) collectDrawOrder(*sub, order);
}

// The UTF-8 characters of `text`, one keystroke each.
std::vector<std::string> keystrokes(const std::string& text) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t next = nextCharacter(text, i);
        keys.push_back(text.substr(i, next - i));
        i = next;
    }
    return keys;
}

// One line naming a view for failure messages: class, frame in the window, text.
std::string describe(const View& view) {
    const Rect f = inWindow(view);
    std::string out = view.className() + fmt::format(" ({:g},{:g} {:g}x{:g})", f.x(), f.y(), f.width(), f.height());
    if (const auto text = Driver::textOf(view); text && !text->empty()) out += " \"" + *text + "\"";
    return out;
}

// Names the view drawn above `target` that took its touch, and the overlay it belongs to (the
// outermost view holding it that does not hold the target), when that is another.
std::string describeCover(const View& hit, const View& target) {
    const View* layer = &hit;
    while (layer->superview() && !target.isDescendantOf(layer->superview())) layer = layer->superview();
    return layer == &hit ? describe(hit) : describe(hit) + " in " + describe(*layer);
}

std::string describeAll(const std::vector<View*>& views) {
    std::vector<std::string> lines;
    for (const View* v : views) lines.push_back(describe(*v));
    return fmt::format("{}", fmt::join(lines, "; "));
}

// Whether a tap on `hit` does something: it or a view it lies in is a control, has a tap
// recogniser, takes text input or handles taps itself (a tab).
bool takesTaps(const View& hit) {
    for (const View* v = &hit; v; v = v->superview()) {
        if (dynamic_cast<const Control*>(v) || dynamic_cast<const TabBarButton*>(v)) return true;
        if (v->canBecomeFirstResponder()) return true;
        for (const auto& r : v->gestureRecognizers()) {
            if (r->isEnabled() && dynamic_cast<const TapGestureRecognizer*>(r.get())) return true;
        }
    }
    return false;
}

// Points of `area` to try a tap at: the centre first, then others nearer the centre first.
std::vector<Point> tapPoints(const Rect& area) {
    static constexpr double fractions[] = {0.5, 0.3, 0.7, 0.1, 0.9};
    std::vector<Point> points;
    for (double fy : fractions) {
        for (double fx : fractions) points.push_back({area.x() + area.width() * fx, area.y() + area.height() * fy});
    }
    const Point c{area.midX(), area.midY()};
    std::stable_sort(points.begin(), points.end(), [&](Point a, Point b) {
        return std::hypot(a.x - c.x, a.y - c.y) < std::hypot(b.x - c.x, b.y - c.y);
    });
    return points;
}

}  // namespace

Window& Driver::window() const {
    Window* key = Application::shared().keyWindow();
    if (!key) {
        failure() << "there is no key window";
        throw DriverFailure("no key window");
    }
    return *key;
}

namespace {
Driver::FailureReporter& reporterInForce() {
    static Driver::FailureReporter reporter;
    return reporter;
}
}  // namespace

void Driver::setFailureReporter(FailureReporter reporter) {
    reporterInForce() = std::move(reporter);
}

const Driver::FailureReporter& Driver::failureReporter() {
    return reporterInForce();
}

void Driver::reportFailure(Where where, const std::string& message) {
    if (const auto& reporter = reporterInForce()) {
        reporter(where.file_name(), static_cast<int>(where.line()), message);
        return;
    }
    std::fprintf(stderr, "%s:%u: %s\n", where.file_name(), static_cast<unsigned>(where.line()), message.c_str());
}

void Driver::fail(Where where, const std::string& message) const {
    std::string tree;
    if (Application::shared().keyWindow()) tree = "\nThe view tree:\n" + dumpTree();
    reportFailure(where, message + tree);
}

// --- Scope ---

Driver Driver::within(const View& scope) const {
    Driver scoped = *this;
    scoped.scoped_ = true;
    scoped.scope_ = std::static_pointer_cast<const View>(scope.weak_from_this().lock());
    return scoped;
}

bool Driver::inScope(const View& view) const {
    if (!scoped_) return true;
    const auto scope = scope_.lock();
    return scope && view.isDescendantOf(scope.get());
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

namespace {
// The opaque view drawn above `view` (a later sibling of it or of an ancestor) that hides all
// of `visible`, if any.
const View* opaqueCover(const View& view, const Rect& visible) {
    for (const View* v = &view; v->superview(); v = v->superview()) {
        const auto& siblings = v->superview()->subviews();
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& s) { return s.get() == v; });
        for (++it; it != siblings.end(); ++it) {
            if (coversOpaquely(**it, visible)) return it->get();
        }
    }
    return nullptr;
}
}  // namespace

namespace {

using ViewSet = std::unordered_set<const View*>;

// Inside a container, the root views of the children it does not show: in a navigation stack
// every screen's but the top one's (a screen pushed over or popped off keeps its view there while
// it moves), in a tab bar controller every tab's but the selected one's; then the same inside the
// children it shows. Other controllers show all of their children.
void collectUnshownChildren(ViewController& controller, ViewSet& behind) {
    ViewController* front = nullptr;
    if (auto* stack = dynamic_cast<NavigationController*>(&controller)) {
        front = stack->topViewController();
    } else if (auto* tabs = dynamic_cast<TabBarController*>(&controller)) {
        front = tabs->selectedViewController();
    } else {
        for (const auto& child : controller.childViewControllers()) collectUnshownChildren(*child, behind);
        return;
    }
    if (controller.isViewLoaded()) {
        for (const auto& sub : controller.view()->subviews()) {
            if (const ViewController* owner = sub->owningController(); owner && owner != front) behind.insert(sub.get());
        }
    }
    if (front) collectUnshownChildren(*front, behind);
}

// The root views of the screens in `window` that a screen in front hides: under a full-screen
// presentation, the screens it was presented over (an over-full-screen one, such as an alert,
// leaves them in sight), and the children their containers do not show.
ViewSet screensBehind(const Window& window) {
    std::vector<ViewController*> chain;
    for (ViewController* c = window.rootViewController().get(); c; c = c->presentedViewController()) chain.push_back(c);
    std::size_t front = 0;
    for (std::size_t i = 1; i < chain.size(); ++i) {
        if (chain[i]->modalPresentationStyle() == ModalPresentationStyle::FullScreen) front = i;
    }
    ViewSet behind;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        if (i < front) {
            if (chain[i]->isViewLoaded()) behind.insert(chain[i]->view().get());
        } else {
            collectUnshownChildren(*chain[i], behind);
        }
    }
    return behind;
}

// The view of `behind` that `view` lies in, or none.
const View* hiddenAncestor(const View& view, const ViewSet& behind) {
    for (const View* v = &view; v; v = v->superview()) {
        if (behind.contains(v)) return v;
    }
    return nullptr;
}

// Like collectFrontFirst, leaving out the subtrees rooted at `skip`.
void collectFrontFirstExcept(View& view, const ViewSet& skip, std::vector<View*>& out) {
    if (skip.contains(&view)) return;
    const auto& subviews = view.subviews();
    for (auto it = subviews.rbegin(); it != subviews.rend(); ++it) collectFrontFirstExcept(**it, skip, out);
    out.push_back(&view);
}

}  // namespace

const View* Driver::screenBehind(const View& view) const {
    Window& win = window();
    if (view.window() != &win) return nullptr;
    return hiddenAncestor(view, screensBehind(win));
}

bool Driver::isOnScreen(const View& view) const {
    return !screenBehind(view) && isVisibleInWindow(view);
}

bool Driver::isVisibleInWindow(const View& view) const {
    const Rect visible = visibleRect(view);
    return !visible.isEmpty() && !opaqueCover(view, visible);
}

std::vector<View*> Driver::findAll(const std::function<bool(const View&)>& match, bool all) const {
    Window& win = window();
    if (scoped_ && scope_.expired()) {
        failure() << "the view a within() driver looks in has gone";
        return {};
    }
    win.layoutIfNeeded();
    std::vector<View*> views;
    // Only the screen in front counts: what other screens hide is left out with its subtree.
    collectFrontFirstExcept(win, all ? ViewSet{} : screensBehind(win), views);
    std::vector<View*> found;
    for (View* v : views) {
        if (inScope(*v) && match(*v) && (all || isVisibleInWindow(*v))) found.push_back(v);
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
    if (found.empty()) {
        // "TEXT[N]", where nothing shows that text itself: the N-th view showing TEXT, counted in
        // reading order (top to bottom, then left to right), for two fields with one placeholder.
        const auto open = text.rfind('[');
        if (open != std::string::npos && open > 0 && text.size() - open >= 3 && text.size() - open <= 5 &&
            text.back() == ']') {
            int place = 0;
            for (std::size_t i = open + 1; i + 1 < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9') return found;
                place = place * 10 + (text[i] - '0');
            }
            auto among = findByText(text.substr(0, open), all);
            sortInReadingOrder(among);
            if (place >= 1 && place <= static_cast<int>(among.size())) found.push_back(among[place - 1]);
        }
    }
    return found;
}

void Driver::sortInReadingOrder(std::vector<View*>& views) {
    auto origin = [](const View* v) { return v->convertRectTo(v->bounds(), nullptr); };
    std::stable_sort(views.begin(), views.end(), [&](const View* a, const View* b) {
        const Rect ra = origin(a), rb = origin(b);
        if (ra.minY() != rb.minY()) return ra.minY() < rb.minY();
        return ra.minX() < rb.minX();
    });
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

View& Driver::find(const std::string& text, Where where) const {
    return one(findByText(text), "find(\"" + text + "\")", {"shows", "show"}, "\"" + text + "\"", where);
}

View& Driver::one(const std::vector<View*>& found, const std::string& call, std::pair<const char*, const char*> verb,
                  const std::string& what, Where where) const {
    if (found.size() == 1) return *found.front();
    if (found.empty()) {
        fail(where, fmt::format("{}: no view on screen {} {}", call, verb.first, what));
    } else {
        std::vector<View*> ordered = found;
        sortInReadingOrder(ordered);
        fail(where, fmt::format("{}: {} views on screen {} {}: {}\n(a script names one by its place among them, "
                                "top to bottom, as TEXT[1] to TEXT[{}])",
                                call, found.size(), verb.second, what, describeAll(ordered), found.size()));
    }
    throw DriverFailure(call + " found " + std::to_string(found.size()) + " views");
}

std::string Driver::typeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    if (out.starts_with("platform::")) out.erase(0, 10);
    return out;
}

// --- Taps and gestures ---

void Driver::touch(TouchPhase phase, Point point) const {
    window().sendTouch(phase, point);
}

Driver::Reach Driver::reach(const View& view) const {
    Window& win = window();
    win.layoutIfNeeded();
    if (view.window() != &win) return {std::nullopt, nullptr, "is not in the key window"};
    if (const View* screen = screenBehind(view)) {
        const ViewController* owner = screen->owningController();
        const ViewController* top = topController();
        return {std::nullopt, nullptr,
                "lies on the screen of the " + (owner ? owner->className() : describe(*screen)) +
                    ", which the screen in front" + (top ? " (the " + top->className() + ")" : std::string()) +
                    " hides"};
    }
    for (const View* v = &view; v; v = v->superview()) {
        if (!v->isHidden() && v->alpha() >= 0.01) continue;
        const std::string whose = v == &view ? "" : " (it lies in " + describe(*v) + ")";
        if (v->isHidden()) return {std::nullopt, nullptr, "is hidden" + whose};
        return {std::nullopt, nullptr, fmt::format("is transparent (alpha {:g}){}", v->alpha(), whose)};
    }
    const Rect visible = visibleRect(view);
    if (visible.isEmpty()) return {std::nullopt, nullptr, "is off screen"};
    for (const View* v = &view; v; v = v->superview()) {
        if (auto* control = dynamic_cast<const Control*>(v); control && !control->isEnabled()) {
            return {std::nullopt, nullptr, v == &view ? "is disabled" : "lies in the disabled " + describe(*v)};
        }
    }
    if (const View* cover = opaqueCover(view, visible)) return {std::nullopt, nullptr, "is covered by " + describe(*cover)};
    if (win.isHidden() || Application::shared().isIgnoringInteractionEvents()) {
        return {std::nullopt, nullptr, "cannot be touched: the window takes no touches now"};
    }

    // The touch must land on the view or inside it; on a view that takes no touches itself it
    // passes through to what lies under it (drawn before it), never to a view drawn above it.
    std::unordered_map<const View*, std::size_t> order;
    collectDrawOrder(win, order);
    const std::size_t rank = order.at(&view);
    auto lands = [&](const View* hit) {
        if (!hit) return false;
        if (hit->isDescendantOf(&view)) return true;
        return !view.isUserInteractionEnabled() && order.at(hit) < rank;
    };
    auto hitAt = [&](Point p) { return win.hitTest(win.convertPointFrom(p, nullptr)); };
    for (Point p : tapPoints(visible)) {
        if (View* hit = hitAt(p); lands(hit)) return {p, hit->sharedFromThis(), {}};
    }

    const View* hit = hitAt({visible.midX(), visible.midY()});
    if (!hit) return {std::nullopt, nullptr, "takes no touch: nothing is hit there"};
    if (order.at(hit) > rank) return {std::nullopt, nullptr, "is covered by " + describeCover(*hit, view)};
    std::string why;
    for (const View* v = &view; v; v = v->superview()) {
        if (!v->isUserInteractionEnabled()) {
            why = v == &view ? " (it takes no touches)" : " (it lies in " + describe(*v) + ", which takes no touches)";
            break;
        }
        if (why.empty() && v->superview() && !v->superview()->bounds().contains(v->frame())) {
            why = " (it sticks out of " + describe(*v->superview()) + ", which takes touches only inside its bounds)";
        }
    }
    return {std::nullopt, nullptr, "gets no touch: it lands on " + describe(*hit) + why};
}

bool Driver::touchChecked(const View& view, int tapCount, double hold, const std::string& call, Where where) {
    const auto keep = view.weak_from_this().lock();  // the tap may drop it
    const Reach r = reach(view);
    if (!r.point) {
        fail(where, call + ": the " + describe(view) + " " + r.problem);
        return false;
    }
    // A series of taps arrives as separate taps close in time, as a finger makes them.
    ViewRef hit;
    for (int i = 0; i < std::max(tapCount, 1); ++i) {
        if (i > 0) advance(0.1);  // the next tap of a series, well within its interval
        touch(TouchPhase::Began, *r.point);
        hit = touchedView() ? touchedView()->sharedFromThis() : nullptr;
        if (hold > 0) advance(hold);
        touch(TouchPhase::Ended, *r.point);
        RunLoop::main().runUntilIdle();
        if (hit != r.hit) break;
    }
    if (hit != r.hit) {
        fail(where, call + ": the touch meant for the " + describe(view) + " landed on " +
                        (hit ? describe(*hit) : std::string("nothing")));
        return false;
    }
    return true;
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

bool Driver::tap(const View& view, int tapCount, Where where) {
    return touchChecked(view, tapCount, 0, "tap(" + describe(view) + ")", where);
}

bool Driver::tap(const std::string& text, Where where) {
    const std::string call = "tap(\"" + text + "\")";
    const auto found = findByText(text);
    if (found.empty()) {
        // Say why the ones in the window cannot be seen.
        std::vector<std::string> unseen;
        for (View* v : findByText(text, true)) unseen.push_back(describe(*v) + " " + reach(*v).problem);
        fail(where, call + ": no view on screen shows \"" + text + "\"" +
                        (unseen.empty() ? "" : fmt::format(" (in the window: {})", fmt::join(unseen, "; "))));
        return false;
    }
    const View* target = found.front();
    if (found.size() > 1) {
        // Several show it: the one a tap on which does something is meant.
        std::vector<View*> tappable;
        for (View* v : found) {
            const Reach r = reach(*v);
            if (r.point && takesTaps(*r.hit)) tappable.push_back(v);
        }
        if (tappable.size() != 1) {
            fail(where, fmt::format("{}: {} views on screen show \"{}\" and {} of them take a tap: {}; narrow the search "
                                    "with within(view)",
                                    call, found.size(), text, tappable.size(), describeAll(found)));
            return false;
        }
        target = tappable.front();
    }
    return touchChecked(*target, 1, 0, call, where);
}

bool Driver::longPress(const View& view, double seconds, Where where) {
    return touchChecked(view, 1, seconds, "longPress(" + describe(view) + ")", where);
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

bool Driver::swipe(const View& view, double dx, double dy, Where where) {
    const Reach r = reach(view);
    if (!r.point) {
        fail(where, "swipe(" + describe(view) + "): the " + describe(view) + " " + r.problem);
        return false;
    }
    drag(*r.point, {r.point->x + dx, r.point->y + dy});
    return true;
}

// --- Typing ---

bool Driver::typeText(const std::string& text, Where where) {
    if (!Keyboard::input()) {
        const Responder* responder = Responder::firstResponder();
        const auto* view = dynamic_cast<const View*>(responder);
        const std::string who = view ? "the " + view->className() : "none";
        if (responder && responder->inputView()) {
            fail(where, "the first responder (" + who + ") shows its input view, not a keyboard, to type \"" + text +
                            "\" on");
        } else {
            fail(where, "no keyboard is shown to type \"" + text + "\" on (first responder: " + who + ")");
        }
        return false;
    }
    for (const std::string& key : keystrokes(text)) {
        const KeyboardType type = Keyboard::input() ? Keyboard::input()->keyboardType() : KeyboardType::Default;
        switch (Keyboard::typeKey(key)) {
            case KeyPress::Typed: break;
            case KeyPress::NoSuchKey:
                fail(where, "the " + keyboardName(type) + " has no key \"" + (key == "\n" ? "return" : key) +
                                "\" (typing \"" + text + "\")");
                return false;
            case KeyPress::NoKeyboard:
                fail(where, "the keyboard went away before \"" + key + "\" of \"" + text + "\"");
                return false;
        }
        RunLoop::main().runUntilIdle();
    }
    return true;
}

bool Driver::typeInto(const View& field, const std::string& text, Where where) {
    if (!tap(field, 1, where)) return false;
    if (!field.isFirstResponder()) {
        fail(where, "tapping the " + describe(field) + " did not make it first responder");
        return false;
    }
    return typeText(text, where);
}

bool Driver::deleteBackward(int count, Where where) {
    for (int i = 0; i < count; ++i) {
        if (Keyboard::pressDelete() != KeyPress::Typed) {
            fail(where, "no keyboard is shown to press delete on");
            return false;
        }
    }
    RunLoop::main().runUntilIdle();
    return true;
}

// --- Bars, alerts and sheets ---

bool Driver::tapTab(std::size_t index, Where where) {
    const auto bars = findAll<TabBar>();
    if (bars.empty() || index >= bars.front()->buttons().size()) {
        fail(where, "no tab " + std::to_string(index) + " on screen");
        return false;
    }
    return tap(*bars.front()->buttons()[index], 1, where);
}

bool Driver::tapTab(const std::string& title, Where where) {
    for (TabBar* bar : findAll<TabBar>()) {
        for (auto& button : bar->buttons()) {
            if (button->title() == title) return tap(*button, 1, where);
        }
    }
    fail(where, "no tab \"" + title + "\" on screen");
    return false;
}

bool Driver::tapBack(Where where) {
    for (NavigationBar* bar : findAll<NavigationBar>()) {
        if (bar->backButton() && isOnScreen(*bar->backButton())) return tap(*bar->backButton(), 1, where);
    }
    fail(where, "no back button on screen");
    return false;
}

bool Driver::tapAlertButton(const std::string& title, Where where) {
    const auto panels = findAll<AlertPanel>();
    if (panels.empty()) {
        fail(where, "no alert or sheet on screen");
        return false;
    }
    Button* button = panels.front()->buttonWithTitle(title);
    if (!button) {
        fail(where, "the alert \"" + panels.front()->title() + "\" has no button \"" + title + "\"");
        return false;
    }
    return tap(*button, 1, where);
}

// --- Reading the screen ---

std::vector<std::string> Driver::toasts() const {
    std::vector<std::string> texts;
    for (Toast* toast : findAll<Toast>()) texts.push_back(toast->text());
    return texts;
}

void Driver::expectToast(const std::string& text, Where where) const {
    const auto shown = toasts();
    if (std::find(shown.begin(), shown.end(), text) != shown.end()) return;
    fail(where, "no toast \"" + text + "\" on screen; toasts: " + fmt::format("{}", fmt::join(shown, " | ")));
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
    RunLoop& loop = RunLoop::main();
    if (loop.clock().isManual()) {
        loop.advance(Duration(seconds));
    } else {
        loop.runUntil([] { return false; }, Duration(seconds));
    }
}

namespace {
// What still moves on the screen, as a list for a failure message (empty when nothing does).
std::vector<std::string> motions(Window& window) {
    std::vector<std::string> moving;
    if (anyAnimationRunning()) {
        std::vector<std::string> views;
        for (const RunningAnimation& a : runningAnimations()) {
            if (auto v = a.view.lock()) views.push_back(describe(*v));
        }
        moving.push_back(views.empty() ? "an animation" : "animations of " + fmt::format("{}", fmt::join(views, ", ")));
    }
    if (Keyboard::isSliding()) moving.push_back("the keyboard sliding");
    std::vector<View*> views;
    collectFrontFirst(window, views);
    for (View* v : views) {
        auto* scroll = dynamic_cast<ScrollView*>(v);
        if (scroll && (scroll->isDecelerating() || scroll->isScrollAnimating())) moving.push_back(describe(*v) + " scrolling");
    }
    return moving;
}
}  // namespace

bool Driver::settle(double limit, Where where) {
    static constexpr double frame = 1.0 / 60;
    RunLoop& loop = RunLoop::main();
    for (double waited = 0;; waited += frame) {
        loop.runUntilIdle();
        const auto moving = motions(window());
        if (moving.empty()) return true;
        if (waited >= limit) {
            fail(where, fmt::format("settle(): still moving after {:g} s: {}", limit, fmt::join(moving, "; ")));
            return false;
        }
        advance(frame);
    }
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
