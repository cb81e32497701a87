// Draws the stand-in's seeded people: one illustrated portrait per user record, as a square JPEG
// at quality 80, named "user<_id>.jpg".
//
//   muyou-portraits USERS.json FOLDER [SIZE]
//
// SIZE is the side in pixels (800 by default: the home list draws a photo a screen wide at 2x).
//
//   muyou-portraits --logo FILE
//
// draws the service's logo that the share messages link to (a 300-pixel square JPEG): a white
// citrus with its leaf on the accent colour.
// Each picture follows from the record's `_id`, `gender` (1 a woman, 2 a man) and `age` alone,
// through a random generator seeded with the id and our own mapping of its numbers (not the
// standard library's distributions, which differ between implementations), so the same records
// give the same pictures on every machine. The face, skin, hair (style and colour), eyes,
// clothes, accessories and background all vary from one person to the next.

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/media/Codecs.h"

namespace {

namespace fs = std::filesystem;

constexpr double kPi = 3.14159265358979323846;
constexpr int kJpegQuality = 80;

struct Rgb {
    double r, g, b;
};

// Unpacks 0xRRGGBB into the 0 to 1 channels cairo takes; bits above the low 24 are ignored. For
// example 0xffd6a5 gives 255/255 = 1.0, 214/255 = 0.84 and 165/255 = 0.65.
constexpr Rgb hex(std::uint32_t value) {
    return {((value >> 16) & 0xff) / 255.0, ((value >> 8) & 0xff) / 255.0, (value & 0xff) / 255.0};
}

// Linear blend: t = 0 gives a, t = 1 gives b. t is not clamped, so callers keep it between 0 and
// 1; darker and lighter are the same blend toward black and white.
Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb darker(Rgb c, double amount) { return mix(c, hex(0x000000), amount); }
Rgb lighter(Rgb c, double amount) { return mix(c, hex(0xffffff), amount); }

// Replaces the context's current source, which then stays in force for later fills and strokes.
// The current path is untouched, so a colour may be set before or after the shape is laid down.
void setColor(cairo_t* cr, Rgb c, double alpha = 1) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

// The person's dice: a seeded Mersenne twister read through our own mapping.
class Dice {
public:
    // The arithmetic is unsigned and wraps at 2^32. Because the multiplier is odd, different seeds
    // stay different after the scrambling, while neighbouring ids start the engine from values far
    // apart.
    explicit Dice(std::uint32_t seed) : engine_(seed * 2654435761u + 12345u) {}
    // The engine yields 32-bit numbers, so dividing by 2^32 stays below 1 even for the largest
    // one. An output of 2147483648 gives exactly 0.5.
    double unit() { return static_cast<double>(engine_()) / 4294967296.0; }  // [0, 1)
    double between(double low, double high) { return low + (high - low) * unit(); }
    // Truncation gives 0 to n - 1 for a positive n: with n = 10, a unit of 0.37 gives 3. Since
    // unit() stays below 1, the result never reaches n.
    int below(int n) { return static_cast<int>(unit() * n); }
    // Uses up one number whatever p is and whatever the answer, which matters to code that depends
    // on the sequence of draws.
    bool chance(double p) { return unit() < p; }
    template <typename T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        // One draw per pick, with equal weight for each slot, so listing an item twice doubles its
        // odds. The result refers into the array, which must outlive it.
        return items[static_cast<std::size_t>(below(static_cast<int>(N)))];
    }

private:
    std::mt19937 engine_;
};

// Colours are picked by index scaled to the table's length, so the order and the number of entries
// are part of the result. Adding, removing or moving an entry in this or the following tables
// changes the pictures of existing ids.
constexpr std::array kSkins = {hex(0xffe0cc), hex(0xf8d0b0), hex(0xf1c27d), hex(0xe0ac69), hex(0xd9a07a),
                               hex(0xc68642), hex(0xa5694f), hex(0x8d5524), hex(0x6b4226), hex(0xf5d6c6)};
constexpr std::array kLightSkins = {hex(0xffe0cc), hex(0xf8d0b0), hex(0xf5d6c6), hex(0xf3cfa8), hex(0xeac09a)};
constexpr std::array kHairs = {hex(0x1c1410), hex(0x2b1d16), hex(0x3b2a20), hex(0x4e3426), hex(0x6a4530),
                               hex(0x8c5a3c), hex(0xa86b3d), hex(0xc9a36a), hex(0x8f3b2a), hex(0x5a5a66)};
constexpr std::array kDyedHairs = {hex(0xb84a6b), hex(0x4a5a9e), hex(0xd98e4a)};
constexpr std::array kIrises = {hex(0x3d2314), hex(0x5b3a1e), hex(0x2e4a6b), hex(0x3f6b4a), hex(0x6b5a3a),
                                hex(0x222222)};
constexpr std::array kClothes = {hex(0xe4572e), hex(0x29335c), hex(0xf3a712), hex(0x669bbc), hex(0x2a9d8f),
                                 hex(0xe9c46a), hex(0xf4a261), hex(0x8338ec), hex(0xff6392), hex(0x3a86ff),
                                 hex(0x588157), hex(0xf1faee), hex(0x333333), hex(0xbc4749), hex(0x7f5539),
                                 hex(0x90e0ef)};
// Each entry is a pair that is picked with a single draw, so the two ends of a background gradient
// stay matched.
constexpr std::array kBackdrops = {
    std::array{hex(0xffd6a5), hex(0xffadad)}, std::array{hex(0xcaffbf), hex(0x9bf6ff)},
    std::array{hex(0xa0c4ff), hex(0xbdb2ff)}, std::array{hex(0xfdffb6), hex(0xffc6ff)},
    std::array{hex(0xb8e0d2), hex(0xeac4d5)}, std::array{hex(0xf6bd60), hex(0xf28482)},
    std::array{hex(0x84a59d), hex(0xf5cac3)}, std::array{hex(0x90be6d), hex(0xf9c74f)},
    std::array{hex(0x8ecae6), hex(0x219ebc)}, std::array{hex(0xffe5ec), hex(0xffc2d1)},
    std::array{hex(0xd8e2dc), hex(0xffe5d9)}, std::array{hex(0x3d405b), hex(0x81b29a)},
};

enum class Hair { Buzz, Crop, SidePart, Quiff, CurlyShort, Bob, Long, Ponytail, Bun, CurlyLong, Bangs, Puffs };
enum class Backdrop { Bokeh, Stripes, Outdoors, Room, Dots };
enum class Neckline { Crew, VNeck, Collar, Hoodie, Turtle };

// Everything drawn for one person.
struct Portrait {
    // The defaults are placeholders: designFor sets each field before the drawing functions read
    // the struct, and they take it as const.
    bool woman = true;
    int age = 25;
    Rgb skin, hair, iris, cloth, cloth2, backA, backB;
    Hair hairStyle = Hair::Crop;
    Backdrop backdrop = Backdrop::Bokeh;
    Neckline neckline = Neckline::Crew;
    // These are units of the person's own space, which drawPortrait enlarges by 1.3. A headW of
    // 150 therefore covers 195 units to each side on the 1000-unit canvas.
    double headW = 0, headH = 0;  // half width and half height of the face, at a side of 1000
    // The tilt is in radians. shiftX is applied before the 1.3 enlargement, so it counts in plain
    // canvas units.
    double tilt = 0, shiftX = 0;
    double eyeGap = 0, eyeSize = 0, browLift = 0, smile = 0;
    bool openSmile = false, glasses = false, roundGlasses = false, blush = false, freckles = false;
    bool beard = false, stubble = false, earrings = false, beanie = false, headphones = false, stripes = false;
    // The plain id, kept so that the backdrop and the freckles can seed generators of their own.
    // Their draws then cannot disturb the sequence that designFor reads.
    std::uint32_t seed = 0;
};

