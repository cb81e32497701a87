#include "platform/views/lists/TableViewCell.h"

#include <algorithm>

#include <cairo.h>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/render/Render.h"

namespace platform {

namespace {

constexpr double margin = 15;               // left and right margins of the standard layout
constexpr double editingIndent = 38;        // room for the editing control
constexpr double editingControlSize = 22;
constexpr double deleteButtonMinimumWidth = 74;
constexpr double slideDuration = 0.3;
constexpr double value2TitleWidth = 67;

const Color selectedGrey = Color::rgb(217, 217, 217);
const Color detailGrey = Color::rgb(142, 142, 147);
const Color deleteRed = Color::rgb(255, 59, 48);

// The standard accessories, drawn: a grey chevron or a checkmark in the tint colour.
class AccessoryMark : public View {
public:
    explicit AccessoryMark(TableViewCellAccessory type)
        : View(type == TableViewCellAccessory::Checkmark ? Rect(0, 0, 14, 11) : Rect(0, 0, 8, 13)), type_(type) {
        setUserInteractionEnabled(false);
    }
    std::string className() const override {
        return type_ == TableViewCellAccessory::Checkmark ? "Checkmark" : "DisclosureIndicator";
    }
    void draw(cairo_t* cr, const Rect&) override {
        const Rect b = bounds();
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (type_ == TableViewCellAccessory::Checkmark) {
            setSourceColor(cr, effectiveTintColor());
            cairo_move_to(cr, 1, b.height() * 0.55);
            cairo_line_to(cr, b.width() * 0.38, b.height() - 1);
            cairo_line_to(cr, b.width() - 1, 1);
        } else {
            setSourceColor(cr, Color::rgb(199, 199, 204));
            cairo_move_to(cr, 1, 1);
            cairo_line_to(cr, b.width() - 1, b.height() / 2);
            cairo_line_to(cr, 1, b.height() - 1);
        }
        cairo_stroke(cr);
    }

private:
    TableViewCellAccessory type_;
};

class SeparatorLine : public View {
public:
    SeparatorLine() { setUserInteractionEnabled(false); }
    std::string className() const override { return "SeparatorLine"; }
};

bool hasText(const Label* label) {
    return label && !label->text().empty();
}

}  // namespace

TableViewCell::TableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : View(Rect(0, 0, Screen::main().points.width, 44)), style_(style), reuseIdentifier_(std::move(reuseIdentifier)) {
    setBackgroundColor(Color::whiteColor());
    contentView_ = View::make(bounds());
    addSubview(contentView_);
    imageView_ = View::make<ImageView>();
    contentView_->addSubview(imageView_);
    textLabel_ = View::make<Label>();
    textLabel_->setFont(Font::system(17));
    textLabel_->setHighlightedTextColor(Color::black());
    contentView_->addSubview(textLabel_);
    if (style != TableViewCellStyle::Default) {
        detailTextLabel_ = View::make<Label>();
        contentView_->addSubview(detailTextLabel_);
        switch (style) {
            case TableViewCellStyle::Subtitle:
                detailTextLabel_->setFont(Font::system(12));
                break;
            case TableViewCellStyle::Value1:
                detailTextLabel_->setFont(Font::system(17));
                detailTextLabel_->setTextColor(detailGrey);
                detailTextLabel_->setTextAlignment(TextAlignment::Right);
                break;
            case TableViewCellStyle::Value2:
                textLabel_->setFont(Font::boldSystem(12));
                textLabel_->setTextColor(effectiveTintColor());
                textLabel_->setTextAlignment(TextAlignment::Right);
                detailTextLabel_->setFont(Font::system(15));
                break;
            case TableViewCellStyle::Default: break;
        }
    }
    separator_ = View::make<SeparatorLine>();
    addSubview(separator_);
}

TableViewCell::~TableViewCell() = default;

void TableViewCell::setAccessoryType(TableViewCellAccessory type) {
    if (type == accessoryType_) return;
    accessoryType_ = type;
    if (standardAccessory_) standardAccessory_->removeFromSuperview();
    standardAccessory_.reset();
    if (type != TableViewCellAccessory::None) {
        standardAccessory_ = View::make<AccessoryMark>(type);
        if (!accessoryView_) addSubview(standardAccessory_);
    }
    setNeedsLayout();
}

void TableViewCell::setAccessoryView(ViewRef view) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) {
        if (standardAccessory_) standardAccessory_->removeFromSuperview();
        addSubview(accessoryView_);
    } else if (standardAccessory_) {
        addSubview(standardAccessory_);
    }
    setNeedsLayout();
}

