// Rendering view trees to pixels: what a person would see is where the views say it is.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include <cairo.h>
#include <gtest/gtest.h>

#include "platform/testing/Fixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/render/GradientView.h"
#include "platform/views/render/Render.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/text/TextLayout.h"

namespace platform {
namespace {

// The tests build small view trees, render them to an image and compare chosen pixels with colours
// packed into 32 bits. Most of them hang their views under the fixture's white root, so white at a
// probe means nothing was drawn there. Later tests instead render one tree under two conditions,
// such as with covered backgrounds drawn and left out, and compare the whole images.
const std::uint32_t kWhite = Color::whiteColor().rgba8();
const std::uint32_t kRed = Color::red().rgba8();
const std::uint32_t kBlue = Color::blue().rgba8();

// GoogleTest makes a new fixture for each test, so views added to root by one test are gone in the
// next. Within a test they stay until removed, which is why the table-driven tests take their view
// out again after each case.
class Render : public test::Fixture {
protected:
    std::shared_ptr<View> root = View::make(Rect(0, 0, 100, 100));
    void SetUp() override {
        test::Fixture::SetUp();
        // Without a background the untouched pixels would be transparent, not white, and the
        // kWhite checks below would fail.
        root->setBackgroundColor(Color::whiteColor());
    }
    // Coordinates are in points whatever the image's scale. At scale 2 a pixel is half a point
    // wide, so x = 10.25 is the centre of pixel 20, the first one right of x = 10.
    std::uint32_t at(const Image& image, double x, double y) { return pixelAt(image, {x, y}).rgba8(); }
};

TEST_F(Render, aButtonIsDrawnWhereItsFrameSays) {
    auto button = View::make<Button>(Rect(10, 20, 40, 30));
    // A single red pixel is enough: the probes at the corners pass only if the image is stretched
    // over the whole button.
    button->setBackgroundImage(Image::solid(Color::red(), {1, 1}));
    button->setTitle("好");
    root->addSubview(button);
    const ImageRef image = renderToImage(*root, 2);
    ASSERT_EQ(image->pixelWidth(), 200);
    // The frame spans 10 to 50 across and 20 to 50 down. At scale 2 the probes sit a quarter point
    // either side of an edge, in the centres of the two pixels that meet there, so being off by a
    // single pixel fails.
    struct Probe {
        double x, y;
        std::uint32_t colour;
    } probes[] = {
        {10.25, 20.25, kRed}, {49.75, 49.75, kRed}, {10.25, 49.75, kRed},  // the corners, inside
        {9.75, 30, kWhite},   {50.25, 30, kWhite},  {30, 19.75, kWhite}, {30, 50.25, kWhite},  // just outside
    };
    for (const Probe& p : probes) EXPECT_EQ(at(*image, p.x, p.y), p.colour) << p.x << "," << p.y;
    // The white title is drawn in the middle of the red.
    const Rect title = button->titleLabel().convertRectTo(button->titleLabel().bounds(), root.get());
    int white = 0;
    for (double y = title.minY(); y < title.maxY(); y += 0.5) {
        // Only pure white counts, so the blended pixels at the edges of the strokes are left out.
        // The comparison adds 1 or 0 to the sum.
        for (double x = title.minX(); x < title.maxX(); x += 0.5) white += at(*image, x, y) == kWhite;
    }
    EXPECT_GT(white, 10);
}

TEST_F(Render, aLabelsInkFallsInsideItsFrame) {
    auto label = View::make<Label>(Rect(10, 40, 80, 30));
    label->setText("身份未认证");
    label->setFont(Font::system(14));
    label->setTextAlignment(TextAlignment::Center);
    root->addSubview(label);
    const ImageRef image = renderToImage(*root, 2);
    // Grows to the smallest box around the pixels that are not pure white, faint edge pixels
    // included.
    Rect ink;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            // Pixel indexes are halved to get points: pixel 99 covers 49.5 to 50, hence the
            // half-point square added for each inked pixel.
            if (at(*image, x / 2.0, y / 2.0) != kWhite) ink = ink.unionWith(Rect(x / 2.0, y / 2.0, 0.5, 0.5));
        }
    }
    EXPECT_TRUE(label->frame().contains(ink)) << ink.x() << "," << ink.y() << " " << ink.width() << "x" << ink.height();
    // Centred: 70 points of text in 80, the ink spreads over most of it, evenly.
    EXPECT_GT(ink.width(), 60);
    // The frame's centre is (50, 55). The vertical tolerance is wider because glyphs need not fill
    // their line evenly above and below.
    EXPECT_NEAR(ink.midX(), label->frame().midX(), 1.5);
    EXPECT_NEAR(ink.midY(), label->frame().midY(), 3);
}

TEST_F(Render, aTextFieldShowsItsPlaceholderUntilItHasText) {
    auto field = View::make<TextField>(Rect(10, 10, 80, 30));
    field->setPlaceholder("请输入");
    field->setFont(Font::system(14));
    root->addSubview(field);
    // The darkest ink inside the field, and whether any falls outside it.
    auto ink = [&] {
        // Rendered anew at each call, so the second call sees the text set in between.
        const ImageRef image = renderToImage(*root, 2);
        // Starts at white, so a field that draws nothing returns 1 and fails the upper bound on
        // the placeholder.
        double darkest = 1;
        bool outside = false;
        for (double y = 0; y < 100; y += 0.5) {
            for (double x = 0; x < 100; x += 0.5) {
                const Color c = pixelAt(*image, {x, y});
                // The red channel alone serves as brightness, as the inks expected here are greys
                // and black. Nearly white pixels count as paper.
                if (c.r > 0.99) continue;
                darkest = std::min(darkest, c.r);
                outside = outside || !field->frame().contains(Point{x, y});
            }
        }
        // Checked inside the lambda, so both the placeholder and the typed text are held to the
        // frame.
        EXPECT_FALSE(outside);
        return darkest;
    };
    const double placeholder = ink();
    EXPECT_GT(placeholder, 0.7);  // light grey
    EXPECT_LT(placeholder, 0.9);
    // One dark pixel would meet the next check even with the placeholder still behind it; what it
    // shows is that the text is drawn in a much darker ink.
    field->setText("138");
    EXPECT_LT(ink(), 0.2);  // black
}

