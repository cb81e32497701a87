#include "platform/views/render/Render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include <cairo.h>

#include "platform/media/Codecs.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"

namespace platform {

namespace {

// --- Covered backgrounds ---
//
// Most screens stack opaque backgrounds: the window's, the controller's view, a table, its
// cells. Before drawing, one pass over the tree finds, in pixels of the target, which part of
// each background a later opaque background paints over completely; the drawing then leaves
// that part out. A pixel wholly covered by an opaque colour painted later ends up that colour
// whatever was under it, so the picture is the same to the bit.
//
// An opaque background counts only where it surely covers: an opaque colour, no corner radius,
// no alpha on it or above it, its transform (and every clipping ancestor's) keeping rectangles
// upright, and only the whole pixels inside it and inside those ancestors' bounds.

bool& skipsCoveredBackgrounds() {
    static bool skips = true;
    return skips;
}

// Pixels of the target surface, [x0, x1) by [y0, y1).
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool isEmpty() const { return x1 <= x0 || y1 <= y0; }
    PixelBox intersection(const PixelBox& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    cairo_rectangle_int_t rectangle() const { return {x0, y0, x1 - x0, y1 - y0}; }
};

// A rectangle in pixels of the target.
struct Edges {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// User space to pixels, in cairo's two steps: the context's matrix, then the target's device
// scale and offset.
struct ToPixels {
    cairo_matrix_t user;
    cairo_matrix_t device;

    bool keepsRectanglesUpright() const { return user.xy == 0 && user.yx == 0; }

    // Cairo holds path coordinates in 1/256 pixel, rounded to the nearest.
    static double fixed(double v) { return std::nearbyint(v * 256) / 256; }

    // Where cairo puts the edges of `rect` (upright): a rectangle path is its corner and then
    // its sides, each moved to pixels and rounded on its own.
    Edges edges(const Rect& rect) const {
        double x = rect.x(), y = rect.y(), w = rect.width(), zero = 0, h = rect.height(), none = 0;
        cairo_matrix_transform_point(&user, &x, &y);
        cairo_matrix_transform_point(&device, &x, &y);
        cairo_matrix_transform_distance(&user, &w, &zero);
        cairo_matrix_transform_distance(&device, &w, &zero);
        cairo_matrix_transform_distance(&user, &none, &h);
        cairo_matrix_transform_distance(&device, &none, &h);
        const double x0 = fixed(x), y0 = fixed(y), x1 = x0 + fixed(w), y1 = y0 + fixed(h);
        return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }

    // Every pixel `rect` may touch; none when out of reach.
    std::optional<PixelBox> outer(const Rect& rect) const {
        if (keepsRectanglesUpright()) return outer(edges(rect));
        Edges e;
        {
            // Turned: the corners' bounding box, and a pixel more for the rounding.
            e = {INFINITY, INFINITY, -INFINITY, -INFINITY};
            for (const Point corner : {Point{rect.minX(), rect.minY()}, Point{rect.maxX(), rect.minY()},
                                       Point{rect.minX(), rect.maxY()}, Point{rect.maxX(), rect.maxY()}}) {
                double x = corner.x, y = corner.y;
                cairo_matrix_transform_point(&user, &x, &y);
                cairo_matrix_transform_point(&device, &x, &y);
                e = {std::min(e.x0, x - 1), std::min(e.y0, y - 1), std::max(e.x1, x + 1), std::max(e.y1, y + 1)};
            }
        }
        return outer(e);
    }
    static std::optional<PixelBox> outer(const Edges& e) {
        constexpr double reach = 1 << 28;
        if (!(e.x0 > -reach && e.y0 > -reach && e.x1 < reach && e.y1 < reach)) return std::nullopt;
        return PixelBox{int(std::floor(e.x0)), int(std::floor(e.y0)), int(std::ceil(e.x1)), int(std::ceil(e.y1))};
    }

    // The pixels `rect` (upright) covers whole.
    PixelBox inner(const Rect& rect) const { return inner(edges(rect)); }
    static PixelBox inner(const Edges& e) {
        constexpr double reach = 1 << 28;
        auto within = [&](double v) { return std::clamp(v, -reach, reach); };
        return {int(std::ceil(within(e.x0))), int(std::ceil(within(e.y0))), int(std::floor(within(e.x1))),
                int(std::floor(within(e.y1)))};
    }

