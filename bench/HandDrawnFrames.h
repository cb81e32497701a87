// The anchor of the list benchmarks: a window whose screen scrolls one table, drawn by hand.
//
// What each view shows (its background fill, border, picture, text) is taken once from the laid-
// out view tree: the views around the table where they stand, and the table's rows (and its
// header and section headers) once each, by their place in the table, as the table shows them
// at the frames' offsets, with the order the table stacks them in at each offset. A frame is
// then drawn with plain cairo calls straight into one surface (a picture as a cairo pattern of
// its bitmap, a text by the text engine over Pango): a white page, the views around the table,
// and the rows that show at the table's offset, clipped to the table (of a row taller than the
// screen, only what shows). Only a tab bar or toolbar is drawn by its own draw(): it holds no row
// and is the same in every frame.
//
// A view the hand cannot draw (a shadow, an alpha group, a transform, a pattern, a draw of its
// own inside the table) stops the recording with its type, so the anchor never draws less than
// the views do. Before timing, a benchmark checks the two pictures to be the same (matches());
// with the environment variable MUYOU_BENCH_PICTURES set to a folder, both first frames are
// written there as PNG files too, to be looked at.

#pragma once

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "platform/media/Image.h"
#include "platform/views/controls/ActivityIndicatorView.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/PageControl.h"
#include "platform/views/controls/SearchBar.h"
#include "platform/views/controls/Switch.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/View.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/DragRefreshControl.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/render/GradientView.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/TabBar.h"
#include "platform/views/screens/Toolbar.h"
#include "platform/views/text/TextLayout.h"

namespace bench {

// The offsets of a pass over `table` from the top to the bottom, a screen a frame.
inline std::vector<double> frameOffsets(platform::Window& window, platform::TableView& table) {
    table.setContentOffset({0, 0});
    window.layoutIfNeeded();
    const double end = std::max(0.0, table.maximumContentOffset().y);
    const double step = table.bounds().height();
    std::vector<double> offsets;
    for (double y = 0;; y = std::min(y + step, end)) {
        offsets.push_back(y);
        if (y >= end) break;
    }
    return offsets;
}

// `table` scrolled to `y` and `window` laid out; then `settle`, when given, and the layout again
// (to let pictures arrive before a frame is drawn).
inline void showAt(platform::Window& window, platform::TableView& table, double y,
                   const std::function<void()>& settle = {}) {
    table.setContentOffset({0, y});
    window.layoutIfNeeded();
    if (settle) {
        settle();
        window.layoutIfNeeded();
    }
}

class HandDrawnFrames {
public:
    // Records `window` as it shows `table` at each of `offsets` (the table is left at the top);
    // `settle`, when given, runs after each scroll (to let pictures arrive, as the benchmark
    // lets them before drawing).
    HandDrawnFrames(platform::Window& window, platform::TableView& table, const std::vector<double>& offsets,
                    double scale, const std::function<void()>& settle = {})
        : table_(&table), scale_(scale), size_(window.bounds().size) {
        surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(std::ceil(size_.width * scale)),
                                              int(std::ceil(size_.height * scale)));
        for (double y : offsets) {
            showAt(window, table, y, settle);
            if (chrome_.empty()) record(window, {0, 0}, platform::Color::whiteColor(), false, chrome_);
            const platform::Rect b = table.bounds();
            Frame& frame = frames_[y];
            frame.offset = b.y();
            frame.order.clear();
            for (const platform::ViewRef& item : table.subviews()) {
                if (!shown(*item)) continue;
                const platform::Point at = placeOf(*item, {0, 0}, {0, 0});
                const platform::Rect rect(at, item->bounds().size);
                if (rect.maxY() <= b.minY() || rect.minY() >= b.maxY()) continue;
                const Place place = std::make_tuple(rect.y(), rect.x(), rect.height(), rect.width());
                Ops& ops = items_[place];
                ops.clear();
                record(*item, at, std::nullopt, true, ops);
                frame.order.push_back(place);
            }
        }
        table.setContentOffset({0, 0});
        window.layoutIfNeeded();
    }
    ~HandDrawnFrames() { cairo_surface_destroy(surface_); }
    HandDrawnFrames(const HandDrawnFrames&) = delete;
    HandDrawnFrames& operator=(const HandDrawnFrames&) = delete;

