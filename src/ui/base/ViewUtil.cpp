/*
 * Offers short geometry accessors for views, searches through the view tree, views made from
 * registered nib factories, and a cross-fade. Setters read the frame, bounds or centre, change a
 * part of it and write the whole back. Downward searches share one recursive collector, and most
 * upward ones a loop over the superviews. Nib lookups go through a cache in front of the registry,
 * and loadContentsWithNibName builds on them to fill an existing view.
 */
#include "ui/base/ViewUtil.h"

#include <chrono>
#include <map>

#include "platform/core/RunLoop.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;

namespace {

// Changes one part of the frame (or bounds, or centre) and keeps the rest.
template <typename Change>
void changeFrame(View& view, Change&& change) {
    // The whole frame is written back in a single setFrame, so a setter that changes two parts
    // never shows a half-changed frame.
    Rect frame = view.frame();
    change(frame);
    view.setFrame(frame);
}
template <typename Change>
void changeBounds(View& view, Change&& change) {
    Rect bounds = view.bounds();
    change(bounds);
    view.setBounds(bounds);
}
template <typename Change>
void changeCenter(View& view, Change&& change) {
    Point center = view.center();
    change(center);
    view.setCenter(center);
}

// Goes depth first and tests a view before its subviews: for A with subviews B and C, and D inside
// B, the order is A, B, D, C. With firstOnly, `out` must come in empty, because a non-empty `out`
// is the signal to stop.
void collect(View& view, const ViewPredicate& predicate, std::vector<View*>& out, bool firstOnly) {
    if (predicate(view)) {
        // When all matches are wanted, the search continues below a match, so nested matches are
        // found too.
        out.push_back(&view);
        if (firstOnly) return;
    }
    for (const auto& subview : view.subviews()) {
        collect(*subview, predicate, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
}

}  // namespace

// --- Frame, centre and bounds ---

Point origin(const View& view) { return view.frame().origin; }
void setOrigin(View& view, Point origin) { changeFrame(view, [&](Rect& f) { f.origin = origin; }); }
Size size(const View& view) { return view.frame().size; }
void setSize(View& view, Size size) { changeFrame(view, [&](Rect& f) { f.size = size; }); }
double top(const View& view) { return view.frame().origin.y; }
void setTop(View& view, double top) { changeFrame(view, [&](Rect& f) { f.origin.y = top; }); }
double left(const View& view) { return view.frame().origin.x; }
void setLeft(View& view, double left) { changeFrame(view, [&](Rect& f) { f.origin.x = left; }); }
double right(const View& view) { return left(view) + width(view); }
// Moves the view and keeps its width: for a width of 100, a right edge of 300 gives x = 200.
// setWidth, in contrast, keeps the left edge and moves the right one.
void setRight(View& view, double right) { changeFrame(view, [&](Rect& f) { f.origin.x = right - f.size.width; }); }
double bottom(const View& view) { return top(view) + height(view); }
void setBottom(View& view, double bottom) { changeFrame(view, [&](Rect& f) { f.origin.y = bottom - f.size.height; }); }
double width(const View& view) { return view.frame().size.width; }
void setWidth(View& view, double width) { changeFrame(view, [&](Rect& f) { f.size.width = width; }); }
double height(const View& view) { return view.frame().size.height; }
void setHeight(View& view, double height) { changeFrame(view, [&](Rect& f) { f.size.height = height; }); }

// x and y stand for the centre, not for the frame's origin, which left and top give.
double x(const View& view) { return centerX(view); }
void setX(View& view, double x) { setCenterX(view, x); }
double y(const View& view) { return centerY(view); }
void setY(View& view, double y) { setCenterY(view, y); }
double centerX(const View& view) { return view.center().x; }
void setCenterX(View& view, double x) { changeCenter(view, [&](Point& c) { c.x = x; }); }
double centerY(const View& view) { return view.center().y; }
void setCenterY(View& view, double y) { changeCenter(view, [&](Point& c) { c.y = y; }); }

Size boundsSize(const View& view) { return view.bounds().size; }
void setBoundsSize(View& view, Size size) { changeBounds(view, [&](Rect& b) { b.size = size; }); }
double boundsWidth(const View& view) { return view.bounds().size.width; }
void setBoundsWidth(View& view, double width) { changeBounds(view, [&](Rect& b) { b.size.width = width; }); }
double boundsHeight(const View& view) { return view.bounds().size.height; }
void setBoundsHeight(View& view, double height) { changeBounds(view, [&](Rect& b) { b.size.height = height; }); }
// The origin is zero whatever the origin of the bounds is.
Rect contentBounds(const View& view) { return Rect({0, 0}, boundsSize(view)); }
Point contentCenter(const View& view) { return {boundsWidth(view) / 2, boundsHeight(view) / 2}; }

// Sets both edges, so the width follows: 20 and 120 give x = 20 and width = 100. `right` must not
// be less than `left`, or the width turns negative.
void setLeftRight(View& view, double left, double right) {
    changeFrame(view, [&](Rect& f) { f.origin.x = left, f.size.width = right - left; });
}
void setWidthRight(View& view, double width, double right) {
    // The right edge is fixed and the left one follows: width 50 and right 200 give x = 150.
    changeFrame(view, [&](Rect& f) { f.size.width = width, f.origin.x = right - width; });
}
void setTopBottom(View& view, double top, double bottom) {
    changeFrame(view, [&](Rect& f) { f.origin.y = top, f.size.height = bottom - top; });
}
void setHeightBottom(View& view, double height, double bottom) {
    changeFrame(view, [&](Rect& f) { f.size.height = height, f.origin.y = bottom - height; });
}

Point originPointInWindow(const View& view) { return view.convertPointTo({0, 0}, nullptr); }
Point maxPointInWindow(const View& view) {
    const Point o = originPointInWindow(view);
    return {o.x + width(view), o.y + height(view)};
}

void alignHorizontal(View& view) {
    const double outer = view.superview() ? width(*view.superview()) : 0;
    setX(view, (outer - width(view)) / 2);
}
void alignVertical(View& view) {
    const double outer = view.superview() ? height(*view.superview()) : 0;
    setY(view, (outer - height(view)) / 2);
}

// --- Searches ---

View* viewMatchingPredicate(View& view, const ViewPredicate& predicate) {
    std::vector<View*> found;
    collect(view, predicate, found, true);
    return found.empty() ? nullptr : found.front();
}

std::vector<View*> viewsMatchingPredicate(View& view, const ViewPredicate& predicate) {
    std::vector<View*> found;
    collect(view, predicate, found, false);
    return found;
}

// The walk starts at the view itself, so the result can be the view that was passed in.
View* firstSuperviewMatchingPredicate(View& view, const ViewPredicate& predicate) {
    for (View* v = &view; v; v = v->superview())
        if (predicate(*v)) return v;
    return nullptr;
}

bool viewOrAnySuperviewMatchesPredicate(View& view, const ViewPredicate& predicate) {
    return firstSuperviewMatchingPredicate(view, predicate) != nullptr;
}

// Climbs from `view`, itself included, until it meets `other`. The result is therefore true when
// `other` contains `view` or is the same view; isSubviewOfView swaps the two.
bool isSuperviewOfView(const View& view, const View& other) {
    for (const View* v = &view; v; v = v->superview())
        if (v == &other) return true;
    return false;
}

bool isSubviewOfView(const View& view, const View& other) { return isSuperviewOfView(other, view); }

platform::ViewController* firstViewController(const View& view) {
    // Starts one step above the view and returns the nearest controller in the chain, or null when
    // the chain ends without one.
    for (platform::Responder* r = view.nextResponder(); r; r = r->nextResponder())
        if (auto* controller = dynamic_cast<platform::ViewController*>(r)) return controller;
    return nullptr;
}

View* firstResponder(View& view) {
    return viewMatchingPredicate(view, [](View& v) { return v.isFirstResponder(); });
}

// --- Nibs ---

namespace {

// The map is built on first use, so a registration made during static initialisation in another
// source file finds it ready.
std::map<std::pair<std::filesystem::path, std::string>, Nib>& registeredNibs() {
    static std::map<std::pair<std::filesystem::path, std::string>, Nib> nibs;
    return nibs;
}

}  // namespace

void registerNib(const platform::Bundle& bundle, const std::string& name, Nib nib) {
    // A second registration under the same path and name replaces the first. A name that was
    // already looked up keeps its cached answer, though, so register before the first instance is
    // made.
    registeredNibs()[{bundle.resourcePath(), name}] = std::move(nib);
}

platform::Cache<std::string, std::optional<Nib>>& nibCache() {
    static platform::Cache<std::string, std::optional<Nib>> cache;
    return cache;
}

platform::ViewRef instanceWithNibName(const std::string& nibName, const platform::Bundle* bundle,
                                      platform::Responder* owner, const std::function<platform::ViewRef()>& makePlain) {
    // With an empty name, a plain view is built just to read its class name, so makePlain must not
    // return null then.
    const std::string name = nibName.empty() ? makePlain()->className() : nibName;
    const platform::Bundle& from = bundle ? *bundle : platform::Bundle::main();
    const std::string key = from.identifier() + "." + name;

    // The outer optional tells whether the cache has an entry, the inner one whether a nib exists.
    // Misses are stored as well, so an absent nib is not searched for again while its entry stays.
    std::optional<std::optional<Nib>> entry = nibCache().object(key);
    if (!entry) {
        const auto& nibs = registeredNibs();
        const auto it = nibs.find({from.resourcePath(), name});
        entry.emplace(it == nibs.end() ? std::nullopt : std::optional<Nib>(it->second));
        nibCache().setObject(key, *entry);
    }
    // A name without a nib falls back to a plain view, but a nib that yields no views gives null,
    // which callers have to check. Of several views only the first is returned.
    if (!*entry) return makePlain();
    const std::vector<platform::ViewRef> views = (**entry)(owner);
    return views.empty() ? nullptr : views.front();
}

void loadContentsWithNibName(View& view, const std::string& nibName, const platform::Bundle* bundle) {
    const platform::ViewRef loaded =
        instanceWithNibName<View>(nibName.empty() ? view.className() : nibName, bundle, &view);
    if (!loaded) return;
    // A view of 0 x 0 takes the size of the loaded one, so contents of 320 x 44 make it 320 x 44.
    // Otherwise the contents are fitted to the view; a single zero side already counts as a size.
    if (width(view) == 0 && height(view) == 0)
        setSize(view, size(*loaded));
    else
        loaded->setFrame(contentBounds(view));
    view.addSubview(loaded);
}

// --- Cross-fade ---

void crossfadeWithDuration(View& view, double seconds, std::function<void()> completion) {
    View::transition(view, seconds, platform::ViewTransition::CrossDissolve, [] {});
    if (!completion) return;
    // The completion is timed by the run loop and not by the end of the transition. The seconds
    // become whole nanoseconds first: 0.25 gives 250,000,000.
    const auto nanoseconds = std::chrono::nanoseconds(static_cast<std::int64_t>(seconds * 1e9));
    platform::RunLoop::main().postAfter(std::chrono::duration_cast<platform::Duration>(nanoseconds), std::move(completion));
}

}  // namespace muyou