    ToPixels then(const AffineTransform& t) const {
        const cairo_matrix_t local{t.a, t.b, t.c, t.d, t.tx, t.ty};
        ToPixels next = *this;
        cairo_matrix_multiply(&next.user, &local, &user);  // as cairo_transform() does
        return next;
    }
};

// What a view's background fill paints.
enum class Fill { Whole, None, Part };

struct PlannedView {
    const View* view = nullptr;
    Fill fill = Fill::Whole;
    std::vector<Edges> part;  // for Fill::Part: the pieces left to paint
    // Its own drawing (background, content, border) falls wholly outside what can be drawn (a
    // label of a tall row far off the screen): left out. Its subviews are planned on their own.
    bool offTarget = false;
};

// --- Drawing left out ---
//
// A tall row (a cloud of a thousand tags) holds many views far outside the screen. Where a view's
// own drawing is known to stay near its bounds, and that reach lies wholly outside what the
// target and the clipping ancestors let through, the view's own drawing is left out (its
// subviews are looked at one by one, as they may lie elsewhere).

// Where a view's own drawing may fall, in its bounds' coordinates, for the kinds whose drawing
// stays near their bounds; none for the others (a shadow, a draw hook, a draw() of another kind),
// which always draw. `sidesKnown` false: only how far up and down it reaches is known.
struct Reach {
    Rect rect;
    bool sidesKnown = true;
};

std::optional<Reach> ownReach(const View& view) {
    if (view.shadowOpacity() > 0 || view.drawHook) return std::nullopt;
    const std::type_info& type = typeid(view);
    // (Two points more all round: antialiased edges and glyph ink.)
    const Rect b = view.bounds().insetBy(-2, -2);
    if (type == typeid(View)) return Reach{b};
    if (type == typeid(Label)) {
        // The text is centred on the bounds and shows at least one line, which may be higher
        // than the bounds: it reaches at most a line past the top and the bottom. Along a line
        // it may run past the sides.
        const auto& label = static_cast<const Label&>(view);
        double line = label.font().lineHeight();
        if (const auto& text = label.attributedText()) {
            for (const TextRun& run : text->runs) {
                if (run.font) line = std::max(line, run.font->lineHeight());
            }
        }
        return Reach{b.insetBy(0, -line), false};
    }
    if (type == typeid(ImageView)) {
        const auto& imageView = static_cast<const ImageView&>(view);
        const ImageRef image = imageView.displayedImage();
        if (!image) return Reach{b};
        const Rect content = contentRect(imageView.contentMode(), image->size(), view.bounds());
        return Reach{b.unionWith(content.insetBy(-2, -2))};
    }
    return std::nullopt;
}

// The views of a tree in the order they draw, each with the part of its background to paint.
class BackgroundPlan {
public:
    // The lists of the last plan made on this thread are taken over (emptied, their room kept):
    // a frame of a tall row plans thousands of views, and lists grown anew each frame cost more
    // in allocation and page faults than the planning itself.
    BackgroundPlan() : views_(std::move(spare().views)), candidates_(std::move(spare().candidates)) {}
    BackgroundPlan(const BackgroundPlan&) = delete;
    BackgroundPlan& operator=(const BackgroundPlan&) = delete;
    ~BackgroundPlan() {
        if (covered_) cairo_region_destroy(covered_);
        if (drawable_) cairo_region_destroy(drawable_);
        Spare& kept = spare();
        if (views_.capacity() > kept.views.capacity()) {
            views_.clear();
            kept.views = std::move(views_);
        }
        if (candidates_.capacity() > kept.candidates.capacity()) {
            candidates_.clear();
            kept.candidates = std::move(candidates_);
        }
    }