double TableViewCell::accessoryWidth() const {
    const View* shown = accessoryView_ ? accessoryView_.get() : standardAccessory_.get();
    return shown ? margin + shown->frame().width() + 10 : 0;
}

void TableViewCell::setSelectionStyle(TableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    updateHighlight(false);
}

void TableViewCell::setBackgroundView(ViewRef view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        backgroundView_->setFrame(bounds());
        insertSubview(backgroundView_, 0);
    }
}

const ViewRef& TableViewCell::selectedBackgroundView() {
    if (!selectedBackgroundView_) {
        selectedBackgroundView_ = View::make(bounds());
        selectedBackgroundView_->setBackgroundColor(selectedGrey);
        selectedBackgroundView_->setUserInteractionEnabled(false);
    }
    return selectedBackgroundView_;
}

void TableViewCell::setSelectedBackgroundView(ViewRef view) {
    if (selectedBackgroundView_) selectedBackgroundView_->removeFromSuperview();
    selectedBackgroundView_ = std::move(view);
    updateHighlight(false);
}

void TableViewCell::setHighlighted(bool highlighted, bool animated) {
    highlighted_ = highlighted;
    updateHighlight(animated);
}

void TableViewCell::setSelected(bool selected, bool animated) {
    selected_ = selected;
    updateHighlight(animated);
}

void TableViewCell::updateHighlight(bool animated) {
    const bool on = (highlighted_ || selected_) && selectionStyle_ != TableViewCellSelectionStyle::None;
    textLabel_->setHighlighted(on);
    if (detailTextLabel_) detailTextLabel_->setHighlighted(on);
    if (on) {
        const ViewRef& shown = selectedBackgroundView();
        shown->setFrame(bounds());
        if (shown->superview() != this) insertSubviewBelow(shown, contentView_.get());
        shown->setAlpha(1);
        return;
    }
    if (!selectedBackgroundView_ || selectedBackgroundView_->superview() != this) return;
    const ViewRef shown = selectedBackgroundView_;
    if (!animated) {
        shown->removeFromSuperview();
        return;
    }
    View::animate(slideDuration, [&] { shown->setAlpha(0); }, [shown, weak = weakView()](bool finished) {
        auto self = std::static_pointer_cast<TableViewCell>(weak.lock());
        if (finished && self && !(self->highlighted_ || self->selected_)) shown->removeFromSuperview();
    });
}

void TableViewCell::prepareForReuse() {
    highlighted_ = selected_ = false;
    updateHighlight(false);
    hideDeleteConfirmation(false);
}

void TableViewCell::setEditing(bool editing, bool animated) {
    if (editing == editing_) return;
    editing_ = editing;
    if (!editing) hideDeleteConfirmation(animated);
    setNeedsLayout();
    if (animated) View::animate(slideDuration, [&] { layoutIfNeeded(); });
}

void TableViewCell::setEditingControl(bool shown, std::function<void()> tapped) {
    if (!shown) {
        if (editingControl_) editingControl_->removeFromSuperview();
        editingControl_.reset();
        setNeedsLayout();
        return;
    }
    if (!editingControl_) {
        editingControl_ = View::make<Button>(Rect(0, 0, editingControlSize, editingControlSize));
        editingControl_->setBackgroundColor(deleteRed);
        editingControl_->setCornerRadius(editingControlSize / 2);
        editingControl_->setTitle("−");
        editingControl_->setAccessibilityLabel("editing control");
        addSubview(editingControl_);
    }
    editingControl_->removeTarget(nullptr);
    editingControl_->addTarget(ControlEventTouchUpInside, [tapped = std::move(tapped)](Control&) {
        if (tapped) tapped();
    });
    setNeedsLayout();
}

void TableViewCell::showDeleteConfirmation(const std::string& title, std::function<void()> commit, bool animated) {
    if (!deleteButton_) {
        deleteButton_ = View::make<Button>();
        deleteButton_->setBackgroundColor(deleteRed);
        deleteButton_->setTitleColor(Color::whiteColor());
        deleteButton_->titleLabel().setFont(Font::system(15));
        addSubview(deleteButton_);
    }
    deleteButton_->setTitle(title);
    deleteButton_->removeTarget(nullptr);
    deleteButton_->addTarget(ControlEventTouchUpInside, [commit = std::move(commit)](Control&) {
        if (commit) commit();
    });
    const Size fits = deleteButton_->sizeThatFits({0, 0});
    deleteButton_->setFrame(Rect(bounds().width(), 0, std::max(deleteButtonMinimumWidth, fits.width + 2 * margin),
                                 bounds().height()));
    setNeedsLayout();
    if (animated) {
        View::animate(slideDuration, [&] { layoutIfNeeded(); });
    } else {
        layoutIfNeeded();
    }
}