    // One frame, the table scrolled to `offset`.
    void draw(double offset) {
        cairo_t* cr = cairo_create(surface_);
        cairo_scale(cr, scale_, scale_);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_paint(cr);
        play(cr, chrome_, offset, 0, 0, size_.height);
        cairo_destroy(cr);
        cairo_surface_flush(surface_);
    }

    // Whether the last frame drawn is, pixel for pixel, `image`. A channel may differ by two: a
    // picture drawn under the view tree's nested translations is sampled with matrices that
    // differ from the hand's single translation in their last bits, which moves a filtered edge
    // pixel by a step or two.
    bool matches(const platform::Image& image) const {
        cairo_surface_t* other = image.surface();
        cairo_surface_flush(other);
        const int width = cairo_image_surface_get_width(surface_), height = cairo_image_surface_get_height(surface_);
        if (cairo_image_surface_get_width(other) != width || cairo_image_surface_get_height(other) != height) return false;
        for (int y = 0; y < height; ++y) {
            const unsigned char* a = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
            const unsigned char* b = cairo_image_surface_get_data(other) + y * cairo_image_surface_get_stride(other);
            if (std::memcmp(a, b, std::size_t(width) * 4) == 0) continue;
            for (std::size_t i = 0; i < std::size_t(width) * 4; ++i) {
                if (std::abs(int(a[i]) - int(b[i])) > 2) return false;
            }
        }
        return true;
    }

    // Writes the last frame drawn as a PNG file.
    bool writePng(const std::filesystem::path& file) const {
        return cairo_surface_write_to_png(surface_, file.c_str()) == CAIRO_STATUS_SUCCESS;
    }

    std::size_t rowsRecorded() const { return items_.size(); }

    // Whether a plain text the hand draws (in a row or around the table) is `text`.
    bool drawsText(const std::string& text) const {
        const auto in = [&](const Ops& ops) {
            return std::any_of(ops.begin(), ops.end(), [&](const Op& op) {
                return op.kind == Kind::Text && !op.attributed && op.text == text;
            });
        };
        return in(chrome_) || std::any_of(items_.begin(), items_.end(), [&](const auto& item) { return in(item.second); });
    }

    // Each plain text drawn that is a key of `texts` is drawn as its value from now on: rows
    // that show new content after a refresh, their texts laid out anew as the views lay theirs.
    void replaceTexts(const std::map<std::string, std::string>& texts) {
        if (texts.empty()) return;
        const auto replace = [&](Ops& ops) {
            for (Op& op : ops) {
                if (op.kind != Kind::Text || op.attributed) continue;
                if (const auto found = texts.find(op.text); found != texts.end()) op.text = found->second;
            }
        };
        replace(chrome_);
        for (auto& item : items_) replace(item.second);
    }

private:
    enum class Kind { Fill, Picture, Text, Border, Clip, Unclip, Table, Bar };
    struct Op {
        Kind kind = Kind::Fill;
        platform::Rect rect;  // in the window's or the row's coordinates
        platform::Color color;
        double radius = 0;
        double width = 0;
        platform::ImageRef image;
        platform::DrawOptions options;
        std::string text;
        std::optional<platform::AttributedString> attributed;
        platform::TextStyle style;
        platform::View* view = nullptr;  // a bar
    };
    using Ops = std::vector<Op>;

    static Op opOf(Kind kind, const platform::Rect& rect = {}) {
        Op op;
        op.kind = kind;
        op.rect = rect;
        return op;
    }
    using Place = std::tuple<double, double, double, double>;  // top, left, height, width

    static bool shown(const platform::View& view) { return !view.isHidden() && view.alpha() >= 0.01; }

    // Where `view`'s bounds origin falls in the coordinates its superview's bounds origin has at
    // `superAt` (superview bounds origin `superOrigin`). Only translations are drawn by hand.
    static platform::Point placeOf(const platform::View& view, platform::Point superAt, platform::Point superOrigin) {
        const platform::AffineTransform t = view.transformToSuperview();
        if (t.a != 1 || t.b != 0 || t.c != 0 || t.d != 1) unsupported(view, "a transform");
        const platform::Rect b = view.bounds();
        return {superAt.x + b.x() + t.tx - superOrigin.x, superAt.y + b.y() + t.ty - superOrigin.y};
    }

    [[noreturn]] static void unsupported(const platform::View& view, const char* what) {
        throw std::runtime_error(std::string("the hand does not draw ") + what + " (" + typeid(view).name() + ")");
    }

