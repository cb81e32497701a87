#include "platform/views/screens/Toolbar.h"

namespace platform {

BarAppearance& Toolbar::appearance() {
    static BarAppearance defaults;
    return defaults;
}

Toolbar::Toolbar() : Toolbar(Rect()) {}

Toolbar::Toolbar(const Rect& frame) : View(frame), look_(appearance()) {
    View::setTintColor(look_.tintColor);
}

Toolbar::~Toolbar() {
    for (auto& item : items_) item->stopListening(this);
}

void Toolbar::setItems(std::vector<BarButtonItemRef> items, bool) {
    for (auto& item : items_) item->stopListening(this);
    items_ = std::move(items);
    for (auto& item : items_) item->listen(this, [this] { rebuild(); });
    rebuild();
}

void Toolbar::rebuild() {
    for (auto& view : itemViews_) view->removeFromSuperview();
    itemViews_.clear();
    for (auto& item : items_) {
        if (ViewRef view = item->view()) {
            addSubview(view);
            itemViews_.push_back(view);
        }
    }
    setNeedsLayout();
    layoutIfNeeded();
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
    look_.draw(cr, bounds(), true);
}

}  // namespace platform