void TableViewCell::hideDeleteConfirmation(bool animated) {
    if (!deleteButton_) return;
    deleteButton_->removeFromSuperview();
    deleteButton_.reset();
    setNeedsLayout();
    if (animated) View::animate(slideDuration, [&] { layoutIfNeeded(); });
}

void TableViewCell::setSeparatorInset(EdgeInsets insets) {
    separatorInset_ = insets;
    separatorInsetSet_ = true;
    setNeedsLayout();
}

void TableViewCell::applyTableLook(const TableLook& look) {
    look_ = look;
    if (!separatorInsetSet_) separatorInset_ = look.separatorInset;
    separator_->setBackgroundColor(look.separatorColor);
    setNeedsLayout();
}

std::optional<Rect> TableViewCell::separatorFrame() const {
    if (!look_.separatorVisible) return std::nullopt;
    return separator_->frame();
}

void TableViewCell::setFrame(const Rect& frame) {
    const bool resized = frame.size != bounds().size;
    View::setFrame(frame);
    if (resized) setNeedsLayout();
}

void TableViewCell::layoutSubviews() {
    const Rect b = bounds();
    const double separatorHeight = look_.separatorVisible ? 1.0 / Screen::main().scale : 0;
    const double indent = editing_ && editingControl_ ? editingIndent : 0;
    const double slide = deleteButton_ ? deleteButton_->frame().width() : 0;
    const double height = std::max(b.height() - separatorHeight, 0.0);
    const Rect content(indent - slide, 0, std::max(b.width() - indent - accessoryWidth(), 0.0), height);
    contentView_->setFrame(content);
    if (backgroundView_) backgroundView_->setFrame(b);
    if (selectedBackgroundView_) selectedBackgroundView_->setFrame(b);
    if (View* accessory = accessoryView_ ? accessoryView_.get() : standardAccessory_.get()) {
        const Size size = accessory->frame().size;
        accessory->setFrame(Rect(b.width() - margin - size.width - slide, (height - size.height) / 2, size.width, size.height));
    }
    if (editingControl_) {
        editingControl_->setFrame(Rect((editingIndent - editingControlSize) / 2 - slide, (height - editingControlSize) / 2,
                                       editingControlSize, editingControlSize));
        editingControl_->setHidden(!editing_);
    }
    if (deleteButton_) {
        deleteButton_->setFrame(Rect(b.width() - slide, 0, slide, height));
        bringSubviewToFront(deleteButton_.get());
    }
    separator_->setHidden(!look_.separatorVisible);
    separator_->setFrame(Rect(separatorInset_.left, b.height() - separatorHeight,
                              std::max(b.width() - separatorInset_.left - separatorInset_.right, 0.0), separatorHeight));
    bringSubviewToFront(separator_.get());
    layoutStandardViews(contentView_->bounds());
}

void TableViewCell::layoutStandardViews(const Rect& content) {
    const double h = content.height();
    double x = margin;
    const ImageRef image = imageView_->image();
    if (image) {
        Size size = image->size();
        if (size.height > h && size.height > 0) size = {size.width * h / size.height, h};
        imageView_->setFrame(Rect(margin, (h - size.height) / 2, size.width, size.height));
        x = margin + size.width + margin;
    } else {
        imageView_->setFrame(Rect(margin, h / 2, 0, 0));
    }
    const double right = std::max(content.width() - margin, x);
    Label* detail = detailTextLabel_.get();
    switch (style_) {
        case TableViewCellStyle::Default:
            textLabel_->setFrame(Rect(x, 0, right - x, h));
            break;
        case TableViewCellStyle::Subtitle: {
            const double th = hasText(textLabel_.get()) ? textLabel_->font().lineHeight() : 0;
            const double dh = hasText(detail) ? detail->font().lineHeight() : 0;
            const double top = (h - th - dh) / 2;
            textLabel_->setFrame(Rect(x, top, right - x, th));
            detail->setFrame(Rect(x, top + th, right - x, dh));
            break;
        }
        case TableViewCellStyle::Value1: {
            const double dw = hasText(detail) ? std::min(detail->sizeThatFits({0, 0}).width, right - x) : 0;
            detail->setFrame(Rect(right - dw, 0, dw, h));
            textLabel_->setFrame(Rect(x, 0, std::max(right - dw - (dw > 0 ? 6 : 0) - x, 0.0), h));
            break;
        }
        case TableViewCellStyle::Value2: {
            textLabel_->setFrame(Rect(margin, 0, value2TitleWidth, h));
            const double dx = margin + value2TitleWidth + 6;
            detail->setFrame(Rect(dx, 0, std::max(right - dx, 0.0), h));
            break;
        }
    }
}

}  // namespace platform