    // The kinds of view with a draw() of their own that the hand does not copy. (Labels,
    // pictures, buttons and the kinds derived from them without a draw() of their own are copied
    // in record(); a bar is drawn by its own draw().)
    static bool drawsItself(platform::View& view) {
        using namespace platform;
        static const std::set<std::string> ownDrawings = {"BVUnderlineButton", "SectorView", "HomeMenuBackView",
                                                          "MapView", "AnnotationView", "AssetThumbnailView", "KeyboardLayer", "WebView",
                                                          "PickerView", "PlaceholderTextView"};
        return dynamic_cast<TableView*>(&view) || dynamic_cast<ActivityIndicatorView*>(&view) ||
               dynamic_cast<PageControl*>(&view) || dynamic_cast<Switch*>(&view) || dynamic_cast<TextField*>(&view) ||
               dynamic_cast<TextView*>(&view) || dynamic_cast<SearchBar*>(&view) || dynamic_cast<GradientView*>(&view) ||
               dynamic_cast<DragRefreshControl*>(&view) || ownDrawings.contains(view.className());
    }

    // What `view` and its subviews show, its bounds' origin at `at`; `under`: the opaque colour
    // surely beneath it (its opaque superview's), which a fill of the same colour would not
    // change. A row's own background is always drawn: rows may lie over rows (a section header
    // pinned at the top).
    void record(platform::View& view, platform::Point at, std::optional<platform::Color> under, bool inTable,
                Ops& ops) {
        using namespace platform;
        if (view.alpha() < 1) unsupported(view, "an alpha group");
        if (view.shadowOpacity() > 0) unsupported(view, "a shadow");
        if (view.backgroundPatternImage()) unsupported(view, "a pattern");
        if (view.drawHook) unsupported(view, "a draw hook");
        const Rect rect(at, view.bounds().size);
        const double radius = view.cornerRadius();
        if (auto bg = view.backgroundColor(); bg && !bg->isClear()) {
            if (!(bg->a >= 1 && radius <= 0 && *bg == under)) {
                Op& fill = ops.emplace_back(opOf(Kind::Fill, rect));
                fill.color = *bg;
                fill.radius = radius;
            }
            if (bg->a >= 1 && radius <= 0) under = *bg;
        }
        const bool clips = view.clipsToBounds();
        if (clips) ops.emplace_back(opOf(Kind::Clip, rect)).radius = radius;
        if (&view == table_) {
            if (!clips) unsupported(view, "a table that does not clip");
            ops.push_back(opOf(Kind::Table, rect));
        } else if (drawsItself(view)) {
            unsupported(view, "a view that draws itself");
        } else if (auto* label = dynamic_cast<Label*>(&view)) {
            if (!label->text().empty() && !rect.isEmpty()) {
                TextStyle style;
                style.font = label->font().withSize(label->actualFontSize());
                style.color = label->textColor();
                // A button colours its title for its state as it draws.
                if (auto* owner = dynamic_cast<Button*>(view.superview()); owner && &owner->titleLabel() == label) {
                    style.color = owner->currentTitleColor();
                }
                style.alignment = label->textAlignment();
                style.lineBreakMode = label->lineBreakMode();
                style.numberOfLines = label->numberOfLines();
                Op& text = ops.emplace_back(opOf(Kind::Text, rect));
                text.text = label->text();
                text.attributed = label->attributedText();
                text.style = style;
            }
        } else if (auto* imageView = dynamic_cast<ImageView*>(&view)) {
            if (const ImageRef image = imageView->displayedImage()) {
                DrawOptions options;
                options.tint = imageView->effectiveTintColor();
                const Rect local = contentRect(imageView->contentMode(), image->size(), view.bounds());
                Op& picture = ops.emplace_back(opOf(Kind::Picture, Rect(at.x + local.x() - view.bounds().x(),
                                                                        at.y + local.y() - view.bounds().y(),
                                                                        local.width(), local.height())));
                checkPicture(view, *image, options);
                picture.image = image;
                picture.options = options;
            }
        } else if (auto* button = dynamic_cast<Button*>(&view)) {
            if (const ImageRef background = button->currentBackgroundImage()) {
                const Rect local = button->backgroundRectForBounds(view.bounds());
                ops.emplace_back(opOf(Kind::Picture, Rect(at.x + local.x() - view.bounds().x(),
                                                          at.y + local.y() - view.bounds().y(), local.width(),
                                                          local.height())))
                    .image = background;
                checkPicture(view, *background, {});
            }
        } else if (dynamic_cast<TabBar*>(&view) || dynamic_cast<Toolbar*>(&view)) {
            if (inTable) unsupported(view, "a bar in a row");
            ops.emplace_back(opOf(Kind::Bar, rect)).view = &view;
        }
        if (&view != table_) {
            const Point origin = view.bounds().origin;
            for (const ViewRef& sub : view.subviews()) {
                if (!shown(*sub)) continue;
                record(*sub, placeOf(*sub, at, origin), under, inTable, ops);
            }
        }
        if (clips) ops.push_back(opOf(Kind::Unclip));
        if (view.borderWidth() > 0) {
            Op& border = ops.emplace_back(opOf(Kind::Border, rect));
            border.color = view.borderColor();
            border.radius = radius;
            border.width = view.borderWidth();
        }
    }

