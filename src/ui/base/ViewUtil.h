#pragma once
// Operations on any view: its frame, centre and bounds by part; searches of its subtree and of
// its chain of superviews; views loaded from nibs through a cache; a cross-fade; centring.
//
// Mind the names: x and y, like centerX and centerY, are the view's CENTRE; left, top, right,
// bottom, width, height, size and origin are its FRAME. A setter changes only what it names.
//
// Subtree order is the view itself, then each subview's subtree in order (depth first). The
// superview chain is the view itself, its superview, that one's superview and so on.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Cache.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/core/View.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

// --- Frame, centre and bounds ---
platform::Point origin(const platform::View& view);
void setOrigin(platform::View& view, platform::Point origin);
platform::Size size(const platform::View& view);
void setSize(platform::View& view, platform::Size size);
double top(const platform::View& view);
void setTop(platform::View& view, double top);
double left(const platform::View& view);
void setLeft(platform::View& view, double left);
double right(const platform::View& view);
void setRight(platform::View& view, double right);  // moves the view: origin x = right - width
double bottom(const platform::View& view);
void setBottom(platform::View& view, double bottom);  // moves the view: origin y = bottom - height
double width(const platform::View& view);
void setWidth(platform::View& view, double width);
double height(const platform::View& view);
void setHeight(platform::View& view, double height);
double x(const platform::View& view);  // centre x
void setX(platform::View& view, double x);
double y(const platform::View& view);  // centre y
void setY(platform::View& view, double y);
double centerX(const platform::View& view);
void setCenterX(platform::View& view, double x);
double centerY(const platform::View& view);
void setCenterY(platform::View& view, double y);
platform::Size boundsSize(const platform::View& view);
void setBoundsSize(platform::View& view, platform::Size size);
double boundsWidth(const platform::View& view);
void setBoundsWidth(platform::View& view, double width);
double boundsHeight(const platform::View& view);
void setBoundsHeight(platform::View& view, double height);
platform::Rect contentBounds(const platform::View& view);    // (0, 0, bounds size)
platform::Point contentCenter(const platform::View& view);   // the middle of contentBounds
void setLeftRight(platform::View& view, double left, double right);        // x = left, width = right - left
void setWidthRight(platform::View& view, double width, double right);      // width, x = right - width
void setTopBottom(platform::View& view, double top, double bottom);        // y = top, height = bottom - top
void setHeightBottom(platform::View& view, double height, double bottom);  // height, y = bottom - height
platform::Point originPointInWindow(const platform::View& view);  // the view's (0, 0) in window coordinates
platform::Point maxPointInWindow(const platform::View& view);     // that plus (width, height)

// --- Centring (hands half the difference to the superview's size to setX / setY) ---
void alignHorizontal(platform::View& view);
void alignVertical(platform::View& view);

// Makes a T, adds it as a subview of `owner` (of its content view when the owner is a table
// cell) and stores it in owner's `property`.
template <class T, class Owner>
std::shared_ptr<T> addSubview(Owner& owner, std::shared_ptr<T> Owner::*property) {
    auto view = std::make_shared<T>();
    if (auto* cell = dynamic_cast<platform::TableViewCell*>(&owner)) {
        cell->contentView().addSubview(view);
    } else {
        owner.addSubview(view);
    }
    owner.*property = view;
    return view;
}

// --- Searches ---
using ViewPredicate = std::function<bool(platform::View&)>;

platform::View* viewMatchingPredicate(platform::View& view, const ViewPredicate& predicate);
std::vector<platform::View*> viewsMatchingPredicate(platform::View& view, const ViewPredicate& predicate);
platform::View* firstSuperviewMatchingPredicate(platform::View& view, const ViewPredicate& predicate);
bool viewOrAnySuperviewMatchesPredicate(platform::View& view, const ViewPredicate& predicate);