// Turns a record into a full design by reading one generator from top to bottom. The order of the
// draws is part of the result: a draw added, removed or moved here changes the traits that come
// after it. Some draws happen only for one gender or age, so the same id with another gender or
// age can differ in later traits as well. A new trait that draws last leaves the earlier ones as
// they were.
Portrait designFor(int id, int gender, int age) {
    Dice dice(static_cast<std::uint32_t>(id));
    Portrait p;
    p.seed = static_cast<std::uint32_t>(id);
    // Any value other than 2, including the fallback for a record without a gender, is drawn as a
    // woman.
    p.woman = gender != 2;
    p.age = age;
    // Most of the marketplace's people have the lighter, warm tones; every tone occurs.
    p.skin = dice.chance(0.6) ? dice.pick(kLightSkins) : dice.pick(kSkins);
    p.hair = dice.pick(kHairs);
    // The gender test comes first, so men take no draw here. Dyed hair replaces the colour picked
    // above instead of blending with it.
    if (p.woman && dice.chance(0.15)) p.hair = dice.pick(kDyedHairs);
    // Greying comes after the dye, so it can soften a dyed colour too. It moves each channel 35%
    // of the way to 0x9a: a red of 0x1c (28) becomes 28 + 126 * 0.35, about 72.
    if (age >= 36 && dice.chance(0.3)) p.hair = mix(p.hair, hex(0x9a9a9a), 0.35);
    p.iris = dice.pick(kIrises);
    p.cloth = dice.pick(kClothes);
    p.cloth2 = dice.pick(kClothes);
    const auto& backdrop = dice.pick(kBackdrops);
    p.backA = backdrop[0];
    p.backB = backdrop[1];
    // Long is listed twice among eight entries, so it comes up for a quarter of the women.
    static constexpr std::array kWomen = {Hair::Bob, Hair::Long, Hair::Ponytail, Hair::Bun, Hair::CurlyLong,
                                          Hair::Bangs, Hair::Puffs, Hair::Long};
    // Crop and SidePart are listed twice among seven entries, so each has two chances in seven and
    // the other styles one.
    static constexpr std::array kMen = {Hair::Buzz, Hair::Crop, Hair::SidePart, Hair::Quiff, Hair::CurlyShort,
                                        Hair::Crop, Hair::SidePart};
    p.hairStyle = p.woman ? dice.pick(kWomen) : dice.pick(kMen);
    static constexpr std::array kBackdropKinds = {Backdrop::Bokeh, Backdrop::Stripes, Backdrop::Outdoors,
                                                  Backdrop::Room, Backdrop::Dots};
    p.backdrop = dice.pick(kBackdropKinds);
    static constexpr std::array kNecklines = {Neckline::Crew, Neckline::VNeck, Neckline::Collar, Neckline::Hoodie,
                                              Neckline::Turtle};
    p.neckline = dice.pick(kNecklines);
    // Gives 144 to about 165 for a woman and 154.5 to about 177 for a man. Most shapes of the
    // head, hair and neck are multiples of this, so they follow the face when the range changes.
    p.headW = dice.between(150, 172) * (p.woman ? 0.96 : 1.03);
    // Derived from the width so that the proportions stay believable: a headW of 150 gives a headH
    // between 177 and 198.
    p.headH = p.headW * dice.between(1.18, 1.32);
    p.tilt = dice.between(-4, 4) * kPi / 180;
    p.shiftX = dice.between(-40, 40);
    // Distance from the middle of the face to one eye, not from eye to eye. This range and the one
    // for eyeSize work together: the widest lens reaches 2.3 * 21 = 48.3 from its eye, less than
    // the smallest gap of 56, so the two lenses do not meet over the nose.
    p.eyeGap = dice.between(56, 66);
    p.eyeSize = dice.between(16, 21);
    p.browLift = dice.between(30, 42);
    p.smile = dice.between(0.4, 1);
    p.openSmile = dice.chance(0.35);
    p.glasses = dice.chance(0.25);
    // Drawn whether or not there are glasses, so the sequence after it does not depend on the line
    // above. drawFace reads it only when glasses is set.
    p.roundGlasses = dice.chance(0.5);
    p.blush = p.woman ? dice.chance(0.7) : dice.chance(0.15);
    p.freckles = dice.chance(0.18);
    // The draw comes last, so women and men under 24 skip it.
    p.beard = !p.woman && age >= 24 && dice.chance(0.35);
    // Tested after the beard, so a man has one or the other, never both. A bearded man takes no
    // draw here.
    p.stubble = !p.woman && !p.beard && dice.chance(0.3);
    p.earrings = p.woman && dice.chance(0.5);
    // The draw comes first here, so it is used up for any style. The two styles ruled out rise
    // above or stand out from the head where the cap would sit.
    p.beanie = dice.chance(0.12) && p.hairStyle != Hair::Bun && p.hairStyle != Hair::Puffs;
    // Never together with a beanie, since both go over the top of the head.
    p.headphones = !p.beanie && dice.chance(0.1);
    p.stripes = dice.chance(0.3);
    return p;
}

// Adds an ellipse to the path without painting it. The scale is undone before the caller strokes,
// so the pen keeps an even width, and the path survives the restore. cairo_new_sub_path stops a
// line being drawn from the previous point, so many ellipses can be gathered and filled at once.
// Both radii must be nonzero, since cairo rejects a scale of zero.
void ellipse(cairo_t* cr, double cx, double cy, double rx, double ry) {
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
    cairo_restore(cr);
}

// Adds the outline without painting it. Only the four corners are spelled out: cairo_arc draws a
// straight line from the current point to the start of its arc, which makes the edges, and the
// closing line makes the last one.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// --- Background (the canvas is 1000 x 1000 user units) ---