    // Plans `root` drawn into `cr` as it stands (the root's bounds at the user space's origin).
    void make(View& root, cairo_t* cr) {
        covered_ = cairo_region_create();
        if (!skipsCoveredBackgrounds()) return;  // no views planned: each is painted whole
        ToPixels m;
        cairo_get_matrix(cr, &m.user);
        cairo_surface_t* target = cairo_get_group_target(cr);
        double sx = 1, sy = 1, ox = 0, oy = 0;
        cairo_surface_get_device_scale(target, &sx, &sy);
        cairo_surface_get_device_offset(target, &ox, &oy);
        cairo_matrix_init(&m.device, sx, 0, 0, sy, ox, oy);
        cairo_matrix_init(&pixelsToDevice_, 1 / sx, 0, 0, 1 / sy, -ox / sx, -oy / sy);
        // Where `cr` draws at all: a background covers nothing beyond that, nor the pixels cut by
        // the edge of a clip already set.
        drawable_ = cairo_region_create();
        cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
        if (clip->status == CAIRO_STATUS_SUCCESS && m.keepsRectanglesUpright()) {
            for (int i = 0; i < clip->num_rectangles; ++i) {
                const cairo_rectangle_t& r = clip->rectangles[i];
                // Every pixel the clip lets anything touch, for the views left out.
                if (const auto outer = m.outer(Rect(r.x, r.y, r.width, r.height))) {
                    target_ = target_ ? PixelBox{std::min(target_->x0, outer->x0), std::min(target_->y0, outer->y0),
                                                 std::max(target_->x1, outer->x1), std::max(target_->y1, outer->y1)}
                                      : *outer;
                }
                const PixelBox inner = m.inner(Rect(r.x, r.y, r.width, r.height));
                if (inner.isEmpty()) continue;
                const cairo_rectangle_int_t box = inner.rectangle();
                cairo_region_union_rectangle(drawable_, &box);
            }
        }
        cairo_rectangle_list_destroy(clip);
        cairo_matrix_translate(&m.user, -root.bounds().x(), -root.bounds().y());  // as paint() does
        views_.reserve(64);
        candidates_.reserve(64);
        collect(root, m, std::nullopt, false, std::nullopt);
        settle();
    }

    // The next view in drawing order, which must be `view`; none once the drawing strays from
    // the plan (a view's draw() changed the tree), after which everything is painted whole.
    const PlannedView* next(const View& view) {
        if (strayed_ || cursor_ >= views_.size() || views_[cursor_].view != &view) {
            strayed_ = true;
            return nullptr;
        }
        return &views_[cursor_++];
    }

    // The pixels some opaque background covers whole.
    const cairo_region_t* covered() const { return covered_; }
    // Whether the drawing strayed from the plan, or ended short of it.
    bool strayed() const { return !views_.empty() && (strayed_ || cursor_ != views_.size()); }

    // Adds the pieces of a partly covered background to the path.
    void addPartPath(cairo_t* cr, const PlannedView& planned) const {
        cairo_matrix_t user;
        cairo_get_matrix(cr, &user);
        cairo_set_matrix(cr, &pixelsToDevice_);
        for (const Edges& e : planned.part) cairo_rectangle(cr, e.x0, e.y0, e.x1 - e.x0, e.y1 - e.y0);
        cairo_set_matrix(cr, &user);
    }

private:
    struct Candidate {
        std::optional<PixelBox> background;  // a background that may be left out, where it falls
        std::optional<Edges> pieces;         // where it falls exactly, when it may be cut in pieces
        std::optional<PixelBox> covers;      // the pixels its opaque background covers whole
    };

    static bool fillsBackground(const View& view) {
        if (view.backgroundPatternImage()) return true;
        const auto bg = view.backgroundColor();
        return bg && !bg->isClear();
    }

    // In drawing order, as drawContent() walks the tree. `clip`: the pixels the clipping
    // ancestors leave whole (none: no clip yet); `unsure`: under an alpha group, or under a clip
    // that is not an upright rectangle; `reachClip`: every pixel the clipping ancestors let
    // anything touch (none: no clip yet).
    void collect(View& view, const ToPixels& m, std::optional<PixelBox> clip, bool unsure,
                 std::optional<PixelBox> reachClip) {
        unsure = unsure || view.alpha() < 1;
        const bool offTarget = isOffTarget(view, m, reachClip);
        views_.push_back(PlannedView{&view, Fill::Whole, {}, offTarget});
        Candidate c;
        // (Inside an alpha group pixels are not the target's: its views are painted whole. A
        // background left out paints nothing, and what it would cover lies outside the target.)
        if (!unsure && !offTarget && fillsBackground(view)) {
            const bool rectangle = view.cornerRadius() <= 0 && m.keepsRectanglesUpright();
            if (rectangle) {
                const Edges edges = m.edges(view.bounds());
                c.background = ToPixels::outer(edges);
                c.pieces = edges;
                const auto bg = view.backgroundColor();
                if (c.background && !view.backgroundPatternImage() && bg && bg->a >= 1) {
                    PixelBox inner = ToPixels::inner(edges);
                    if (clip) inner = inner.intersection(*clip);
                    if (!inner.isEmpty()) c.covers = inner;
                }
            } else if ((c.background = m.outer(view.bounds()))) {
                // Round corners are drawn as curves that may stray a little: a pixel more.
                PixelBox& b = *c.background;
                b = {b.x0 - 1, b.y0 - 1, b.x1 + 1, b.y1 + 1};
            }
        }
        candidates_.push_back(c);
        if (view.clipsToBounds()) {
            if (view.cornerRadius() > 0 || !m.keepsRectanglesUpright()) {
                unsure = true;
            } else {
                const PixelBox inner = m.inner(view.bounds());
                clip = clip ? clip->intersection(inner) : inner;
            }
            if (const auto outer = m.outer(view.bounds())) reachClip = reachClip ? reachClip->intersection(*outer) : *outer;
        }
        for (const ViewRef& sub : view.subviews()) {
            if (sub->isHidden() || sub->alpha() < 0.01) continue;
            const AffineTransform t = sub->transformToSuperview();
            if (!t.inverted()) continue;
            collect(*sub, m.then(t), clip, unsure, reachClip);
        }
    }

