// Image hot paths: a camera-sized photo scaled to the 800-point upload width, and the JPEG
// encodings the uploads use (quality 0.1) and the temporary files use (quality 1.0).
// Run: build/<dir>/bench/image_bench

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <random>

#include "platform/media/Image.h"

using namespace platform;

namespace {

// 1600 x 1200 with gradients and grain, so the encoders see photo-like data.
const ImageRef& photo() {
    static const ImageRef image = [] {
        ImageContext context({1600, 1200}, true, 1);
        cairo_t* cr = context.context();
        cairo_pattern_t* g = cairo_pattern_create_radial(500, 400, 50, 800, 600, 1100);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.95, 0.8, 0.5);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.1, 0.3, 0.6);
        cairo_set_source(cr, g);
        cairo_paint(cr);
        cairo_pattern_destroy(g);
        std::mt19937 random(7);
        std::uniform_real_distribution<double> unit(0, 1);
        for (int i = 0; i < 20000; ++i) {
            cairo_set_source_rgba(cr, unit(random), unit(random), unit(random), 0.3);
            cairo_arc(cr, unit(random) * 1600, unit(random) * 1200, 1 + unit(random) * 6, 0, 6.3);
            cairo_fill(cr);
        }
        return context.image();
    }();
    return image;
}

void scaleToWidth800(benchmark::State& state) {
    const auto quality = static_cast<Interpolation>(state.range(0));
    DrawOptions options;
    options.interpolation = quality;
    for (auto _ : state) {
        ImageContext context({800, 600}, true, 1);
        photo()->draw(context.context(), {0, 0, 800, 600}, options);
        benchmark::DoNotOptimize(context.image());
    }
}
BENCHMARK(scaleToWidth800)->Arg(int(Interpolation::Default))->Arg(int(Interpolation::High))->Unit(benchmark::kMillisecond);

void encodeJpeg(benchmark::State& state) {
    const double quality = state.range(0) / 10.0;
    std::size_t bytes = 0;
    for (auto _ : state) bytes = photo()->jpegData(quality).size();
    state.counters["kB"] = bytes / 1024.0;
}
BENCHMARK(encodeJpeg)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

void decodeJpeg(benchmark::State& state) {
    const auto data = photo()->jpegData(0.8);
    for (auto _ : state) benchmark::DoNotOptimize(Image::decode(data));
}
BENCHMARK(decodeJpeg)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