void drawBackdrop(cairo_t* cr, const Portrait& p, Dice& dice) {
    // The end point's x varies from 200 to 1000 while its y stays at 1000, so the gradient's slant
    // differs from person to person.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 0, 1000 * dice.between(0.2, 1), 1000);
    cairo_pattern_add_color_stop_rgb(gradient, 0, p.backA.r, p.backA.g, p.backA.b);
    cairo_pattern_add_color_stop_rgb(gradient, 1, p.backB.r, p.backB.g, p.backB.b);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);

    // The branches take different numbers of draws. That is harmless because drawPortrait hands
    // this generator to the backdrop alone.
    switch (p.backdrop) {
    case Backdrop::Bokeh:
        for (int i = 0; i < 14; ++i) {
            // Held in a variable because both radii need the same number; two draws would give
            // ovals.
            const double r = dice.between(25, 110);
            cairo_new_path(cr);
            ellipse(cr, dice.between(0, 1000), dice.between(0, 800), r, r);
            setColor(cr, lighter(dice.chance(0.5) ? p.backA : p.backB, 0.6), dice.between(0.15, 0.45));
            // Filled one at a time, so that translucent discs build up where they overlap. The
            // cloud and the dots below gather one path instead, to keep an even tone.
            cairo_fill(cr);
        }
        break;
    case Backdrop::Stripes: {
        const double width = dice.between(50, 110);
        cairo_save(cr);
        cairo_rotate(cr, dice.between(-0.6, 0.6));
        // The bars reach far past the canvas because they are rotated by up to 0.6 radians. At
        // that angle the canvas spans about -565 to 1390 on the turned axes, which -1400 to 2400
        // covers.
        for (double x = -1400; x < 2400; x += 2 * width) {
            cairo_rectangle(cr, x, -1400, width, 3800);
        }
        setColor(cr, lighter(p.backA, 0.35), 0.45);
        cairo_fill(cr);
        cairo_restore(cr);
        break;
    }
    case Backdrop::Outdoors: {
        // Sky, a sun or a moon, two rows of hills and a cloud.
        cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, 700);
        // The sky keeps 70% of its own blue and cream and takes 30% from the person's backdrop
        // pair, so outdoor scenes differ too. This opaque paint hides the gradient laid down
        // above.
        const Rgb top = mix(hex(0x87ceeb), p.backA, 0.3), bottom = mix(hex(0xfff1d0), p.backB, 0.3);
        cairo_pattern_add_color_stop_rgb(sky, 0, top.r, top.g, top.b);
        cairo_pattern_add_color_stop_rgb(sky, 1, bottom.r, bottom.g, bottom.b);
        cairo_set_source(cr, sky);
        cairo_paint(cr);
        cairo_pattern_destroy(sky);
        // The sun's centre stays in the outer quarters of the canvas, because the head is centred
        // between 460 and 540.
        const double sunX = dice.chance(0.5) ? dice.between(90, 250) : dice.between(750, 910);
        ellipse(cr, sunX, dice.between(110, 220), 70, 70);
        setColor(cr, hex(0xfff3b0), 0.95);
        cairo_fill(cr);
        // The far row comes first, with its base at 640; the near one at 730 is painted over it
        // and is 18% darker.
        for (int row = 0; row < 2; ++row) {
            const double base = 640 + row * 90;
            cairo_move_to(cr, 0, 1000);
            cairo_line_to(cr, 0, base);
            // Each curve starts where the last one ended, so the ridge has no gaps. The fifth runs
            // on to x = 1250, and the line back to (1000, 1000) stays outside the canvas, so the
            // hill fills right up to the edge.
            for (double x = 0; x <= 1000; x += 250) {
                cairo_curve_to(cr, x + 80, base - dice.between(40, 160), x + 170, base - dice.between(0, 120), x + 250,
                               base + dice.between(-20, 20));
            }
            cairo_line_to(cr, 1000, 1000);
            cairo_close_path(cr);
            setColor(cr, darker(mix(hex(0x7fb069), p.backA, 0.2), row * 0.18));
            cairo_fill(cr);
        }
        const double cloudX = dice.between(300, 700), cloudY = dice.between(90, 180);
        // The puffs sit 45 apart, alternately 6 below and 18 above the cloud's centre line. They
        // share one fill, so no seams show through at 0.9 opacity.
        for (int i = 0; i < 4; ++i) {
            ellipse(cr, cloudX + i * 45 - 70, cloudY + (i % 2 ? -18 : 6), 48, 36);
        }
        setColor(cr, hex(0xffffff), 0.9);
        cairo_fill(cr);
        break;
    }
    case Backdrop::Room: {
        // A wall, a window with its light, a shelf with a plant.
        setColor(cr, lighter(p.backA, 0.25));
        cairo_paint(cr);
        const bool left = dice.chance(0.5);
        // The window and the shelf take opposite sides: a window from 40 to 360 goes with a shelf
        // centred on 860, and one from 640 to 960 with a shelf centred on 110. The person stands
        // between them.
        const double wx = left ? 40 : 640, wy = 120;
        roundedRect(cr, wx, wy, 320, 400, 10);
        setColor(cr, hex(0xffffff));
        cairo_fill(cr);
        cairo_rectangle(cr, wx + 20, wy + 20, 280, 360);
        setColor(cr, mix(hex(0xbde0fe), p.backB, 0.25));
        cairo_fill(cr);
        // The crossbars are 10 thick and centred on the pane, which begins 20 inside the frame: 20
        // + 280 / 2 = 160 across and 20 + 360 / 2 = 200 down.
        cairo_rectangle(cr, wx + 155, wy + 20, 10, 360);
        cairo_rectangle(cr, wx + 20, wy + 195, 280, 10);
        setColor(cr, hex(0xffffff));
        cairo_fill(cr);
        const double px = left ? 860 : 110;
        cairo_rectangle(cr, px - 90, 560, 180, 14);
        setColor(cr, hex(0x8d6e63));
        cairo_fill(cr);
        cairo_move_to(cr, px - 40, 560);
        cairo_line_to(cr, px + 40, 560);
        cairo_line_to(cr, px + 30, 480);
        cairo_line_to(cr, px - 30, 480);
        cairo_close_path(cr);
        setColor(cr, hex(0xd77a61));
        cairo_fill(cr);
        for (int leaf = 0; leaf < 6; ++leaf) {
            cairo_save(cr);
            cairo_translate(cr, px, 485);
            // Fans the six leaves evenly around straight up, from 2.5 * 0.38 = 0.95 radians on one
            // side to the same on the other. Each ellipse is centred 70 out with a radius of 70,
            // so all of them grow from the one point at the pot's rim.
            cairo_rotate(cr, -kPi / 2 + (leaf - 2.5) * 0.38);
            ellipse(cr, 70, 0, 70, 20);
            cairo_restore(cr);
        }
        setColor(cr, hex(0x4f772d));
        cairo_fill(cr);
        break;
    }
    case Backdrop::Dots: {
        const double step = dice.between(70, 110);
        for (double y = step / 2; y < 1000; y += step) {
            for (double x = step / 2; x < 1000; x += step) {
                // y / step is 0.5, 1.5, 2.5 and so on, which truncates to the row number well away
                // from rounding trouble. Odd rows move by half a step, which staggers the dots.
                ellipse(cr, x + (static_cast<int>(y / step) % 2 ? step / 2 : 0), y, step * 0.16, step * 0.16);
            }
        }
        setColor(cr, hex(0xffffff), 0.35);
        cairo_fill(cr);
        break;
    }
    }
}

// --- The person: drawn around the face's centre (0, 0), the head turned by the tilt ---

