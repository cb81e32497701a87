#include "platform/views/screens/Toolbar.h"

#include <cairo.h>

namespace platform {

Toolbar::Toolbar() = default;

Toolbar::Toolbar(const Rect& frame) : View(frame) {}

void Toolbar::setItems(std::vector<BarButtonItemRef> items, bool) {
    for (auto& view : itemViews_) view->removeFromSuperview();
    itemViews_.clear();
    items_ = std::move(items);
    for (auto& item : items_) {
        if (ViewRef view = item->view()) {
            addSubview(view);
            itemViews_.push_back(view);
        }
    }
    setNeedsLayout();
}

void Toolbar::layoutSubviews() {
    const Rect b = bounds();
    double used = 0;
    int flexible = 0;
    bool afterItem = false;
    for (auto& item : items_) {
        const auto kind = item->kind();
        if (kind == BarButtonItem::Kind::FlexibleSpace) ++flexible;
        if (kind == BarButtonItem::Kind::FixedSpace) used += item->width();
        const bool isItem = kind == BarButtonItem::Kind::Button || kind == BarButtonItem::Kind::CustomView;
        if (ViewRef view = item->view()) used += view->bounds().width();
        if (isItem && afterItem) used += spacing;
        afterItem = isItem;
    }
    const double flexWidth = flexible ? std::max(0.0, (b.width() - 2 * margin - used) / flexible) : 0;
    double x = b.x() + margin;
    afterItem = false;
    for (auto& item : items_) {
        switch (item->kind()) {
            case BarButtonItem::Kind::FlexibleSpace: x += flexWidth; afterItem = false; break;
            case BarButtonItem::Kind::FixedSpace: x += item->width(); afterItem = false; break;
            default: {
                if (afterItem) x += spacing;
                ViewRef view = item->view();
                const Size s = view->bounds().size;
                const double h = std::min(s.height, b.height());
                view->setFrame(Rect(x, b.y() + (b.height() - h) / 2, s.width, h));
                x += s.width;
                afterItem = true;
            }
        }
    }
}

void Toolbar::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    const Color bar = barTintColor_.value_or(Color::white(0.97, translucent_ ? 0.94 : 1));
    cairo_set_source_rgba(cr, bar.r, bar.g, bar.b, bar.a);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_rectangle(cr, b.x(), b.y(), b.width(), 0.5);
    cairo_fill(cr);
}

}  // namespace platform