    // Whether the view's own drawing surely touches no pixel that can be drawn.
    bool isOffTarget(const View& view, const ToPixels& m, const std::optional<PixelBox>& reachClip) const {
        if (!target_ || !m.keepsRectanglesUpright()) return false;
        const auto reach = ownReach(view);
        if (!reach) return false;
        PixelBox open = *target_;
        if (reachClip) open = open.intersection(*reachClip);
        if (open.isEmpty()) return true;
        const Edges e = m.edges(reach->rect);
        if (e.y1 <= open.y0 || e.y0 >= open.y1) return true;
        return reach->sidesKnown && (e.x1 <= open.x0 || e.x0 >= open.x1);
    }

    // From the last drawn to the first: each background loses what the opaque backgrounds
    // drawn after it cover.
    void settle() {
        for (std::size_t i = views_.size(); i-- > 0;) {
            const Candidate& c = candidates_[i];
            if (c.background) {
                const cairo_rectangle_int_t box = c.background->rectangle();
                const cairo_region_overlap_t overlap = cairo_region_contains_rectangle(covered_, &box);
                if (overlap == CAIRO_REGION_OVERLAP_IN) {
                    views_[i].fill = Fill::None;
                } else if (overlap == CAIRO_REGION_OVERLAP_PART && c.pieces) {
                    views_[i].fill = Fill::Part;
                    views_[i].part = piecesLeft(*c.pieces, box);
                }
            }
            if (c.covers) {
                const cairo_rectangle_int_t box = c.covers->rectangle();
                if (cairo_region_contains_rectangle(drawable_, &box) == CAIRO_REGION_OVERLAP_IN) {
                    cairo_region_union_rectangle(covered_, &box);
                } else {
                    cairo_region_t* covers = cairo_region_create_rectangle(&box);
                    cairo_region_intersect(covers, drawable_);
                    cairo_region_union(covered_, covers);
                    cairo_region_destroy(covers);
                }
            }
        }
        candidates_.clear();
    }

    // The pieces of `edges` (whose pixels are `box`) outside what is covered so far: cut along
    // pixel edges only, so each pixel is painted as the whole rectangle would paint it.
    std::vector<Edges> piecesLeft(const Edges& edges, const cairo_rectangle_int_t& box) const {
        cairo_region_t* left = cairo_region_create_rectangle(&box);
        cairo_region_subtract(left, covered_);
        std::vector<Edges> pieces;
        for (int i = 0, n = cairo_region_num_rectangles(left); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(left, i, &r);
            const Edges piece{std::max(edges.x0, double(r.x)), std::max(edges.y0, double(r.y)),
                              std::min(edges.x1, double(r.x + r.width)), std::min(edges.y1, double(r.y + r.height))};
            if (piece.x1 > piece.x0 && piece.y1 > piece.y0) pieces.push_back(piece);
        }
        cairo_region_destroy(left);
        return pieces;
    }

    struct Spare {
        std::vector<PlannedView> views;
        std::vector<Candidate> candidates;
    };
    static Spare& spare() {
        thread_local Spare kept;
        return kept;
    }