void drawBody(cairo_t* cr, const Portrait& p) {
    // Follows the face's height, so a longer face pushes the clothes down instead of sinking into
    // them: a headH of 180 puts this line at 255. The chin is at headH, which leaves 75 units of
    // neck.
    const double top = p.headH + 75;  // the shoulders' top line
    // Neck, with the chin's shadow.
    cairo_rectangle(cr, -p.headW * 0.42, p.headH * 0.55, p.headW * 0.84, top - p.headH * 0.55 + 60);
    // The neck begins well inside the face and ends 60 below the shoulder line. The head and the
    // clothes are painted over its ends, so no gap opens when the head tilts.
    setColor(cr, p.skin);
    cairo_fill(cr);
    ellipse(cr, 0, p.headH * 0.8, p.headW * 0.5, 40);
    setColor(cr, darker(p.skin, 0.2), 0.6);
    cairo_fill(cr);

    // Shoulders and chest.
    cairo_move_to(cr, -560, 1000);
    // The torso runs down to 1000, far beyond what is seen: after the 1.3 enlargement the canvas
    // ends at (1000 - 430) / 1.3, about 438, in these units.
    cairo_curve_to(cr, -540, top + 60, -420, top, -180, top - 10);
    cairo_line_to(cr, 180, top - 10);
    cairo_curve_to(cr, 420, top, 540, top + 60, 560, 1000);
    cairo_close_path(cr);
    setColor(cr, p.cloth);
    // The path is kept because the stripes use the same outline as their clip.
    cairo_fill_preserve(cr);
    if (p.stripes) {
        // A clip can only be narrowed, so the save and restore around it are what let the neckline
        // be drawn freely afterwards.
        cairo_save(cr);
        cairo_clip(cr);
        for (double y = top + 40; y < 1000; y += 70) cairo_rectangle(cr, -600, y, 1200, 26);
        setColor(cr, p.cloth2, 0.85);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Without stripes the torso outline is still the current path here. If it stayed, the first
    // fill of the neckline would colour the whole torso again.
    cairo_new_path(cr);

    const Rgb trim = darker(p.cloth, 0.25);
    switch (p.neckline) {
    case Neckline::Crew:
        cairo_move_to(cr, -150, top - 12);
        cairo_curve_to(cr, -110, top + 70, 110, top + 70, 150, top - 12);
        cairo_close_path(cr);
        setColor(cr, p.skin);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 18);
        setColor(cr, trim);
        cairo_stroke(cr);
        break;
    case Neckline::VNeck:
        cairo_move_to(cr, -120, top - 12);
        cairo_line_to(cr, 0, top + 100);
        cairo_line_to(cr, 120, top - 12);
        cairo_close_path(cr);
        setColor(cr, p.skin);
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, 14);
        setColor(cr, trim);
        cairo_stroke(cr);
        break;
    case Neckline::Collar: {
        cairo_move_to(cr, -120, top - 12);
        cairo_line_to(cr, 0, top + 110);
        cairo_line_to(cr, 120, top - 12);
        cairo_close_path(cr);
        setColor(cr, p.skin);
        cairo_fill(cr);
        const Rgb collar = lighter(p.cloth2, 0.5);
        // Mirrored parts are drawn by multiplying x by side, -1 for the left of the picture and 1
        // for the right. The same pattern is used for the ears, eyes, cheeks and lenses.
        for (int side : {-1, 1}) {
            cairo_move_to(cr, side * 150, top - 30);
            cairo_line_to(cr, side * 10, top + 115);
            cairo_line_to(cr, side * 200, top + 90);
            cairo_close_path(cr);
            setColor(cr, collar);
            cairo_fill_preserve(cr);
            setColor(cr, darker(collar, 0.2));
            cairo_set_line_width(cr, 6);
            cairo_stroke(cr);
        }
        for (int button = 0; button < 3; ++button) {
            ellipse(cr, 0, top + 160 + button * 80, 10, 10);
            setColor(cr, darker(p.cloth, 0.35));
            cairo_fill(cr);
        }
        break;
    }
    case Neckline::Hoodie:
        cairo_move_to(cr, -230, top - 20);
        // The hood is the crescent between two curves. At the middle the outer one reaches top +
        // 85 and the inner one top + 25, because a cubic curve goes three quarters of the way to
        // control points at equal height.
        cairo_curve_to(cr, -200, top + 120, 200, top + 120, 230, top - 20);
        cairo_curve_to(cr, 150, top + 40, -150, top + 40, -230, top - 20);
        setColor(cr, darker(p.cloth, 0.18));
        cairo_fill(cr);
        cairo_set_line_width(cr, 9);
        setColor(cr, lighter(p.cloth2, 0.4));
        for (int side : {-1, 1}) {
            cairo_move_to(cr, side * 70, top + 70);
            cairo_line_to(cr, side * 80, top + 240);
            cairo_stroke(cr);
        }
        break;
    case Neckline::Turtle:
        // Starts at top - 70, which is headH + 5, just under the chin, and is wider than the neck
        // (1.1 against 0.84 of headW), so it covers the skin there.
        roundedRect(cr, -p.headW * 0.55, top - 70, p.headW * 1.1, 110, 40);
        setColor(cr, darker(p.cloth, 0.12));
        cairo_fill(cr);
        cairo_set_line_width(cr, 5);
        setColor(cr, darker(p.cloth, 0.3));
        for (int fold = 0; fold < 3; ++fold) {
            cairo_move_to(cr, -p.headW * 0.5, top - 40 + fold * 30);
            cairo_line_to(cr, p.headW * 0.5, top - 40 + fold * 30);
        }
        cairo_stroke(cr);
        break;
    }
}

// The hair that lies behind the head (long hair, a ponytail, a bun, puffs).
void drawHairBehind(cairo_t* cr, const Portrait& p) {
    // Must run before drawHead, because these shapes reach in behind the face and rely on it to
    // cover their inner part. It runs after drawBody, so long hair falls over the clothes.
    const double w = p.headW, h = p.headH;
    setColor(cr, p.hair);
    switch (p.hairStyle) {
    case Hair::Long:
    case Hair::Bangs:
        cairo_move_to(cr, -w * 1.1, -h * 0.3);
        cairo_curve_to(cr, -w * 1.22, h * 0.7, -w * 1.3, h * 1.3, -w * 1.1, h * 1.6);
        cairo_curve_to(cr, -w * 0.5, h * 1.7, w * 0.5, h * 1.7, w * 1.1, h * 1.6);
        cairo_curve_to(cr, w * 1.3, h * 1.3, w * 1.22, h * 0.7, w * 1.1, -h * 0.3);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Hair::CurlyLong:
        for (int i = 0; i < 26; ++i) {
            // Runs from -0.1 to 1.1 pi, a little past a half circle. The minus before the sine
            // below turns it over the crown, since y grows downward. The term with i % 3 lowers
            // curls by 0, 12 or 24 so the edge looks uneven.
            const double a = kPi * (-0.1 + 1.2 * i / 25.0);
            ellipse(cr, std::cos(a) * w * 1.15, -std::sin(a) * h * 0.9 + h * 0.35 + (i % 3) * 12, w * 0.38, w * 0.38);
        }
        for (int side : {-1, 1}) {
            for (int i = 0; i < 5; ++i) ellipse(cr, side * w * (1.05 + (i % 2) * 0.12), h * (0.3 + i * 0.28), w * 0.33, w * 0.33);
        }
        cairo_fill(cr);
        break;
    case Hair::Ponytail:
        // The tail hangs on the right of the picture; drawHairFront places its band at 0.72 w on
        // the same side, so the two must be moved together.
        cairo_move_to(cr, w * 0.6, -h * 0.7);
        cairo_curve_to(cr, w * 1.7, -h * 0.6, w * 1.5, h * 0.7, w * 1.1, h * 1.2);
        cairo_curve_to(cr, w * 1.2, h * 0.5, w * 1.1, -h * 0.1, w * 0.5, -h * 0.3);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    case Hair::Bun:
        ellipse(cr, 0, -h * 1.12, w * 0.45, w * 0.42);
        cairo_fill(cr);
        break;
    case Hair::Puffs:
        for (int side : {-1, 1}) ellipse(cr, side * w * 0.95, -h * 0.85, w * 0.5, w * 0.5);
        cairo_fill(cr);
        break;
    // The short styles and the bob have nothing behind the head; drawHairFront draws them whole.
    default:
        break;
    }
}