TEST_F(Render, aLongPlaceholderKeepsItsHeadWhileTheEmptyFieldIsEdited) {
    auto field = View::make<TextField>(Rect(10, 10, 80, 30));
    field->setPlaceholder("请输入您的手机号码或者邮箱地址");  // 210 points of text in 80
    field->setFont(Font::system(14));
    root->addSubview(field);
    // Taken before the field gets the focus, as the reference without a caret.
    const ImageRef idle = renderToImage(*root, 2);
    // Fatal on failure: without focus the two images would match for the wrong reason.
    ASSERT_TRUE(field->becomeFirstResponder());
    const ImageRef editing = renderToImage(*root, 2);
    field->resignFirstResponder();
    // The same placeholder pixels either way; only the caret at the left edge is new.
    int differing = 0;
    for (double y = 10; y < 40; y += 0.5) {
        // Starts 3 points in from the field's left edge to leave the caret out. A placeholder that
        // scrolled to its tail when editing began would differ here.
        for (double x = 13; x < 90; x += 0.5) differing += at(*idle, x, y) != at(*editing, x, y);
    }
    EXPECT_EQ(differing, 0);
    int caret = 0;
    // Samples one column in the strip skipped above. The column has 60 samples half a point apart,
    // so more than 10 differing means a mark over 5 points tall.
    for (double y = 10; y < 40; y += 0.5) caret += at(*idle, 10.5, y) != at(*editing, 10.5, y);
    EXPECT_GT(caret, 10);
}

TEST_F(Render, secureEntryDrawsOneBulletPerCharacterCloseTogether) {
    auto field = View::make<TextField>(Rect(10, 10, 85, 30));
    field->setFont(Font::system(17));
    field->setSecureTextEntry(true);
    // Five characters but nine bytes in UTF-8, as the first two take three bytes each. Counting
    // bytes would give nine bullets.
    field->setText("密码123");
    root->addSubview(field);
    const ImageRef image = renderToImage(*root, 2);
    // Along the bullets' middle: five dots, each a run of ink, 0.55 em apart.
    const double y = field->frame().midY() - (Font::system(17).lineHeight() / 2 - Font::system(17).ascender()) - 0.38 * 17;
    std::vector<double> starts;
    bool inInk = false;
    for (double x = 10; x < 95; x += 0.5) {
        const bool ink = pixelAt(*image, {x, y}).r < 0.5;
        // A bullet is recorded only where paper turns to ink, so a dot several samples wide still
        // counts once.
        if (ink && !inInk) starts.push_back(x);
        inInk = ink;
    }
    // Fatal on failure, since front() and back() below must not be called on an empty vector.
    ASSERT_EQ(starts.size(), 5u);
    // The expected step is 9.35 points. Starts are found on a half-point grid, so the tolerance
    // has to be a little more than one sample.
    for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_NEAR(starts[i] - starts[i - 1], 0.55 * 17, 0.6);
    // Bounds the whole row as well, because small errors within the tolerance could add up: four
    // steps should come to 37.4 points and must stay under 40.8.
    EXPECT_LT(starts.back() - starts.front(), 4 * 17 * 0.6);
}

