#include "platform/views/controls/SearchBar.h"

#include <cmath>

#include <cairo.h>

#include "platform/views/controls/Label.h"
#include "platform/views/render/Render.h"

namespace platform {

namespace {

constexpr double kBarMargin = 8;
constexpr double fieldHeight = 28;
const Font cancelFont = Font::system(17);

// The magnifier at the field's left end.
ViewRef makeMagnifier() {
    auto glass = View::make(Rect(0, 0, 26, fieldHeight));
    glass->setUserInteractionEnabled(false);
    glass->drawHook = [](cairo_t* cr, const Rect& b) {
        setSourceColor(cr, Color::rgb(142, 142, 147));
        cairo_set_line_width(cr, 1.5);
        const double cx = b.midX() - 1, cy = b.midY() - 1, r = 5;
        cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
        cairo_move_to(cr, cx + r * 0.7, cy + r * 0.7);
        cairo_line_to(cr, cx + r * 1.5, cy + r * 1.5);
        cairo_stroke(cr);
    };
    return glass;
}

}  // namespace

// The search field's delegate: the field's editing, told to the bar's delegate in its words.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    explicit FieldDelegate(SearchBar& bar) : bar_(bar) {}

    bool textFieldShouldBeginEditing(TextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldBeginEditing(bar_);
    }
    void textFieldDidBeginEditing(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidBeginEditing(bar_);
    }
    bool textFieldShouldEndEditing(TextField&) override {
        auto d = bar_.delegate();
        return !d || d->searchBarShouldEndEditing(bar_);
    }
    void textFieldDidEndEditing(TextField&) override {
        if (auto d = bar_.delegate()) d->searchBarTextDidEndEditing(bar_);
    }
    bool shouldChangeCharactersInRange(TextField&, TextRange range, const std::string& text) override {
        auto d = bar_.delegate();
        return !d || d->shouldChangeTextInRange(bar_, range, text);
    }
    // The search key searches; it does not end editing.
    bool textFieldShouldReturn(TextField&) override {
        if (auto d = bar_.delegate()) d->searchButtonClicked(bar_);
        return false;
    }

private:
    SearchBar& bar_;
};

SearchBar::SearchBar() : SearchBar(Rect(0, 0, 320, height)) {}

SearchBar::SearchBar(const Rect& frame)
    : View(frame),
      field_(View::make<TextField>()),
      cancel_(View::make<Button>(ButtonType::System)),
      fieldDelegate_(std::make_shared<FieldDelegate>(*this)) {
    field_->setBackgroundColor(Color::whiteColor());
    field_->setCornerRadius(5);
    field_->setClipsToBounds(true);
    field_->setFont(Font::system(14));
    field_->setReturnKeyType(ReturnKeyType::Search);
    field_->setClearButtonMode(TextFieldViewMode::WhileEditing);
    field_->setLeftView(makeMagnifier());
    field_->setLeftViewMode(TextFieldViewMode::Always);
    field_->setDelegate(fieldDelegate_);
    field_->addTarget(ControlEventEditingChanged, [this](Control&) {
        if (auto d = delegate()) d->textDidChange(*this, text());
    }, this);
    addSubview(field_);

    cancel_->setTitle("取消");
    cancel_->titleLabel().setFont(cancelFont);
    cancel_->setHidden(true);
    cancel_->addTarget(ControlEventTouchUpInside, [this](Control&) {
        if (auto d = delegate()) d->cancelButtonClicked(*this);
    }, this);
    addSubview(cancel_);
}

SearchBar::~SearchBar() = default;

void SearchBar::setShowsCancelButton(bool shows, bool animated) {
    if (shows == showsCancel_) return;
    showsCancel_ = shows;
    if (animated) {
        View::animate(0.25, [this] { layoutSubviews(); });
    } else {
        setNeedsLayout();
    }
}

void SearchBar::layoutSubviews() {
    const Rect b = bounds();
    const double cancelWidth = std::ceil(textSize("取消", cancelFont).width) + kBarMargin;
    double right = b.maxX() - kBarMargin;
    cancel_->setHidden(!showsCancel_);
    if (showsCancel_) {
        cancel_->setFrame(Rect(b.maxX() - kBarMargin / 2 - cancelWidth, b.minY(), cancelWidth, b.height()));
        right = cancel_->frame().minX() - kBarMargin / 2;
    }
    field_->setFrame(Rect(b.minX() + kBarMargin, b.midY() - fieldHeight / 2, std::max(0.0, right - b.minX() - kBarMargin), fieldHeight));
}

void SearchBar::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    setSourceColor(cr, barTint_.value_or(Color::rgb(201, 201, 206)));
    cairo_rectangle(cr, b.x(), b.y(), b.width(), b.height());
    cairo_fill(cr);
    setSourceColor(cr, Color::rgb(178, 178, 178));
    cairo_rectangle(cr, b.x(), b.maxY() - 0.5, b.width(), 0.5);
    cairo_fill(cr);
}

}  // namespace platform