    // A rectangle with corners rounded by `radius`, as a path.
    static void roundedRect(cairo_t* cr, const platform::Rect& r, double radius) {
        radius = std::min({radius, r.width() / 2, r.height() / 2});
        if (radius <= 0) {
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
            return;
        }
        cairo_new_sub_path(cr);
        cairo_arc(cr, r.maxX() - radius, r.minY() + radius, radius, -M_PI / 2, 0);
        cairo_arc(cr, r.maxX() - radius, r.maxY() - radius, radius, 0, M_PI / 2);
        cairo_arc(cr, r.minX() + radius, r.maxY() - radius, radius, M_PI / 2, M_PI);
        cairo_arc(cr, r.minX() + radius, r.minY() + radius, radius, M_PI, 3 * M_PI / 2);
        cairo_close_path(cr);
    }

    // A picture's pixels scaled into `dest`, as a hand draws them with cairo: a pattern of the
    // bitmap under the scale, the edge pixels padded out, clipped to `dest`; a template picture
    // as a mask of its tint.
    static void picture(cairo_t* cr, const platform::Image& image, const platform::Rect& dest,
                        const platform::DrawOptions& options) {
        if (dest.isEmpty()) return;
        cairo_save(cr);
        cairo_rectangle(cr, dest.x(), dest.y(), dest.width(), dest.height());
        cairo_clip(cr);
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.surface());
        cairo_matrix_t m;
        cairo_matrix_init_scale(&m, image.pixelWidth() / dest.width(), image.pixelHeight() / dest.height());
        cairo_matrix_translate(&m, -dest.x(), -dest.y());
        cairo_pattern_set_matrix(pattern, &m);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        if (options.tint && image.renderingMode() == platform::ImageRenderingMode::AlwaysTemplate) {
            const platform::Color& t = *options.tint;
            cairo_set_source_rgba(cr, t.r, t.g, t.b, t.a);
            cairo_mask(cr, pattern);
        } else {
            cairo_set_source(cr, pattern);
            cairo_paint(cr);
        }
        cairo_pattern_destroy(pattern);
        cairo_restore(cr);
    }

    // What the hand draws of a picture: upright, whole (no cap insets), blended normally.
    static void checkPicture(const platform::View& view, const platform::Image& image,
                             const platform::DrawOptions& options) {
        if (image.orientation() != platform::ImageOrientation::Up) unsupported(view, "a turned picture");
        if (image.capInsets() != platform::EdgeInsets{}) unsupported(view, "a picture in nine parts");
        if (options.blend != platform::BlendMode::Normal || options.alpha != 1 ||
            options.interpolation != platform::Interpolation::Default) {
            unsupported(view, "a picture blended otherwise");
        }
    }

    // Draws `ops`, moved down by `dy`; what lies wholly above `top` or below `bottom` (in the
    // window) is left out, as it would not show.
    void play(cairo_t* cr, const Ops& ops, double offset, double dy, double top, double bottom) {
        using namespace platform;
        for (const Op& op : ops) {
            if (op.kind == Kind::Fill || op.kind == Kind::Picture || op.kind == Kind::Text || op.kind == Kind::Border) {
                // (A text may show a line past its rectangle; edges are antialiased.)
                const double reach = 2 + (op.kind == Kind::Text ? op.style.font.lineHeight() : 0);
                if (op.rect.maxY() + dy + reach <= top || op.rect.minY() + dy - reach >= bottom) continue;
            }
            switch (op.kind) {
            case Kind::Fill:
                cairo_set_source_rgba(cr, op.color.r, op.color.g, op.color.b, op.color.a);
                roundedRect(cr, op.rect, op.radius);
                cairo_fill(cr);
                break;
            case Kind::Picture: picture(cr, *op.image, op.rect, op.options); break;
            case Kind::Text: {
                const TextLayout layout = op.attributed ? TextLayout(*op.attributed, op.style, op.rect.size)
                                                        : TextLayout(op.text, op.style, op.rect.size);
                layout.draw(cr, {op.rect.x(), op.rect.y() + (op.rect.height() - layout.size().height) / 2});
                break;
            }
            case Kind::Border: {
                const double w = op.width;
                cairo_set_source_rgba(cr, op.color.r, op.color.g, op.color.b, op.color.a);
                cairo_set_line_width(cr, w);
                roundedRect(cr, op.rect.insetBy(w / 2, w / 2), std::max(0.0, op.radius - w / 2));
                cairo_stroke(cr);
                break;
            }
            case Kind::Clip:
                cairo_save(cr);
                roundedRect(cr, op.rect, op.radius);
                cairo_clip(cr);
                break;
            case Kind::Unclip: cairo_restore(cr); break;
            case Kind::Table: {
                // The rows that show at `offset`, the table's bounds at op.rect, one over the
                // other in the order the table stacks them there (a row may reach into the next).
                const auto frame = frames_.find(offset);
                if (frame == frames_.end()) throw std::logic_error("a frame at an offset not recorded");
                const double rowsDy = dy + op.rect.y() - frame->second.offset;
                const double rowsTop = std::max(top, op.rect.minY() + dy), rowsBottom = std::min(bottom, op.rect.maxY() + dy);
                for (const Place& place : frame->second.order) {
                    cairo_save(cr);
                    cairo_translate(cr, op.rect.x(), op.rect.y() - frame->second.offset);
                    play(cr, items_.at(place), offset, rowsDy, rowsTop, rowsBottom);
                    cairo_restore(cr);
                }
                break;
            }
            case Kind::Bar:
                cairo_save(cr);
                cairo_translate(cr, op.rect.x() - op.view->bounds().x(), op.rect.y() - op.view->bounds().y());
                op.view->draw(cr, op.view->bounds());
                cairo_restore(cr);
                break;
            }
        }
    }

    platform::TableView* table_;
    double scale_;
    platform::Size size_;
    cairo_surface_t* surface_ = nullptr;
    Ops chrome_;
    std::map<Place, Ops> items_;
    struct Frame {
        double offset = 0;         // where the table stands when asked for the frame's offset
        std::vector<Place> order;  // the rows that show, in the order the table draws them
    };
    std::map<double, Frame> frames_;  // by the offset asked for
};