TEST_F(Render, appearanceTransformsClippingAndVisibility) {
    // In each case the red box spans 10 to 60 in the root, and the blue child starts at 40 inside
    // it, so it spans 50 to 90. The point (65, 65) is therefore on the child but outside the box,
    // which is what tells clipping from no clipping.
    struct Case {
        const char* name;
        // Runs after the colours are set and both views are in the tree, so it changes just the
        // one property under test.
        std::function<void(View& box, View& child)> setUp;
        Point probe;
        std::uint32_t colour;  // give or take one in each channel
    } cases[] = {
        {"plain box", [](View&, View&) {}, {15, 15}, kRed},
        {"hidden box is skipped", [](View& box, View&) { box.setHidden(true); }, {15, 15}, kWhite},
        {"half alpha blends", [](View& box, View&) { box.setAlpha(0.5); }, {15, 15}, Color::rgb(255, 128, 128).rgba8()},
        {"child sticks out", [](View&, View&) {}, {65, 65}, kBlue},
        {"clipping cuts the child", [](View& box, View&) { box.setClipsToBounds(true); }, {65, 65}, kWhite},
        {"round corner leaves the corner", [](View& box, View&) { box.setCornerRadius(20); }, {11, 11}, kWhite},
        {"border on top of the child",
         [](View& box, View&) {
             // The right border covers x from 56 to 60. The probe at (58, 55) lies on both border
             // and child, so green there means the border is drawn after the children.
             box.setBorderWidth(4);
             box.setBorderColor(Color::green());
         },
         {58, 55}, Color::green().rgba8()},
        {"scaled around the centre", [](View& box, View&) { box.setTransform(AffineTransform::scale(1.5, 1.5)); },
         {4, 4}, kRed},
        {"scrolled bounds move the child", [](View& box, View&) { box.setBounds(Rect(20, 20, 50, 50)); }, {35, 35},
         kBlue},
        {"draw hook draws in bounds coordinates",
         [](View& box, View&) {
             // The square is drawn at the origin of the box's bounds, which is (10, 10) in the
             // root. It covers 10 to 15 there, and the probe at (12, 12) would stay red if the
             // hook drew in root coordinates.
             box.drawHook = [](cairo_t* cr, const Rect&) {
                 cairo_set_source_rgb(cr, 0, 0, 1);
                 cairo_rectangle(cr, 0, 0, 5, 5);
                 cairo_fill(cr);
             };
         },
         {12, 12}, kBlue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto box = View::make(Rect(10, 10, 50, 50));
        auto child = View::make(Rect(40, 40, 40, 40));
        box->setBackgroundColor(Color::red());
        child->setBackgroundColor(Color::blue());
        box->addSubview(child);
        root->addSubview(box);
        // Geometry for two of the cases: scaling by 1.5 about the centre at 35 moves the left edge
        // to 35 - 37.5 = -2.5, so (4, 4) turns red. Moving the bounds' origin to 20 shifts the
        // child's start from 50 to 30, so (35, 35) turns blue.
        c.setUp(*box, *child);
        // The temporary image lives until the end of the full expression, so at() has read its
        // pixel before the image goes.
        const std::uint32_t seen = at(*renderToImage(*root, 1), c.probe.x, c.probe.y);
        // Channels are compared one byte at a time. On the packed value a rounding difference of
        // one in a high byte would look like a difference of thousands or more.
        for (int shift = 0; shift < 32; shift += 8) {
            EXPECT_NEAR(int(seen >> shift & 0xFF), int(c.colour >> shift & 0xFF), 1) << std::hex << seen;
        }
        // Leaves the root empty for the next case; otherwise this box would still be drawn beneath
        // it.
        box->removeFromSuperview();
    }
}

// A zero scale has no inverse, and cairo puts a context given such a matrix into an error state in
// which later drawing does nothing. The red sibling added afterwards shows whether the context
// survived.
TEST_F(Render, aViewScaledToNothingIsSkippedAndWhatFollowsStillDraws) {
    auto collapsed = View::make(Rect(0, 0, 100, 100));
    collapsed->setBackgroundColor(Color::blue());
    // Gives the collapsed view a subtree, so skipping it has to cover its children too.
    collapsed->addSubview(View::make(Rect(10, 10, 10, 10)));
    collapsed->setTransform(AffineTransform::scale(0, 0));
    auto after = View::make(Rect(10, 10, 30, 30));
    after->setBackgroundColor(Color::red());
    root->addSubview(collapsed);
    root->addSubview(after);
    const ImageRef image = renderToImage(*root, 2);
    EXPECT_EQ(at(*image, 20, 20), kRed);
    // Scaling goes around the centre, so (50, 50) is the point to which the view shrinks and where
    // a leftover pixel would land.
    EXPECT_EQ(at(*image, 50, 50), kWhite);  // nothing of the collapsed view, not even at its centre
    EXPECT_EQ(at(*image, 90, 90), kWhite);
}

TEST_F(Render, shadowsPatternsAndGradients) {
    // A 2 x 2 point pattern tile: red on its left half, blue on its right.
    ImageContext tileContext({2, 2}, false, 2);
    // The context's units are points, so the rectangles below are one point wide although the tile
    // has two pixels per point.
    cairo_t* tc = tileContext.context();
    cairo_set_source_rgb(tc, 1, 0, 0);
    cairo_rectangle(tc, 0, 0, 1, 2);
    cairo_fill(tc);
    cairo_set_source_rgb(tc, 0, 0, 1);
    cairo_rectangle(tc, 1, 0, 1, 2);
    cairo_fill(tc);
    const ImageRef tile = tileContext.image();

    struct Probe {
        Point point;
        std::uint32_t colour;  // give or take two in each channel
    };
    struct Case {
        const char* name;
        // Builds the view only when its case runs. The pattern case captures the tile by
        // reference, so the tile has to outlive the loop below.
        std::function<ViewRef()> make;
        std::vector<Probe> probes;
    } cases[] = {
        {"a shadow falls below by its offset, in its colour at its opacity",
         [] {
             auto box = View::make(Rect(20, 20, 40, 40));
             box->setBackgroundColor(Color::whiteColor());
             box->setShadowColor(Color::black());
             box->setShadowOpacity(0.5);
             box->setShadowOffset({0, 10});
             // With no blur the shadow has hard edges: the box spans 20 to 60 down, its shadow 30
             // to 70. So y = 65 is half grey and y = 75 is white.
             box->setShadowRadius(0);
             return box;
         },
         {{{40, 65}, Color::white(0.5).rgba8()},   // under the box, within the offset
          {{40, 40}, kWhite},                      // the box covers its own shadow
          {{40, 75}, kWhite},                      // past the offset
          {{40, 15}, kWhite}}},                    // nothing above
        {"a blurred shadow fades out past the edge",
         [] {
             auto box = View::make(Rect(20, 20, 40, 40));
             box->setBackgroundColor(Color::whiteColor());
             box->setShadowOpacity(1);
             box->setShadowOffset({0, 0});
             // The probe at y = 75 lies 15 points below the box, far enough for a blur of radius 4
             // to have faded to white.
             box->setShadowRadius(4);
             return box;
         },
         {{{40, 40}, kWhite}, {{40, 75}, kWhite}}},
        {"a shadow follows the alpha of what is drawn, not the frame",
         [] {
             auto box = View::make(Rect(20, 20, 40, 40));  // clear itself: only its child casts
             auto child = View::make(Rect(0, 0, 10, 10));
             child->setBackgroundColor(Color::whiteColor());
             box->addSubview(child);
             box->setShadowOpacity(1);
             // The child covers 20 to 30 both ways, so its shadow falls at 40 to 50 down. A shadow
             // cast by the box's frame would cover 40 to 80 and darken the probe at (45, 65).
             box->setShadowOffset({0, 20});
             box->setShadowRadius(0);
             return box;
         },
         {{{25, 45}, Color::black().rgba8()}, {{45, 65}, kWhite}}},
        {"a pattern image repeats from the bounds' origin",
         [&] {
             // The odd left edge tells the two possible origins apart. Tiling from the bounds puts
             // red at 21 to 22, while tiling from the root's origin would put blue there.
             auto box = View::make(Rect(21, 20, 40, 40));
             box->setBackgroundPatternImage(tile);
             box->setBackgroundColor(Color::green());  // the pattern takes the colour's place
             return box;
         },
         {{{21.5, 30}, kRed}, {{22.5, 30}, kBlue}, {{23.5, 30}, kRed}, {{60.5, 59.5}, kBlue}, {{61.5, 30}, kWhite}}},
        {"a gradient runs from its start point to its end point",
         [] {
             auto gradient = View::make<GradientView>(Rect(0, 0, 100, 100));
             gradient->setColors({Color::red(), Color::blue()});
             // Points are fractions of the view's size, so this gradient runs left to right at mid
             // height. A quarter point from an end the mix is off by 0.25 percent, under one step
             // of 255 and within the tolerance.
             gradient->setStartPoint({0, 0.5});
             gradient->setEndPoint({1, 0.5});
             return gradient;
         },
         {{{0.25, 50}, kRed}, {{99.75, 50}, kBlue}, {{50, 10}, Color{0.5, 0, 0.5, 1}.rgba8()}}},
        {"gradient stops at their locations, the ends extended",
         [] {
             auto gradient = View::make<GradientView>(Rect(0, 0, 100, 100));
             gradient->setColors({Color::red(), Color::blue()});
             // No start or end point is set here, and the probes go down the view. At y = 10 the
             // position 0.1 is before the first stop and stays pure red, y = 50 is halfway between
             // the stops, and y = 90 is past the last.
             gradient->setLocations({0.25, 0.75});
             return gradient;
         },
         {{{50, 10}, kRed}, {{50, 50}, Color{0.5, 0, 0.5, 1}.rgba8()}, {{50, 90}, kBlue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewRef view = c.make();
        root->addSubview(view);
        const ImageRef image = renderToImage(*root, 2);
        for (const Probe& p : c.probes) {
            const std::uint32_t seen = at(*image, p.point.x, p.point.y);
            // Compares byte by byte as in the previous table, with a tolerance of two for the
            // extra rounding in gradients and shadows.
            for (int shift = 0; shift < 32; shift += 8) {
                EXPECT_NEAR(int(seen >> shift & 0xFF), int(p.colour >> shift & 0xFF), 2)
                    << p.point.x << "," << p.point.y << " " << std::hex << seen;
            }
        }
        // Without this, views from earlier cases would stay under the next one and show wherever
        // it draws nothing.
        view->removeFromSuperview();
    }

    // The blur spreads the shadow a little beyond the box, thinning out: darkest at the edge.
    auto box = View::make(Rect(20, 20, 40, 40));
    box->setBackgroundColor(Color::whiteColor());
    box->setShadowOpacity(1);
    box->setShadowOffset({0, 0});
    box->setShadowRadius(4);
    root->addSubview(box);
    const ImageRef image = renderToImage(*root, 2);
    // The box ends at y = 60, so these points lie half a point and one full radius beyond it. A
    // lower red value means a darker shadow over the white root.
    const double near = pixelAt(*image, {40, 60.5}).r, far = pixelAt(*image, {40, 64}).r;
    EXPECT_LT(near, far);
    EXPECT_LT(near, 0.8);
    // Still below white at that distance, so a shadow cut off before one radius fails.
    EXPECT_LT(far, 1);
}

TEST_F(Render, pngsAreWrittenAtTheScaleAndDrawnTheSameEachTime) {
    auto label = View::make<Label>(Rect(0, 0, 100, 40));
    label->setText("1970年 00月00日 00:00");
    root->addSubview(label);
    const auto file = home() / "tree.png";
    // The scale shows in the file's size: 100 points at scale 3 make the 300 pixels checked below.
    ASSERT_TRUE(renderToPng(*root, file, 3));
    const ImageRef read = Image::fromFile(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixelWidth(), 300);
    // Two separate renders must encode to identical bytes, so nothing left over from the first may
    // change the second.
    EXPECT_EQ(renderToImage(*root, 2)->pngData(), renderToImage(*root, 2)->pngData());
    // The folder does not exist, and the failure has to come back as false.
    EXPECT_FALSE(renderToPng(*root, home() / "no" / "such" / "folder.png"));
}

// Every pixel of an image, as cairo holds it.
std::vector<std::uint32_t> pixels(const Image& image) {
    cairo_surface_t* surface = image.surface();
    // Cairo requires a flush before a surface's memory is read directly, so that pending drawing
    // has reached it.
    cairo_surface_flush(surface);
    // The pixels are copied out, so callers can pass a temporary image and keep the result after
    // it is gone.
    std::vector<std::uint32_t> all;
    for (int y = 0; y < image.pixelHeight(); ++y) {
        // The stride is in bytes and may be larger than the width times four. Each row is
        // therefore found from the byte pointer and only then read as 32-bit pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(surface) +
                                                                 y * cairo_image_surface_get_stride(surface));
        all.insert(all.end(), row, row + image.pixelWidth());
    }
    return all;
}

// A plain view with a background colour.
ViewRef box(Rect frame, Color colour, View& parent) {
    auto made = View::make(frame);
    made->setBackgroundColor(colour);
    // The tree keeps the view from here on, so callers that need no further changes can drop the
    // returned reference. The frame is in the parent's coordinates.
    parent.addSubview(made);
    return made;
}

// A snapshot file keeps alpha only when some pixel is not opaque: an opaque screen is written as
// RGB, and either way the file holds the pixels drawn. The uncovered pixels sit in the last row or
// the last column, where a check that stops short would miss them.
TEST_F(Render, aSnapshotOfAnOpaqueScreenIsWrittenWithoutAlphaAndTheSamePixels) {
    struct Case {
        const char* name;
        Rect cover;  // a red box over a root with no background; the rest stays transparent
        int colourType;  // of the file's header: 2 is RGB, 6 is RGB with alpha
    };
    const Case cases[] = {
        {"the whole screen covered", Rect(0, 0, 100, 100), 2},
        {"the last row uncovered", Rect(0, 0, 100, 99), 6},
        {"the last column uncovered", Rect(0, 0, 99, 100), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A screen of its own, because the fixture's root has a white background and would make
        // every case opaque.
        auto screen = View::make(Rect(0, 0, 100, 100));
        box(c.cover, Color::red(), *screen);
        const auto file = home() / "snapshot.png";
        ASSERT_TRUE(renderToPng(*screen, file, 1));
        std::ifstream in(file, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Fatal on failure, as the next line reads byte 25 and needs at least 26 bytes.
        ASSERT_GT(bytes.size(), 25u);
        // A PNG starts with an 8-byte signature, then a 4-byte length, the 4-byte chunk name, 4
        // bytes each of width and height, and one byte of bit depth. That is 25 bytes, which puts
        // the colour type at index 25.
        EXPECT_EQ(int(bytes[25]), c.colourType);

        const ImageRef drawn = renderToImage(*screen, 1), read = Image::fromFile(file);
        ASSERT_TRUE(read);
        std::vector<std::uint32_t> readPixels = pixels(*read);
        // cairo leaves the top byte of an opaque bitmap's pixels unused: opaque is what it means.
        if (cairo_image_surface_get_format(read->surface()) == CAIRO_FORMAT_RGB24) {
            for (auto& pixel : readPixels) pixel |= 0xFF000000;
        }
        // Exact equality is possible because the red box ends on whole pixels at scale 1. Each
        // pixel is either opaque red or fully clear, so converting alpha for the file and back
        // rounds nothing.
        EXPECT_EQ(readPixels, pixels(*drawn));
    }
}

// These tests compare a render that draws backgrounds hidden behind opaque views with one that
// leaves them out. The switch belongs to no object, so a value left by one test would carry over
// to the next; TearDown turns skipping back on.
class CoveredBackgrounds : public Render {
protected:
    void TearDown() override {
        detail::setSkipsCoveredBackgrounds(true);
        Render::TearDown();
    }
};

TEST_F(CoveredBackgrounds, leavingThemOutKeepsEveryPixel) {
    const Color green = Color::green(), grey = Color::rgb(245, 245, 245);
    struct Case {
        const char* name;
        std::function<void(View& root)> build;
    } cases[] = {
        {"a child covers its parent whole",
         [&](View& r) { box(Rect(0, 0, 100, 100), Color::red(), r); }},
        {"frames off the pixel grid leave their edge pixels part covered",
         [&](View& r) {
             // At scale 1 the left edge at 10.3 covers 0.7 of pixel 10. The child's edge falls at
             // 10.7 in the root, within that same pixel, so the parent's red still shows through
             // there and cannot be dropped.
             auto parent = box(Rect(10.3, 10.7, 70.2, 60.1), Color::red(), r);
             box(Rect(0.4, 0.2, 50.33, 40.77), Color::blue(), *parent);
             box(Rect(20.1, 20.9, 50, 10.05), green, *parent);
         }},
        {"a later sibling covers part of an earlier one, never the other way",
         [&](View& r) {
             box(Rect(10, 10, 50, 50), Color::red(), r);
             // At scale 2 the edge at 30.5 is pixel 61 exactly, while at scales 1 and 3 it falls
             // at 30.5 and 91.5, in the middle of a pixel. The same case thus tests both whole and
             // partial edges.
             box(Rect(30.5, 30.5, 50, 50), Color::blue(), r);
             box(Rect(5, 40, 30, 10.25), green, r);
         }},
        {"alpha, a translucent colour and round corners cover nothing",
         [&](View& r) {
             // This blue has to be drawn in full under the three boxes that follow, since it shows
             // through two of them and at the corners of the third.
             box(Rect(0, 0, 100, 100), Color::blue(), r);
             box(Rect(10, 10, 80, 20), Color::red(), r)->setAlpha(0.5);
             box(Rect(10, 40, 80, 20), Color(1, 0, 0, 0.5), r);
             box(Rect(10, 70, 80, 20), Color::red(), r)->setCornerRadius(8);
         }},
        {"a clipping parent limits what its child covers",
         [&](View& r) {
             auto clip = box(Rect(20.25, 20.75, 40.5, 40.5), Color::blue(), r);
             clip->setClipsToBounds(true);
             // The child reaches from 10.25 to 90.25 in the root, but its parent lets it show only
             // from 20.25 to 60.75 across. Counting its whole frame as covered would leave holes
             // in the root's white.
             box(Rect(-10, -10, 80, 80), Color::red(), *clip);
             auto round = box(Rect(60, 60, 30, 30), Color::blue(), r);
             round->setClipsToBounds(true);
             round->setCornerRadius(10);
             // The child has the same size as its rounded parent, so its own square corners are
             // cut away and cover nothing there.
             box(Rect(0, 0, 30, 30), Color::red(), *round);
         }},
        {"turned and scaled children",
         [&](View& r) {
             box(Rect(10, 10, 80, 80), Color::red(), r);
             // A turned square does not fill the upright box around it, so that box must not be
             // taken as covered.
             box(Rect(30, 30, 40, 40), Color::blue(), r)->setTransform(AffineTransform::rotation(0.5));
             // The view becomes 27.4 by 16.2 points around its centre at (30, 30), with edges off
             // the pixel grid at 16.3 and 43.7 across.
             box(Rect(20, 20, 20, 20), green, r)->setTransform(AffineTransform::scale(1.37, 0.81));
         }},
        {"opaque views inside a group with alpha",
         [&](View& r) {
             box(Rect(0, 0, 100, 100), Color::blue(), r);
             auto group = box(Rect(10, 10, 80, 80), Color::red(), r);
             group->setAlpha(0.6);
             // The green hides the red inside the group, but the group as a whole is blended at
             // 0.6, so the blue behind it still has to be drawn.
             box(Rect(0, 0, 80, 80), green, *group);
         }},
        {"a pattern, a shadow and a border under opaque views",
         [&](View& r) {
             auto patterned = View::make(Rect(0, 0, 60, 60));
             patterned->setBackgroundPatternImage(Image::solid(Color::red(), {3, 3}, 2));
             r.addSubview(patterned);
             box(Rect(10, 10, 40, 40), Color::blue(), *patterned);
             auto shadowed = box(Rect(50, 50, 30, 30), green, r);
             shadowed->setShadowOpacity(0.8);
             shadowed->setShadowRadius(6);
             shadowed->setBorderWidth(3);
             shadowed->setBorderColor(Color::red());
             // Covers the shadowed box only from 55.5 on. The shadow is made from what is drawn,
             // so leaving out part of that box's background must not change the shadow's shape.
             box(Rect(55.5, 55.5, 40, 40), grey, r);
         }},
        {"rows of a list over the screen's backgrounds",
         [&](View& r) {
             auto screen = box(Rect(0, 0, 100, 100), Color::whiteColor(), r);
             auto list = box(Rect(0, 0, 100, 100), Color::whiteColor(), *screen);
             list->setClipsToBounds(true);
             // Scrolled by 33.3, the first two rows meet at 37.7 - 33.3 = 4.4 on the screen. At
             // scale 1 both cover pixel row 4 only in part, 0.4 and 0.6 of it, so what lies behind
             // them matters there.
             list->setBounds(Rect(0, 33.3, 100, 100));
             for (int row = 0; row < 4; ++row) {
                 auto cell = box(Rect(0, row * 37.7, 100, 37.7), Color::whiteColor(), *list);
                 box(Rect(8, 30, 84, 0.5), grey, *cell);
                 auto text = View::make<Label>(Rect(8, 4, 84, 20));
                 text->setText("第" + std::to_string(row) + "行");
                 cell->addSubview(text);
             }
         }},
        // Views whose own drawing is left out when it falls outside what can be drawn: what of
        // it reaches in from outside still shows.
        {"labels and pictures outside the screen whose drawing reaches into it",
         [&](View& r) {
             auto below = View::make<Label>(Rect(5, 100.5, 90, 4));  // one line, higher than the label
             below->setFont(Font::system(20));
             below->setText("下面的字");
             r.addSubview(below);
             auto above = View::make<Label>(Rect(5, -6, 90, 4));
             above->setFont(Font::system(20));
             // The second run has twice the font size, so the height of what is drawn cannot be
             // judged from the label's own font.
             above->setAttributedText(AttributedString("上").append({"面", Font::system(40)}));
             r.addSubview(above);
             auto wide = View::make<ImageView>(Rect(101, 40, 10, 10));  // filled, spilling to the left
             // Filling a 10 by 10 view at that height makes the picture 100 points wide. The 90
             // spare points split evenly, so it starts at 101 - 45 = 56, well inside the screen.
             wide->setImage(Image::solid(Color::red(), {100, 10}));
             wide->setContentMode(ContentMode::ScaleAspectFill);
             r.addSubview(wide);
             auto plain = box(Rect(-20, 20, 20.4, 10), Color::blue(), r);  // one edge pixel inside
             plain->setBorderWidth(1);
         }},
        {"a tall row of a clipped list scrolled half out",
         [&](View& r) {
             auto list = box(Rect(0, 10, 100, 80), Color::whiteColor(), r);
             list->setClipsToBounds(true);
             // Shows 415.3 to 495.3 of the row. The tags are 20.1 apart and 12 high, so tag 20
             // ends at 414, just above the window, and tags 21 to 24 are the ones inside.
             list->setBounds(Rect(0, 415.3, 100, 80));
             auto row = box(Rect(0, 0, 100, 2000), grey, *list);
             for (int i = 0; i < 100; ++i) {
                 auto tag = View::make<Label>(Rect(10, i * 20.1, 60, 12));
                 tag->setText("标签" + std::to_string(i));
                 tag->setBackgroundColor(Color::blue());
                 tag->setCornerRadius(3);
                 row->addSubview(tag);
             }
         }},
    };
    for (const Case& c : cases) {
        // Scales differ in which edges fall between pixels, so each case is checked at three of
        // them.
        for (const double scale : {1.0, 2.0, 3.0}) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            // Built afresh for each scale, but both renders below share one tree, so the switch is
            // the only thing that differs between them.
            auto tree = View::make(Rect(0, 0, 100, 100));
            tree->setBackgroundColor(Color::whiteColor());
            c.build(*tree);
            detail::setSkipsCoveredBackgrounds(false);
            const std::vector<std::uint32_t> plain = pixels(*renderToImage(*tree, scale));
            detail::setSkipsCoveredBackgrounds(true);
            // Comparing inside EXPECT_TRUE keeps a failure short; EXPECT_EQ would print the pixel
            // vectors.
            EXPECT_TRUE(pixels(*renderToImage(*tree, scale)) == plain);
        }
    }
}

// A row taller than the screen (a cloud of many tags): only the labels that show are laid out
// and drawn, and the picture is the one drawn with everything.
TEST_F(CoveredBackgrounds, onlyTheLabelsThatShowAreLaidOut) {
    auto list = box(Rect(0, 0, 100, 100), Color::whiteColor(), *root);
    list->setClipsToBounds(true);
    list->setBounds(Rect(0, 5000, 100, 100));
    auto row = box(Rect(0, 0, 100, 20000), Color::whiteColor(), *list);
    for (int i = 0; i < 1000; ++i) {
        auto tag = View::make<Label>(Rect(10, i * 20, 80, 16));
        // The number makes each text different, so a cached layout cannot serve for another tag
        // and the miss count reflects how many labels were laid out.
        tag->setText("第" + std::to_string(i) + "个标签");
        row->addSubview(tag);
    }
    detail::setSkipsCoveredBackgrounds(false);
    const std::vector<std::uint32_t> plain = pixels(*renderToImage(*root, 2));
    detail::setSkipsCoveredBackgrounds(true);
    // The reference render above may have filled the cache. Without clearing it and then the
    // counts, the second render could find its layouts ready and the miss count would say nothing.
    TextLayoutCache::shared().clear();
    TextLayoutCache::shared().resetCounts();
    EXPECT_TRUE(pixels(*renderToImage(*root, 2)) == plain);
    // Rows 250 to 254 show, and a row past each edge may reach in: a few layouts each of those,
    // not one for each of the thousand.
    EXPECT_LT(TextLayoutCache::shared().misses(), 50u);
}

TEST_F(CoveredBackgrounds, aClipAlreadySetOffThePixelGridKeepsEveryPixel) {
    box(Rect(0, 0, 100, 100), Color::red(), *root);
    box(Rect(20, 20, 60, 60), Color::blue(), *root);
    auto draw = [&] {
        ImageContext context({100, 100}, false, 2);
        cairo_t* cr = context.context();
        // Green appears in neither view, so a background wrongly left out shows up as a change in
        // how much green remains.
        cairo_set_source_rgb(cr, 0, 1, 0);
        cairo_paint(cr);
        // The right edge at 60.4 is 120.8 in pixels, so pixel 120 is 0.8 inside the clip. Red and
        // then blue leave 0.2 x 0.2 = 0.04 of the green there; blue alone would leave 0.2.
        cairo_rectangle(cr, 10.3, 10.3, 50.1, 50.1);
        cairo_clip(cr);
        // Draws into a context that already has content and a clip, unlike renderToImage, which
        // gives back an image of its own.
        renderView(*root, cr);
        return pixels(*context.image());
    };
    detail::setSkipsCoveredBackgrounds(false);
    const std::vector<std::uint32_t> plain = draw();
    detail::setSkipsCoveredBackgrounds(true);
    EXPECT_TRUE(draw() == plain);
}

TEST_F(CoveredBackgrounds, aViewWhoseDrawingTakesAwayTheCoverLeavesNoHole) {
    root->setBackgroundColor(Color::red());
    auto holder = View::make(Rect(0, 0, 100, 100));
    root->addSubview(holder);
    auto cover = box(Rect(0, 0, 100, 100), Color::blue(), *holder);
    // Runs in the middle of rendering, before the holder's children are drawn. Had the root's red
    // been left out because the cover would hide it, nothing would be left at (50, 50).
    holder->drawHook = [&](cairo_t*, const Rect&) { cover->removeFromSuperview(); };
    const ImageRef image = renderToImage(*root, 2);
    EXPECT_EQ(at(*image, 50, 50), kRed);
}

// What a view's draw hook finds in the context: where it draws, and the line width, source and
// clip it starts with.
struct HookState {
    cairo_matrix_t matrix{};
    double lineWidth = 0;
    cairo_pattern_type_t sourceType = CAIRO_PATTERN_TYPE_SOLID;
    double red = 0, green = 0, blue = 0, alpha = 0;
    // Left, top, right and bottom of the clip's bounding box. Two clips of different shape with
    // the same box compare equal.
    double clip[4] = {};

    static HookState of(cairo_t* cr) {
        HookState s;
        cairo_get_matrix(cr, &s.matrix);
        s.lineWidth = cairo_get_line_width(cr);
        // The source pattern is borrowed from the context, so it is not destroyed here.
        s.sourceType = cairo_pattern_get_type(cairo_get_source(cr));
        // Only solid patterns have a single colour to read. For the other kinds the channels stay
        // 0 and the comparison rests on the type.
        if (s.sourceType == CAIRO_PATTERN_TYPE_SOLID) {
            cairo_pattern_get_rgba(cairo_get_source(cr), &s.red, &s.green, &s.blue, &s.alpha);
        }
        // Cairo gives these extents in the current user space, so they depend on the matrix
        // captured above as well as on the clip.
        cairo_clip_extents(cr, &s.clip[0], &s.clip[1], &s.clip[2], &s.clip[3]);
        return s;
    }
    // Compares floating-point values exactly: the same steps on an untouched context give the same
    // bits, so any tolerance would only hide a leak.
    bool operator==(const HookState& o) const {
        const cairo_matrix_t& m = matrix;
        const cairo_matrix_t& n = o.matrix;
        return m.xx == n.xx && m.yx == n.yx && m.xy == n.xy && m.yy == n.yy && m.x0 == n.x0 && m.y0 == n.y0 &&
               lineWidth == o.lineWidth && sourceType == o.sourceType && red == o.red && green == o.green &&
               blue == o.blue && alpha == o.alpha && std::equal(clip, clip + 4, o.clip);
    }
};

TEST_F(Render, aViewDrawsInTheSameStateWhateverItsEarlierSiblingsDrew) {
    struct Case {
        const char* name;
        std::function<void(View& sibling)> build;
    } cases[] = {
        {"a border", [](View& v) { v.setBorderWidth(7); v.setBorderColor(Color::red()); }},
        {"a pattern background",
         [](View& v) { v.setBackgroundPatternImage(Image::solid(Color::red(), {3, 3}, 2)); }},
        {"alpha", [](View& v) { v.setAlpha(0.5); }},
        {"a shadow", [](View& v) { v.setShadowOpacity(0.8); v.setShadowRadius(4); }},
        {"a turned child with a border",
         [](View& v) {
             // Nests a transform inside the sibling, so both the turn and the border's line width
             // have to be undone before the next view is drawn.
             auto child = box(Rect(5, 5, 20, 20), Color::blue(), v);
             child->setTransform(AffineTransform::rotation(0.7));
             child->setBorderWidth(3);
         }},
        {"a round clip around a child",
         [](View& v) {
             v.setClipsToBounds(true);
             v.setCornerRadius(9);
             box(Rect(-5, -5, 60, 60), Color::blue(), v);
         }},
        {"a background partly covered off the pixel grid",
         [](View& v) { box(Rect(0.3, 0.7, 20.4, 20.2), Color::blue(), v); }},
        {"a draw hook that changes the context and leaves it so",
         [](View& v) {
             // The hook restores nothing itself. Its line width, shift, colour and clip would all
             // reach the next view unless the renderer saves and restores around it.
             v.drawHook = [](cairo_t* cr, const Rect&) {
                 cairo_set_line_width(cr, 11);
                 cairo_translate(cr, 13, 17);
                 cairo_set_source_rgb(cr, 0, 1, 0);
                 cairo_rectangle(cr, 0, 0, 5, 5);
                 cairo_clip(cr);
             };
         }},
    };
    // The view drawn last, inside a scaled holder, next to where each case's sibling goes.
    auto drawnState = [&](const std::function<void(View&)>& build) {
        auto tree = View::make(Rect(0, 0, 100, 100));
        tree->setBackgroundColor(Color::whiteColor());
        auto holder = box(Rect(0, 0, 100, 100), Color::whiteColor(), *tree);
        // Gives the probe a matrix that is not just a shift: its corner at 60 lands at 50 + 10 x
        // 0.9 = 59 in the tree. A matrix restored to the wrong level would show.
        holder->setTransform(AffineTransform::scale(0.9, 0.9));
        // Added before the probe, so it is drawn first. With an empty function there is no sibling
        // at all, which gives the reference state.
        if (build) build(*box(Rect(5.5, 5.5, 50, 50), Color::red(), *holder));
        auto probe = View::make(Rect(60, 60, 30, 30));  // (no background: it sets no source of its own)
        holder->addSubview(probe);
        std::vector<HookState> seen;
        // The hook holds a reference to a local vector. That works because the render happens
        // before the lambda returns and the tree goes with it.
        probe->drawHook = [&](cairo_t* cr, const Rect&) { seen.push_back(HookState::of(cr)); };
        renderToImage(*tree, 2);
        return seen;
    };
    const std::vector<HookState> alone = drawnState(nullptr);
    // One render must call the hook exactly once. The comparisons below also check this, as
    // vectors of different length are unequal.
    ASSERT_EQ(alone.size(), 1u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(drawnState(c.build) == alone);
    }
}

TEST_F(Render, anImageKeepsItsPixelsWhileLaterOnesAreDrawn) {
    // A small frame, and a phone's screen whose frames (megabytes) are mapped memory of their own.
    for (const Size size : {Size(100, 100), Size(375, 667)}) {
        SCOPED_TRACE(size.width);
        root = View::make(Rect(0, 0, size.width, size.height));
        // At scale 2 the last pixel's centre lies a quarter point in from each edge. Checking it
        // catches a buffer that was filled or cleared only in part.
        const double right = size.width - 0.25, bottom = size.height - 0.25;  // the last pixel
        root->setBackgroundColor(Color::red());
        ImageRef red = renderToImage(*root, 2);
        const ImageRef turned = red->withOrientation(ImageOrientation::Down);
        // Drops the first handle so that the turned image alone keeps the red pixels. If it did
        // not, the blue render could be drawn over them.
        red.reset();  // its turned variant still holds the pixels
        root->setBackgroundColor(Color::blue());
        ImageRef blue = renderToImage(*root, 2);
        EXPECT_EQ(at(*turned, 50, 50), kRed);
        EXPECT_EQ(at(*blue, 50, 50), kBlue);
        EXPECT_EQ(at(*blue, right, bottom), kBlue);

        // Once nobody holds a picture, the next one may be drawn where it was: what no opaque view
        // covers is transparent all the same, not what was there before.
        blue.reset();
        root->setBackgroundColor(std::nullopt);
        // The edge at 10.5 is pixel 21 exactly. So 10.25 is in the clear pixel beside the view,
        // and 10.75 is in its first pixel, which must be fully opaque.
        auto spot = View::make(Rect(10.5, 10.5, 20, 20));
        spot->setBackgroundColor(Color::red());
        root->addSubview(spot);
        const ImageRef sparse = renderToImage(*root, 2);
        EXPECT_EQ(at(*sparse, 20, 20), kRed);
        // Zero in all four channels: transparent, with no colour left from the blue picture.
        EXPECT_EQ(at(*sparse, 50, 50), 0u);
        EXPECT_EQ(at(*sparse, 10.25, 20), 0u);
        EXPECT_EQ(at(*sparse, right, bottom), 0u);
        EXPECT_EQ(pixelAt(*sparse, {10.75, 20}).a, 1);
        // Checked again after the later renders, since the red pixels have to last as long as the
        // turned image does.
        EXPECT_EQ(at(*turned, 50, 50), kRed);

        // A hidden root draws nothing, so the image has to come out clear even where the red spot
        // would be.
        root->setHidden(true);
        ImageRef none;
        for (int i = 0; i < 2; ++i) none = renderToImage(*root, 2);  // the second drawn into the first's pixels
        EXPECT_EQ(at(*none, 20, 20), 0u);
        EXPECT_EQ(at(*none, right, bottom), 0u);
    }
}

}  // namespace
}  // namespace platform