namespace detail {
template <class T>
bool isKind(platform::View& view) {
    if constexpr (std::is_base_of_v<T, platform::View>) {
        return true;  // every view is one
    } else {
        return dynamic_cast<T*>(&view) != nullptr;
    }
}
template <class T>
ViewPredicate tagged(int tag) { return [tag](platform::View& v) { return v.tag() == tag && isKind<T>(v); }; }
template <class T>
std::vector<T*> castAll(const std::vector<platform::View*>& views) {
    std::vector<T*> out;
    for (platform::View* v : views) out.push_back(dynamic_cast<T*>(v));
    return out;
}
}  // namespace detail

// The first view of the subtree with the tag that is a T.
template <class T = platform::View>
T* viewWithTag(platform::View& view, int tag) {
    return dynamic_cast<T*>(viewMatchingPredicate(view, detail::tagged<T>(tag)));
}
template <class T>
T* viewOfClass(platform::View& view) {
    return dynamic_cast<T*>(viewMatchingPredicate(view, detail::isKind<T>));
}
template <class T = platform::View>
std::vector<T*> viewsWithTag(platform::View& view, int tag) {
    return detail::castAll<T>(viewsMatchingPredicate(view, detail::tagged<T>(tag)));
}
template <class T>
std::vector<T*> viewsOfClass(platform::View& view) {
    return detail::castAll<T>(viewsMatchingPredicate(view, detail::isKind<T>));
}
template <class T>
T* firstSuperviewOfClass(platform::View& view) {
    return dynamic_cast<T*>(firstSuperviewMatchingPredicate(view, detail::isKind<T>));
}
template <class T = platform::View>
T* firstSuperviewWithTag(platform::View& view, int tag) {
    return dynamic_cast<T*>(firstSuperviewMatchingPredicate(view, detail::tagged<T>(tag)));
}
template <class T>
bool viewOrAnySuperviewIsKindOfClass(platform::View& view) {
    return viewOrAnySuperviewMatchesPredicate(view, detail::isKind<T>);
}

// Whether `other` is in `view`'s superview chain (`view` itself included): true for the view
// and its superviews, false for its subviews.
bool isSuperviewOfView(const platform::View& view, const platform::View& other);
// isSuperviewOfView(other, view): true for the view and its subviews.
bool isSubviewOfView(const platform::View& view, const platform::View& other);

// The first screen along the responder chain from the view's next responder.
platform::ViewController* firstViewController(const platform::View& view);
// The first view of the subtree that is the first responder.
platform::View* firstResponder(platform::View& view);

// --- Nibs ---
// A nib builds the top-level views of a piece of interface for an owner, afresh each time.
using Nib = std::function<std::vector<platform::ViewRef>(platform::Responder* owner)>;

// Puts `nib` in `bundle` as the resource NAME of type "nib".
void registerNib(const platform::Bundle& bundle, const std::string& name, Nib nib);

// The nibs loaded so far, process-wide, under "<bundle identifier>.<nib name>"; an entry of none
// records that the bundle holds no such nib, so it is looked for only once while it lasts.
platform::Cache<std::string, std::optional<Nib>>& nibCache();

// The first top-level view of the nib (whatever its class), none when it has none; a fresh
// plain view from `makePlain` when the bundle holds no such nib. An empty name is the class
// name of the plain view; no bundle is the main bundle.
platform::ViewRef instanceWithNibName(const std::string& nibName, const platform::Bundle* bundle,
                                      platform::Responder* owner, const std::function<platform::ViewRef()>& makePlain);
template <class C = platform::View>
platform::ViewRef instanceWithNibName(const std::string& nibName = {}, const platform::Bundle* bundle = nullptr,
                                      platform::Responder* owner = nullptr) {
    return instanceWithNibName(nibName, bundle, owner, [] { return platform::ViewRef(std::make_shared<C>()); });
}

// Adds the nib's first view (owner: `view`; an empty name is the view's class name) as a
// subview: a view of zero size takes its size, otherwise it fills the view's contentBounds.
void loadContentsWithNibName(platform::View& view, const std::string& nibName = {},
                             const platform::Bundle* bundle = nullptr);

// --- Cross-fade ---
// The view's next visual change fades in over `seconds`; the completion runs on the main loop
// once they have passed.
void crossfadeWithDuration(platform::View& view, double seconds, std::function<void()> completion = {});

}  // namespace muyou