// Paints the ears, then the face over their inner halves, then any beard or stubble. The features
// come later from drawFace, so the mouth lies on top of the beard.
void drawHead(cairo_t* cr, const Portrait& p) {
    const double w = p.headW, h = p.headH;
    // Ears.
    for (int side : {-1, 1}) {
        ellipse(cr, side * w * 0.97, h * 0.08, w * 0.16, h * 0.17);
        setColor(cr, p.skin);
        cairo_fill(cr);
        ellipse(cr, side * w * 0.99, h * 0.08, w * 0.08, h * 0.1);
        setColor(cr, darker(p.skin, 0.12));
        cairo_fill(cr);
    }
    // The face: wide at the cheeks, narrowing to the chin.
    cairo_move_to(cr, 0, -h);
    cairo_curve_to(cr, w * 0.62, -h, w, -h * 0.62, w, -h * 0.05);
    cairo_curve_to(cr, w, h * 0.55, w * 0.55, h, 0, h);
    cairo_curve_to(cr, -w * 0.55, h, -w, h * 0.55, -w, -h * 0.05);
    cairo_curve_to(cr, -w, -h * 0.62, -w * 0.62, -h, 0, -h);
    cairo_close_path(cr);
    // The light comes from the upper left: the small inner circle is set off that way, and the
    // outer one, of radius 1.15 h, is larger than the face so the shading spans all of it.
    cairo_pattern_t* shade = cairo_pattern_create_radial(-w * 0.25, -h * 0.3, w * 0.2, 0, 0, h * 1.15);
    const Rgb lit = lighter(p.skin, 0.08), dim = darker(p.skin, 0.08);
    cairo_pattern_add_color_stop_rgb(shade, 0, lit.r, lit.g, lit.b);
    cairo_pattern_add_color_stop_rgb(shade, 1, dim.r, dim.g, dim.b);
    cairo_set_source(cr, shade);
    cairo_fill(cr);
    cairo_pattern_destroy(shade);

    if (p.stubble || p.beard) {
        cairo_move_to(cr, -w * 0.95, h * 0.05);
        // A beard reaches 1.12 h, past the chin at h, while stubble stops at the chin. The upper
        // edge, drawn by the last two curves, passes the middle at 0.36 h, above the mouth at 0.5
        // h.
        cairo_curve_to(cr, -w * 0.9, h * 0.6, -w * 0.5, h * (p.beard ? 1.12 : 1.0), 0, h * (p.beard ? 1.12 : 1.0));
        cairo_curve_to(cr, w * 0.5, h * (p.beard ? 1.12 : 1.0), w * 0.9, h * 0.6, w * 0.95, h * 0.05);
        cairo_curve_to(cr, w * 0.7, h * 0.45, w * 0.3, h * 0.35, 0, h * 0.36);
        cairo_curve_to(cr, -w * 0.3, h * 0.35, -w * 0.7, h * 0.45, -w * 0.95, h * 0.05);
        cairo_close_path(cr);
        // Stubble is a skin tone moved 35% toward the hair colour and painted half transparent, so
        // it reads as a shadow; a beard is solid hair colour.
        setColor(cr, p.beard ? p.hair : mix(p.skin, p.hair, 0.35), p.beard ? 1 : 0.55);
        cairo_fill(cr);
    }
}