    std::vector<PlannedView> views_;
    std::vector<Candidate> candidates_;
    std::size_t cursor_ = 0;
    bool strayed_ = false;
    cairo_region_t* covered_ = nullptr;
    cairo_region_t* drawable_ = nullptr;
    std::optional<PixelBox> target_;  // every pixel the clip already set lets through; none when unknown
    cairo_matrix_t pixelsToDevice_{1, 0, 0, 1, 0, 0};
};

void drawContent(View& view, cairo_t* cr, bool whole = true, BackgroundPlan* plan = nullptr);

// Device pixels per point in `cr`, along its larger axis.
double deviceScale(cairo_t* cr) {
    double x = 1, y = 0, u = 0, v = 1;
    cairo_user_to_device_distance(cr, &x, &y);
    cairo_user_to_device_distance(cr, &u, &v);
    return std::max(std::hypot(x, y), std::hypot(u, v));
}

// Three passes of a box blur over an A8 surface's rows (or columns), close to a Gaussian blur
// of `sigma` pixels.
void blurAlpha(cairo_surface_t* surface, double sigma) {
    const int radius = int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2));
    if (radius < 1) return;
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<unsigned char> line(std::size_t(std::max(width, height)));
    auto pass = [&](int count, int length, auto at) {
        for (int k = 0; k < count; ++k) {
            for (int i = 0; i < length; ++i) line[std::size_t(i)] = *at(k, i);
            int sum = 0;
            for (int i = -radius; i <= radius; ++i) sum += i >= 0 && i < length ? line[std::size_t(i)] : 0;
            for (int i = 0; i < length; ++i) {
                *at(k, i) = static_cast<unsigned char>(sum / (2 * radius + 1));
                const int out = i - radius, in = i + radius + 1;
                if (out >= 0) sum -= line[std::size_t(out)];
                if (in < length) sum += line[std::size_t(in)];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(height, width, [&](int row, int col) { return data + row * stride + col; });
        pass(width, height, [&](int col, int row) { return data + row * stride + col; });
    }
}

bool castsShadow(const View& view) {
    return view.shadowOpacity() > 0 && !view.shadowColor().isClear() && !view.bounds().isEmpty();
}

// The view's shadow: what it draws, as an alpha mask at the device's resolution, blurred and
// painted in the shadow colour under the offset.
void drawShadow(View& view, cairo_t* cr) {
    const double scale = deviceScale(cr);
    const double pad = std::ceil(view.shadowRadius() * 1.5) + 1;
    const Rect area = view.bounds().insetBy(-pad, -pad);
    const int width = int(std::ceil(area.width() * scale)), height = int(std::ceil(area.height() * scale));
    if (scale <= 0 || width <= 0 || height <= 0 || double(width) * height > 1 << 24) return;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, scale, scale);
    cairo_translate(mc, -area.x(), -area.y());
    drawContent(view, mc, false);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    blurAlpha(mask, view.shadowRadius() / 2 * scale);
    cairo_surface_mark_dirty(mask);
    const Color c = view.shadowColor();
    cairo_save(cr);
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * view.shadowOpacity());
    cairo_translate(cr, area.x() + view.shadowOffset().width, area.y() + view.shadowOffset().height);
    cairo_scale(cr, 1 / scale, 1 / scale);
    cairo_mask_surface(cr, mask, 0, 0);
    cairo_restore(cr);
    cairo_surface_destroy(mask);
}

// Fills the current path with `image` repeated from `origin`, at the image's own scale.
void fillWithPattern(cairo_t* cr, const Image& image, Point origin) {
    const Size size = image.size();
    const double scale = image.scale();
    const int width = int(std::ceil(size.width * scale)), height = int(std::ceil(size.height * scale));
    if (width <= 0 || height <= 0) {
        cairo_new_path(cr);
        return;
    }
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* tc = cairo_create(tile);
    cairo_scale(tc, scale, scale);
    image.draw(tc, Rect({0, 0}, size));
    cairo_destroy(tc);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, scale, scale);
    cairo_matrix_translate(&m, -origin.x, -origin.y);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_set_source(cr, pattern);
    cairo_fill(cr);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(tile);
}