// Checks the hand's frames at the first, middle and last offsets against the views' (the table
// scrolled there first), and writes the first pair to $MUYOU_BENCH_PICTURES/NAME-views.png and
// NAME-hand.png when that is set (and a pair that differs, named by its offset). False when a
// pair differs.
inline bool sameFrames(platform::Window& window, platform::TableView& table, HandDrawnFrames& hand,
                       const std::vector<double>& offsets, const std::string& name,
                       const std::function<void()>& settle = {}) {
    const char* folder = std::getenv("MUYOU_BENCH_PICTURES");
    bool first = true;
    for (double y : {offsets.front(), offsets[offsets.size() / 2], offsets.back()}) {
        showAt(window, table, y, settle);
        hand.draw(y);
        const platform::ImageRef views = platform::renderToImage(window);
        if (first && folder && *folder) {
            std::filesystem::create_directories(folder);
            platform::renderToPng(window, std::filesystem::path(folder) / (name + "-views.png"));
            hand.writePng(std::filesystem::path(folder) / (name + "-hand.png"));
        }
        first = false;
        if (!hand.matches(*views)) {
            if (folder && *folder) {
                // The pair that differs, to be looked at.
                const auto at = std::to_string(int(y));
                platform::renderToPng(window, std::filesystem::path(folder) / (name + "-views-differ-at-" + at + ".png"));
                hand.writePng(std::filesystem::path(folder) / (name + "-hand-differ-at-" + at + ".png"));
            }
            return false;
        }
    }
    return true;
}

}  // namespace bench
