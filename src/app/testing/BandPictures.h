#pragma once
// Pictures whose middle square is one colour, for the grids' photos: three bands, red, green and
// blue, across a 3:1 picture or down a 1:3 one. A photo aspect-filled and cropped to its square
// shows the green band alone; one stretched, fitted, or cut from an edge shows red or blue.

#include <string>

#include <cairo.h>

#include "platform/media/Image.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/views/core/View.h"
#include "platform/views/render/Render.h"

namespace muyou::test {

struct BandPictures {
    std::string wide, tall;  // URLs
};

// The three bands across (`down` false) or down a picture of `size`.
inline platform::ImageRef bandPicture(platform::Size size, bool down) {
    platform::ImageContext context(size, true, 1);
    cairo_t* cr = context.context();
    const double colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        if (down) cairo_rectangle(cr, 0, size.height / 3 * i, size.width, size.height / 3);
        else cairo_rectangle(cr, size.width / 3 * i, 0, size.width / 3, size.height);
        cairo_fill(cr);
    }
    return context.image();
}

// Serves a 1200 x 400 and a 400 x 1200 band picture as JPEGs at "pics/wide-bands.jpg" and
// "pics/tall-bands.jpg"; answers their URLs.
inline BandPictures serveBandPictures(platform::test::LoopbackServer& api) {
    const auto serve = [&](const std::string& name, platform::Size size, bool down) {
        const auto jpeg = bandPicture(size, down)->jpegData(0.9);
        api.route("pics/" + name, platform::test::Reply::text(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
        return api.baseUrl() + "pics/" + name;
    };
    return {serve("wide-bands.jpg", {1200, 400}, false), serve("tall-bands.jpg", {400, 1200}, true)};
}

// What `view` draws wrong for a band picture: empty when it is green in its middle and a tenth
// of its size in from each edge, else the first place that is not.
inline std::string bandMismatch(platform::View& view) {
    const auto drawn = platform::renderToImage(view);
    if (!drawn) return "the view draws nothing";
    const platform::Size s = view.bounds().size;
    const platform::Point places[] = {{s.width / 2, s.height / 2},
                                      {s.width * 0.1, s.height / 2},
                                      {s.width * 0.9, s.height / 2},
                                      {s.width / 2, s.height * 0.1},
                                      {s.width / 2, s.height * 0.9}};
    for (const platform::Point& p : places) {
        const platform::Color c = platform::pixelAt(*drawn, p);
        if (c.r > 0.25 || c.g < 0.75 || c.b > 0.25) {
            return "at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ") of " + std::to_string(s.width) +
                   " x " + std::to_string(s.height) + " it draws rgb(" + std::to_string(int(c.r * 255)) + ", " +
                   std::to_string(int(c.g * 255)) + ", " + std::to_string(int(c.b * 255)) + "), not the green middle";
        }
    }
    return "";
}

}  // namespace muyou::test