// What drawContent() changes of the context's state outside its own cairo_save()s: the matrix,
// the source and the line width, put back when this goes (a cheaper cairo_save() for each
// subview).
class KeptState {
public:
    explicit KeptState(cairo_t* cr) : cr_(cr), source_(cairo_pattern_reference(cairo_get_source(cr))),
                                      lineWidth_(cairo_get_line_width(cr)) {
        cairo_get_matrix(cr, &matrix_);
    }
    ~KeptState() {
        cairo_set_matrix(cr_, &matrix_);
        cairo_set_source(cr_, source_);
        cairo_pattern_destroy(source_);
        cairo_set_line_width(cr_, lineWidth_);
    }
    KeptState(const KeptState&) = delete;
    KeptState& operator=(const KeptState&) = delete;

private:
    cairo_t* cr_;
    cairo_pattern_t* source_;
    double lineWidth_;
    cairo_matrix_t matrix_;
};

// Draws one view in its bounds' coordinates (already set up in `cr`), then its subviews. Not
// `whole`: without its shadow and alpha (the shape its shadow is cast from).
void drawContent(View& view, cairo_t* cr, bool whole, BackgroundPlan* plan) {
    const Rect b = view.bounds();
    const PlannedView* planned = plan ? plan->next(view) : nullptr;
    const bool own = !(planned && planned->offTarget);  // its own drawing shows somewhere
    const Fill fill = !own ? Fill::None : planned ? planned->fill : Fill::Whole;
    const bool group = whole && view.alpha() < 1;
    if (group) cairo_push_group(cr);
    if (whole && castsShadow(view)) drawShadow(view, cr);
    // The background, or what of it no opaque background drawn later covers.
    auto addBackgroundPath = [&] {
        if (fill == Fill::Part) plan->addPartPath(cr, *planned);
        else addRoundedRectPath(cr, b, view.cornerRadius());
    };
    if (fill != Fill::None) {
        if (const ImageRef& pattern = view.backgroundPatternImage()) {
            addBackgroundPath();
            fillWithPattern(cr, *pattern, b.origin);
        } else if (auto bg = view.backgroundColor(); bg && !bg->isClear()) {
            setSourceColor(cr, *bg);
            addBackgroundPath();
            cairo_fill(cr);
        }
    }
    // (A view whose own drawing is left out and that holds nothing to draw needs no clip: a
    // thousand tags off the screen, each with round corners, would each set a curved one.)
    const bool clips = view.clipsToBounds() && (own || view.drawHook || !view.subviews().empty());
    if (clips) {
        cairo_save(cr);
        addRoundedRectPath(cr, b, view.cornerRadius());
        cairo_clip(cr);
    }
    if (own && typeid(view) != typeid(View)) {  // (a plain view draws nothing of its own)
        cairo_save(cr);
        view.draw(cr, b);
        cairo_restore(cr);
    }
    if (view.drawHook) {
        cairo_save(cr);
        view.drawHook(cr, b);
        cairo_restore(cr);
    }
    for (const ViewRef& sub : std::vector(view.subviews())) {
        if (sub->isHidden() || sub->alpha() < 0.01) continue;
        const AffineTransform t = sub->transformToSuperview();
        // A singular transform would put the context into an error state and blank everything
        // drawn after it; the view it collapses shows nothing anyway.
        if (!t.inverted()) continue;
        const cairo_matrix_t m{t.a, t.b, t.c, t.d, t.tx, t.ty};
        const KeptState kept(cr);
        cairo_transform(cr, &m);
        drawContent(*sub, cr, true, plan);
    }
    if (clips) cairo_restore(cr);
    if (own && view.borderWidth() > 0) {
        const double w = view.borderWidth();
        const Color c = view.borderColor();
        setSourceColor(cr, c);
        cairo_set_line_width(cr, w);
        addRoundedRectPath(cr, b.insetBy(w / 2, w / 2), std::max(0.0, view.cornerRadius() - w / 2));
        cairo_stroke(cr);
    }
    if (group) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, view.alpha());
    }
}

// The surface of the last image drawn, drawn into again for the next image of its size once
// nobody holds the first (no image, pattern or context of it is left): an image a frame, as a
// window's pictures are, then costs no new megabytes to allocate and clear. Main thread only,
// as drawing is.
class FrameSurfaces {
public:
    ~FrameSurfaces() {
        if (last_) cairo_surface_destroy(last_);
    }
    // A surface of that size, with `reused` telling whether it holds an earlier picture.
    cairo_surface_t* take(int width, int height, bool& reused) {
        reused = last_ && cairo_surface_get_reference_count(last_) == 1 &&
                 cairo_image_surface_get_width(last_) == width && cairo_image_surface_get_height(last_) == height;
        if (reused) return cairo_surface_reference(last_);
        if (last_) cairo_surface_destroy(last_);
        last_ = codecs::newImageSurface(width, height);
        return cairo_surface_reference(last_);
    }

private:
    cairo_surface_t* last_ = nullptr;
};