// Layers the features from the eyes to the glasses, each painted over what is there. Positions
// come from the face's size and the eye measures, so they keep their places on any face that
// designFor makes.
void drawFace(cairo_t* cr, const Portrait& p) {
    const double w = p.headW, h = p.headH;
    const double eyeY = h * 0.02;
    // Eyes: white, iris, pupil, a highlight, the upper lid's line; lashes for some.
    for (int side : {-1, 1}) {
        const double x = side * p.eyeGap;
        ellipse(cr, x, eyeY, p.eyeSize * 1.5, p.eyeSize * 1.05);
        setColor(cr, hex(0xffffff));
        cairo_fill(cr);
        ellipse(cr, x + side * 1.5, eyeY + 1, p.eyeSize * 0.92, p.eyeSize * 0.92);
        setColor(cr, p.iris);
        cairo_fill(cr);
        ellipse(cr, x + side * 1.5, eyeY + 1, p.eyeSize * 0.45, p.eyeSize * 0.45);
        setColor(cr, hex(0x111111));
        cairo_fill(cr);
        // Not mirrored with side: both highlights sit to the upper left of their eye, as for one
        // light source, matching the shading in drawHead.
        ellipse(cr, x - p.eyeSize * 0.3, eyeY - p.eyeSize * 0.35, p.eyeSize * 0.22, p.eyeSize * 0.22);
        setColor(cr, hex(0xffffff), 0.9);
        cairo_fill(cr);
        cairo_set_line_width(cr, p.woman ? 6 : 4.5);
        // The round cap stays set after this loop. The mouth, the frames, the shine on the hair
        // and the headphones use it too, until drawPortrait restores the state.
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setColor(cr, darker(p.hair, 0.4));
        // The lid is an arc of a unit circle stretched to the eye. The scale is undone before the
        // stroke, or the pen would be stretched along with it. The angles from 1.08 to 1.92 pi are
        // the upper half, because y grows downward.
        cairo_save(cr);
        cairo_translate(cr, x, eyeY);
        cairo_scale(cr, p.eyeSize * 1.55, p.eyeSize * 1.1);
        cairo_arc(cr, 0, 0, 1, kPi * 1.08, kPi * 1.92);
        cairo_restore(cr);
        cairo_stroke(cr);
        if (p.woman) {
            cairo_move_to(cr, x + side * p.eyeSize * 1.45, eyeY - p.eyeSize * 0.35);
            cairo_line_to(cr, x + side * p.eyeSize * 1.85, eyeY - p.eyeSize * 0.7);
            cairo_stroke(cr);
        }
        // Eyebrow.
        cairo_set_line_width(cr, p.woman ? 8 : 12);
        setColor(cr, darker(p.hair, 0.15));
        // browLift is the height above the eye's centre. The inner end lies 4 lower and the outer
        // end 6 lower than that line, while the control points are 8 higher, which gives the arch.
        cairo_move_to(cr, x - side * p.eyeSize * 1.3, eyeY - p.browLift + 4);
        cairo_curve_to(cr, x - side * p.eyeSize * 0.4, eyeY - p.browLift - 8, x + side * p.eyeSize * 0.8,
                       eyeY - p.browLift - 8, x + side * p.eyeSize * 1.7, eyeY - p.browLift + 6);
        cairo_stroke(cr);
    }
    // Nose: a soft shadow on one side and the tip.
    cairo_set_line_width(cr, 5);
    setColor(cr, darker(p.skin, 0.22));
    cairo_move_to(cr, -6, eyeY + 25);
    cairo_curve_to(cr, -14, eyeY + 60, -22, eyeY + 78, -4, eyeY + 84);
    cairo_stroke(cr);
    ellipse(cr, 0, eyeY + 82, 16, 9);
    setColor(cr, darker(p.skin, 0.1), 0.6);
    cairo_fill(cr);
    // Cheeks and freckles.
    if (p.blush && !p.beard) {
        for (int side : {-1, 1}) {
            ellipse(cr, side * w * 0.58, h * 0.33, w * 0.17, h * 0.08);
            setColor(cr, hex(0xff7b89), 0.28);
            cairo_fill(cr);
        }
    }
    if (p.freckles) {
        // A generator of its own, so the freckles take nothing from the draws that shape the rest.
        Dice dots(p.seed + 777);
        for (int i = 0; i < 18; ++i) {
            const double side = i % 2 ? 1 : -1;
            // The sides alternate, which puts nine freckles on each cheek. Starting at a quarter
            // of the half width keeps them off the nose.
            ellipse(cr, side * dots.between(w * 0.25, w * 0.62), dots.between(h * 0.18, h * 0.36), 3.5, 3.5);
        }
        setColor(cr, darker(p.skin, 0.35), 0.7);
        cairo_fill(cr);
    }
    // Mouth: a smile, open for some.
    const double mouthY = h * 0.5, mouthW = w * (0.3 + 0.08 * p.smile);
    const Rgb lips = p.woman ? hex(0xc9505f) : darker(p.skin, 0.35);
    if (p.openSmile) {
        cairo_move_to(cr, -mouthW, mouthY);
        cairo_curve_to(cr, -mouthW * 0.5, mouthY + 8, mouthW * 0.5, mouthY + 8, mouthW, mouthY);
        cairo_curve_to(cr, mouthW * 0.6, mouthY + 70 * p.smile, -mouthW * 0.6, mouthY + 70 * p.smile, -mouthW, mouthY);
        cairo_close_path(cr);
        setColor(cr, hex(0x7a2630));
        cairo_fill_preserve(cr);
        cairo_save(cr);
        // The mouth's outline becomes the clip, so the teeth and the tongue can be plain shapes
        // that overrun it. With a smile of 1 the mouth is about 52 deep at the middle, while the
        // tongue spans 38 to 82 and is cut off at the lower lip.
        cairo_clip(cr);
        cairo_rectangle(cr, -mouthW, mouthY - 10, 2 * mouthW, 22);
        setColor(cr, hex(0xffffff));
        cairo_fill(cr);
        ellipse(cr, 0, mouthY + 60 * p.smile, mouthW * 0.55, 22);
        setColor(cr, hex(0xe56b6f));
        cairo_fill(cr);
        cairo_restore(cr);
    } else {
        cairo_set_line_width(cr, p.woman ? 10 : 8);
        setColor(cr, lips);
        cairo_move_to(cr, -mouthW, mouthY);
        cairo_curve_to(cr, -mouthW * 0.4, mouthY + 32 * p.smile, mouthW * 0.4, mouthY + 32 * p.smile, mouthW, mouthY);
        cairo_stroke(cr);
    }
    if (p.beard) {
        // The moustache over the mouth.
        cairo_move_to(cr, -mouthW * 1.05, mouthY - 2);
        cairo_curve_to(cr, -mouthW * 0.6, mouthY - 40, -10, mouthY - 34, 0, mouthY - 22);
        cairo_curve_to(cr, 10, mouthY - 34, mouthW * 0.6, mouthY - 40, mouthW * 1.05, mouthY - 2);
        cairo_curve_to(cr, mouthW * 0.5, mouthY - 16, -mouthW * 0.5, mouthY - 16, -mouthW * 1.05, mouthY - 2);
        setColor(cr, p.hair);
        cairo_fill(cr);
    }
    if (p.earrings) {
        for (int side : {-1, 1}) {
            // Hangs at the lower end of the ear, which ends at 0.25 h. Hair drawn afterwards can
            // cover it.
            ellipse(cr, side * w * 1.0, h * 0.3, 11, 11);
            setColor(cr, hex(0xffd166));
            cairo_fill(cr);
        }
    }
    if (p.glasses) {
        cairo_set_line_width(cr, 7);
        setColor(cr, hex(0x2b2b2b));
        for (int side : {-1, 1}) {
            if (p.roundGlasses) {
                ellipse(cr, side * p.eyeGap, eyeY, p.eyeSize * 2.2, p.eyeSize * 2.0);
            } else {
                roundedRect(cr, side * p.eyeGap - p.eyeSize * 2.3, eyeY - p.eyeSize * 1.6, p.eyeSize * 4.6,
                            p.eyeSize * 3.2, 12);
            }
            cairo_stroke(cr);
        }
        // Three open lines share one stroke: the bridge between the inner edges of the lenses, and
        // an arm from each outer edge toward the ear at 0.98 w.
        cairo_move_to(cr, -p.eyeGap + p.eyeSize * 2.2, eyeY - 4);
        cairo_curve_to(cr, -10, eyeY - 16, 10, eyeY - 16, p.eyeGap - p.eyeSize * 2.2, eyeY - 4);
        cairo_move_to(cr, -p.eyeGap - p.eyeSize * 2.2, eyeY - 4);
        cairo_line_to(cr, -w * 0.98, eyeY - 12);
        cairo_move_to(cr, p.eyeGap + p.eyeSize * 2.2, eyeY - 4);
        cairo_line_to(cr, w * 0.98, eyeY - 12);
        cairo_stroke(cr);
    }
}