// Clears the pixels of `surface` outside `kept` to transparent.
void clearOutside(cairo_surface_t* surface, const cairo_region_t* kept) {
    const cairo_rectangle_int_t all{0, 0, cairo_image_surface_get_width(surface),
                                    cairo_image_surface_get_height(surface)};
    cairo_region_t* clear = cairo_region_create_rectangle(&all);
    if (kept) cairo_region_subtract(clear, kept);
    if (!cairo_region_is_empty(clear)) {
        cairo_t* cr = cairo_create(surface);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        for (int i = 0, n = cairo_region_num_rectangles(clear); i < n; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(clear, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_fill(cr);
        cairo_destroy(cr);
    }
    cairo_region_destroy(clear);
}

bool isShown(const View& view) {
    return !view.isHidden() && view.alpha() >= 0.01;
}

// Draws a laid-out, shown view by its plan.
void paint(View& view, cairo_t* cr, BackgroundPlan& plan) {
    cairo_save(cr);
    cairo_translate(cr, -view.bounds().x(), -view.bounds().y());
    drawContent(view, cr, true, &plan);
    cairo_restore(cr);
}

}  // namespace

void renderView(View& view, cairo_t* cr) {
    view.layoutIfNeeded();
    if (!isShown(view)) return;
    BackgroundPlan plan;
    plan.make(view, cr);
    paint(view, cr, plan);
}

ImageRef renderToImage(View& view, double scale) {
    if (scale <= 0) scale = Screen::main().scale;
    view.layoutIfNeeded();
    const Size size = view.bounds().size;
    const int width = int(std::ceil(size.width * scale)), height = int(std::ceil(size.height * scale));
    // (An empty view makes no image: Image::fromSurface refuses the surface.)
    if (width <= 0 || height <= 0) return Image::fromSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0));
    static FrameSurfaces frames;
    bool reused = false;
    // Drawn straight into the surface the image adopts: no copy of what may be megabytes.
    cairo_surface_t* surface = frames.take(width, height, reused);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    if (isShown(view)) {
        BackgroundPlan plan;
        plan.make(view, cr);
        if (reused) clearOutside(surface, plan.covered());
        paint(view, cr, plan);
        if (plan.strayed()) {
            // A view's drawing changed the tree: what was left out may not be covered after all.
            clearOutside(surface, nullptr);
            BackgroundPlan none;
            paint(view, cr, none);
        }
    } else if (reused) {
        clearOutside(surface, nullptr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    return Image::fromSurface(surface, scale);
}

bool renderToPng(View& view, const std::filesystem::path& path, double scale) {
    const ImageRef image = renderToImage(view, scale);
    if (!image) return false;
    // A screen is nearly always opaque: written then as RGB, with the same pixels.
    const std::vector<std::uint8_t> png = codecs::encodePng(image->surface(), codecs::PngAlpha::OnlyWhereSeen);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return !png.empty() && out.good();
}

Color pixelAt(const Image& image, Point point) {
    cairo_surface_t* surface = image.surface();
    cairo_surface_flush(surface);
    const int x = int(std::floor(point.x * image.scale())), y = int(std::floor(point.y * image.scale()));
    if (x < 0 || y < 0 || x >= image.pixelWidth() || y >= image.pixelHeight()) return Color::clear();
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
    const bool opaque = cairo_image_surface_get_format(surface) == CAIRO_FORMAT_RGB24;
    const double a = opaque ? 1 : double(argb >> 24) / 255;
    if (a == 0) return Color::clear();
    auto channel = [&](int shift) { return double((argb >> shift) & 0xFF) / 255 / a; };
    return {channel(16), channel(8), channel(0), a};
}

void addRoundedRectPath(cairo_t* cr, const Rect& r, double radius) {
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

void setSourceColor(cairo_t* cr, const Color& c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void detail::setSkipsCoveredBackgrounds(bool skips) {
    skipsCoveredBackgrounds() = skips;
}

}  // namespace platform