// The hair over the head: a cap shape with a hairline that each style cuts its own way.
void drawHairFront(cairo_t* cr, const Portrait& p) {
    const double w = p.headW, h = p.headH;
    const Rgb shine = lighter(p.hair, 0.18);
    setColor(cr, p.hair);
    switch (p.hairStyle) {
    case Hair::Buzz:
        cairo_move_to(cr, -w * 1.0, -h * 0.2);
        cairo_curve_to(cr, -w * 1.04, -h * 1.36, w * 1.04, -h * 1.36, w * 1.0, -h * 0.2);
        cairo_curve_to(cr, w * 0.85, -h * 0.62, w * 0.4, -h * 0.66, 0, -h * 0.66);
        cairo_curve_to(cr, -w * 0.4, -h * 0.66, -w * 0.85, -h * 0.62, -w * 1.0, -h * 0.2);
        // Replaces the solid colour set above, so a little of the scalp shows through the short
        // hair.
        setColor(cr, p.hair, 0.85);
        cairo_fill(cr);
        break;
    case Hair::Crop:
    case Hair::SidePart:
    case Hair::Quiff: {
        // Height of the crown as a multiple of h. The scalp is at 1.0, so a crop stands 0.12 h
        // above it and a quiff 0.3 h.
        const double rise = p.hairStyle == Hair::Quiff ? 1.3 : 1.12;
        cairo_move_to(cr, -w * 1.02, -h * 0.1);
        cairo_curve_to(cr, -w * 1.15, -h * 1.0, -w * 0.5, -h * rise, w * 0.1, -h * rise);
        cairo_curve_to(cr, w * 0.8, -h * rise, w * 1.18, -h * 0.9, w * 1.02, -h * 0.1);
        // The two branches differ only in the hairline: the side part peaks off centre at 0.35 w
        // and sweeps down to the other side, while the others peak in the middle.
        if (p.hairStyle == Hair::SidePart) {
            cairo_curve_to(cr, w * 0.9, -h * 0.45, w * 0.6, -h * 0.62, w * 0.35, -h * 0.62);
            cairo_curve_to(cr, -w * 0.2, -h * 0.62, -w * 0.7, -h * 0.45, -w * 0.88, -h * 0.35);
        } else {
            cairo_curve_to(cr, w * 0.85, -h * 0.5, w * 0.4, -h * 0.58, 0, -h * 0.6);
            cairo_curve_to(cr, -w * 0.4, -h * 0.58, -w * 0.85, -h * 0.5, -w * 0.9, -h * 0.3);
        }
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_line_width(cr, 8);
        setColor(cr, shine, 0.8);
        cairo_move_to(cr, -w * 0.5, -h * 0.88);
        cairo_curve_to(cr, -w * 0.2, -h * 1.0, w * 0.2, -h * 1.02, w * 0.5, -h * 0.92);
        cairo_stroke(cr);
        break;
    }
    case Hair::CurlyShort:
        for (int i = 0; i < 17; ++i) {
            // From 1.02 to 1.98 pi the sine is negative, so the seventeen curls run over the top
            // of the head from one side to the other. A second row below then covers the forehead
            // from -0.6 w to 0.6 w.
            const double a = kPi * (1.02 + 0.96 * i / 16.0);
            ellipse(cr, std::cos(a) * w * 0.92, std::sin(a) * h * 0.82 - h * 0.1, w * 0.24, w * 0.24);
        }
        cairo_fill(cr);
        for (int i = 0; i < 9; ++i) ellipse(cr, -w * 0.6 + i * w * 0.15, -h * 0.62 + (i % 2) * 14, w * 0.17, w * 0.17);
        cairo_fill(cr);
        break;
    case Hair::Bob:
    case Hair::Long:
    case Hair::Ponytail:
    case Hair::Bun:
    case Hair::CurlyLong:
    case Hair::Puffs: {
        // Parted hair sweeping down both sides of the face.
        const double partX = p.hairStyle == Hair::Bob ? w * 0.25 : 0;
        // How far down the front strands reach. The bob goes lowest, to 0.65 h, because it has no
        // hair behind the head; the longer styles get their length from drawHairBehind.
        const double sideDown = p.hairStyle == Hair::Bob ? h * 0.65 : (p.hairStyle == Hair::Long ? h * 0.3 : h * 0.05);
        // One closed outline: down the inner edge on the left, out and up over the crown, down the
        // outer edge on the right and back up to the parting. The face shows between the inner
        // edges.
        cairo_move_to(cr, partX, -h * 0.72);
        cairo_curve_to(cr, -w * 0.5, -h * 0.7, -w * 0.88, -h * 0.3, -w * 0.96, sideDown);
        cairo_line_to(cr, -w * 1.15, sideDown + (p.hairStyle == Hair::Bob ? 20 : 0));
        cairo_curve_to(cr, -w * 1.25, -h * 0.6, -w * 0.75, -h * 1.15, partX, -h * 1.1);
        cairo_curve_to(cr, w * 0.75, -h * 1.15, w * 1.25, -h * 0.6, w * 1.15, sideDown + (p.hairStyle == Hair::Bob ? 20 : 0));
        cairo_line_to(cr, w * 0.96, sideDown);
        cairo_curve_to(cr, w * 0.88, -h * 0.3, w * 0.5, -h * 0.7, partX, -h * 0.72);
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_set_line_width(cr, 8);
        setColor(cr, shine, 0.7);
        cairo_move_to(cr, -w * 0.65, -h * 0.75);
        cairo_curve_to(cr, -w * 0.45, -h * 0.95, -w * 0.1, -h * 1.02, partX - 10, -h * 1.0);
        cairo_stroke(cr);
        break;
    }
    case Hair::Bangs:
        cairo_move_to(cr, -w * 1.15, h * 0.9);
        cairo_curve_to(cr, -w * 1.25, -h * 0.6, -w * 0.75, -h * 1.15, 0, -h * 1.1);
        cairo_curve_to(cr, w * 0.75, -h * 1.15, w * 1.25, -h * 0.6, w * 1.15, h * 0.9);
        cairo_line_to(cr, w * 0.92, h * 0.9);
        cairo_curve_to(cr, w * 0.9, -h * 0.1, w * 0.85, -h * 0.3, w * 0.7, -h * 0.32);
        // Counts down because the outline arrives from the right at 0.7 w and must leave on the
        // left at -0.7 w. Each turn cuts a notch near -0.4 h and then a tip at -0.3 h. On the
        // shortest face, h about 170, the tips are at -51, still above the brows, which stay below
        // -47.
        for (int i = 5; i >= 0; --i) {
            const double x = -w * 0.7 + i * w * 0.28;
            cairo_line_to(cr, x + w * 0.14, -h * 0.4 + ((i % 2) ? 6 : -8));
            cairo_line_to(cr, x, -h * 0.3);
        }
        cairo_curve_to(cr, -w * 0.85, -h * 0.3, -w * 0.9, -h * 0.1, -w * 0.92, h * 0.9);
        cairo_close_path(cr);
        cairo_fill(cr);
        break;
    }
    // Drawn last so that it lies over both layers of hair. Its places match the shapes in
    // drawHairBehind: the foot of the bun at the crown, and the root of the ponytail on the right.
    if (p.hairStyle == Hair::Ponytail || p.hairStyle == Hair::Bun) {
        // The band that holds it.
        const double x = p.hairStyle == Hair::Bun ? 0 : w * 0.72, y = p.hairStyle == Hair::Bun ? -h * 1.0 : -h * 0.62;
        ellipse(cr, x, y, 26, 14);
        setColor(cr, p.cloth2);
        cairo_fill(cr);
    }
}

// Comes after the hair so that it lies on top. designFor sets at most one of the two.
void drawHeadwear(cairo_t* cr, const Portrait& p) {
    const double w = p.headW, h = p.headH;
    if (p.beanie) {
        cairo_move_to(cr, -w * 1.08, -h * 0.4);
        cairo_curve_to(cr, -w * 1.2, -h * 1.35, w * 1.2, -h * 1.35, w * 1.08, -h * 0.4);
        cairo_close_path(cr);
        setColor(cr, p.cloth2);
        cairo_fill(cr);
        // The folded band spans 0.55 h to 0.31 h above the centre, which hides the cap's straight
        // lower edge at 0.4 h.
        roundedRect(cr, -w * 1.12, -h * 0.55, w * 2.24, h * 0.24, 24);
        setColor(cr, darker(p.cloth2, 0.2));
        cairo_fill(cr);
        ellipse(cr, 0, -h * 1.15, 38, 38);
        setColor(cr, lighter(p.cloth2, 0.4));
        cairo_fill(cr);
    }
    if (p.headphones) {
        cairo_set_line_width(cr, 26);
        setColor(cr, hex(0x2d2d2d));
        cairo_save(cr);
        cairo_scale(cr, w * 1.18, h * 1.05);
        cairo_arc(cr, 0, 0, 1, kPi * 1.05, kPi * 1.95);
        // Restored before the stroke so the band is 26 thick all along, instead of being stretched
        // by the scale.
        cairo_restore(cr);
        cairo_stroke(cr);
        for (int side : {-1, 1}) {
            roundedRect(cr, side * w * 1.12 - 40, -h * 0.2, 80, 150, 34);
            setColor(cr, p.cloth);
            cairo_fill(cr);
        }
    }
}

// Paints one design from back to front and returns the encoded JPEG. The scale maps the square
// onto 1000 units, so the drawing code does not depend on the size asked for: at 800 pixels one
// unit is 0.8 pixel.
std::vector<std::uint8_t> drawPortrait(const Portrait& p, int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, side / 1000.0, side / 1000.0);
    // Separate from the generator in designFor, so a change to the backdrop's draws leaves the
    // person as it was.
    Dice dice(p.seed + 1000);
    drawBackdrop(cr, p, dice);

    cairo_save(cr);
    cairo_translate(cr, 500 + p.shiftX, 430);
    // Applied after the translation, so it enlarges the person around the face's centre and leaves
    // the shift unscaled.
    cairo_scale(cr, 1.3, 1.3);
    drawBody(cr, p);
    // The body is drawn before the rotation, so the shoulders stay level while the head, hair and
    // headwear turn together around the face's centre.
    cairo_rotate(cr, p.tilt);
    drawHairBehind(cr, p);
    drawHead(cr, p);
    drawFace(cr, p);
    drawHairFront(cr, p);
    drawHeadwear(cr, p);
    cairo_restore(cr);

    cairo_destroy(cr);
    // Completes any pending drawing before the surface is handed to the encoder. The surface must
    // stay alive until the encoding is done, so it is destroyed last.
    cairo_surface_flush(surface);
    auto jpeg = platform::codecs::encodeJpeg(surface, kJpegQuality);
    cairo_surface_destroy(surface);
    return jpeg;
}

// Works on a 100-unit canvas: at 300 pixels one unit is 3 pixels, so the fruit's radius of 28
// becomes 84 pixels.
std::vector<std::uint8_t> drawShareLogo(int side) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, side, side);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, side / 100.0, side / 100.0);
    cairo_set_source_rgb(cr, 126 / 255.0, 206 / 255.0, 244 / 255.0);
    cairo_paint(cr);
    // The fruit, its segments and the leaf.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_arc(cr, 50, 55, 28, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 0.78, 0.35);
    // The flesh has a radius of 22 inside a white disc of 28, which leaves a rind 6 units thick.
    cairo_arc(cr, 50, 55, 22, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 2);
    // Eight spokes, 45 degrees apart, end at the flesh's radius of 22 and so run into the white
    // rind.
    for (int i = 0; i < 8; ++i) {
        const double angle = i * kPi / 4;
        cairo_move_to(cr, 50, 55);
        cairo_line_to(cr, 50 + 22 * std::cos(angle), 55 + 22 * std::sin(angle));
    }
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.36, 0.72, 0.36);
    // The stem end is at the very top of the fruit: centre 55 minus radius 28 is 27.
    cairo_move_to(cr, 50, 27);
    cairo_curve_to(cr, 56, 12, 72, 12, 76, 16);
    cairo_curve_to(cr, 70, 28, 58, 30, 50, 27);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    auto jpeg = platform::codecs::encodeJpeg(surface, kJpegQuality);
    cairo_surface_destroy(surface);
    return jpeg;
}

// Returns the fallback for a missing key and for any value that is not stored as an integer, such
// as "5" or 5.0. On a record that is not an object, find gives end(), so the fallback applies
// there as well.
int asInt(const nlohmann::json& record, const char* key, int fallback) {
    const auto it = record.find(key);
    return it != record.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

constexpr const char* kUsage = "usage: muyou-portraits USERS.json FOLDER [SIZE] | --logo FILE\n";
// What --help says after the usage.
constexpr const char* kAbout =
    "Draws one portrait per user record of USERS.json into FOLDER as user<_id>.jpg, a square JPEG\n"
    "SIZE pixels wide (800 by default, 64 to 4000).\n"
    "  --logo FILE  draws the service's logo (a 300-pixel square JPEG) into FILE instead\n"
    "  --help       this text\n";

}  // namespace

// Exit codes: 0 when the work or the help is done, 2 for a command line that cannot be used, 1
// when the records cannot be read or a file cannot be written.
int main(int argc, char** argv) {
    // The command line is checked before anything is drawn: --help answers, an option other
    // than --logo (first, with its file) is refused.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage << kAbout;
            return 0;
        }
        if (arg == "--logo" && i == 1) {
            // Steps over the file name, so a name that begins with a dash is not taken for an
            // option. If no name follows, the loop ends and the argument count below brings up the
            // usage.
            ++i;
            continue;
        }
        // A dash followed by a digit is let through, so a SIZE of -5 gets the message about the
        // range instead of one about an unknown option. A lone dash passes too.
        if (arg.size() > 1 && arg.front() == '-' && !(arg[1] >= '0' && arg[1] <= '9')) {
            std::cerr << "muyou-portraits: unknown option " << arg << "\n" << kUsage;
            return 2;
        }
    }
    if (argc == 3 && std::string(argv[1]) == "--logo") {
        const auto jpeg = drawShareLogo(300);
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        if (!out) {
            std::cerr << "muyou-portraits: cannot write " << argv[2] << "\n";
            return 1;
        }
        std::cout << argv[2] << " " << jpeg.size() << " bytes\n";
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::cerr << kUsage;
        return 2;
    }
    const int side = argc == 4 ? std::atoi(argv[3]) : 800;
    // atoi gives 0 for text that is not a number, so "abc" is refused here as well. The upper
    // limit keeps a picture's surface to 4000 * 4000 * 4 bytes, 64 million.
    if (side < 64 || side > 4000) {
        std::cerr << "muyou-portraits: SIZE is a number of pixels from 64 to 4000\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    // With exceptions turned off, a failed parse returns a discarded value, which is not an array.
    // An unreadable file, broken JSON and JSON of another shape therefore all end in the same
    // message.
    const auto users = nlohmann::json::parse(in, nullptr, false);
    if (!users.is_array()) {
        std::cerr << "muyou-portraits: " << argv[1] << " holds no list of user records\n";
        return 1;
    }
    // The folder must already exist: nothing here creates it, and opening a file in a missing
    // folder ends in the write error below.
    const fs::path folder = argv[2];
    std::uintmax_t total = 0;
    for (const auto& record : users) {
        const int id = asInt(record, "_id", -1);
        // Covers both a negative id and a record without an integer one; such records are passed
        // over without a message.
        if (id < 0) continue;
        const auto jpeg = drawPortrait(designFor(id, asInt(record, "gender", 1), asInt(record, "age", 25)), side);
        const auto file = folder / ("user" + std::to_string(id) + ".jpg");
        // An existing file is replaced, so when two records share an id the later one's picture
        // remains.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
        // Stops at the first failure; the pictures written before it stay in the folder.
        if (!out) {
            std::cerr << "muyou-portraits: cannot write " << file.string() << "\n";
            return 1;
        }
        total += jpeg.size();
        std::cout << file.string() << " " << jpeg.size() << " bytes\n";
    }
    std::cout << "total " << total << " bytes\n";
    return 0;
}
