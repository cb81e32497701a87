// Image hot paths: a camera-sized photo scaled to the 800-point upload width, the JPEG encodings
// the uploads use (quality 0.1) and the temporary files use (quality 1.0), and a picked photo's
// file prepared for an upload: a 12-megapixel JPEG (4000 x 3000, photo-like, quality 90, made
// when the benchmark starts) to the 800-wide quality-0.1 JPEG the upload sends,
//   - through ScaledImage::fromFile (decoded at 2/8 of its size, then scaled the rest of the way),
//   - as before: decoded whole, then scaled,
//   - the uploader's step alone for a photo the picker decoded whole already: from the JPEG the
//     photo kept, and as before from its bitmap,
//   - the pickers' road as a whole process, from the picked file to the upload's JPEG written
//     out: photo_road (bench/road/photo_road.cpp, built beside this program, linked as the app
//     is): the photo opened as both pickers open it, then the upload, for photos of three shapes
//     (4:3, 9:16 and 9:19.5, photo-like with thin hard-edged strokes, 4000 pixels along), the 4:3
//     one also with the head image's PNG the uploader keeps,
//   - and, as the anchor, `vipsthumbnail` (Debian's libvips-tools; a process of its own each time)
//     making the same 800-wide JPEG at the same libjpeg quality from the same file, when it is on
//     PATH.
// Wall-clock times, and CPU times of the processes (every thread of them, start-up included:
// "child CPU ms"); the summary at the end gives each road's process over the anchor's process
// (medians when repeated): like with like. On a busy machine the wall-clock figures mostly
// measure waiting for a processor, the anchor's threads more than the road's one: compare CPU.
// The summary also gives, for each shape, the fine detail the upload keeps: the mean square of
// its luminance's Laplacian (each pixel against its four neighbours, what blurring or enlarging
// takes first) over that of the same upload drawn from the photo decoded whole with the good
// filter, for the road, for the road as it was (the photo drawn to the screen's 1334 pixels
// first, the upload drawn from that: enlarged for a photo taller than 5:3) and for the anchor.
// Run: build/<dir>/bench/image_bench [--benchmark_repetitions=5]

#include <sys/resource.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "PhotoJpeg.h"
#include "RunToEnd.h"
#include "platform/media/AssetLibrary.h"
#include "platform/media/Codecs.h"
#include "platform/media/Image.h"
#include "platform/media/ScaledImage.h"
#include "standin/StandinThumbnails.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

constexpr double kUploadWidth = 800, kUploadQuality = 0.1;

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

// --- A picked photo's file to the upload's bytes ---

fs::path benchFolder() { return fs::temp_directory_path() / ("muyou-image-bench-" + std::to_string(::getpid())); }

// The photo-like JPEG (PhotoJpeg.h), written
// once into the bench's folder by the project's encoder.
const fs::path& photoFile() {
    static const fs::path file = [] {
        const auto jpeg = muyou::bench::photoLikeJpeg();
        fs::create_directories(benchFolder());
        const fs::path path = benchFolder() / "photo.jpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
        return path;
    }();
    return file;
}

// The road: the file decoded no larger than needed, scaled into the JPEG encoder (and, as the
// uploader also does, the PNG writer).
void photoFileToUploadJpeg(benchmark::State& state) {
    const bool png = state.range(0) != 0;
    const fs::path pngFile = png ? benchFolder() / "headimage.png" : fs::path();
    photoFile();
    std::size_t bytes = 0;
    int eighths = 0;
    for (auto _ : state) {
        const auto scaled = ScaledImage::fromFile(photoFile(), kUploadWidth);
        const auto encoded = scaled ? scaled->encode(kUploadQuality, pngFile) : ScaledImage::Encoded{};
        if (!encoded.jpeg || encoded.pngWritten != png) {
            state.SkipWithError("the photo cannot be prepared");
            break;
        }
        bytes = encoded.jpeg->size();
        eighths = scaled->decodedEighths();
    }
    state.counters["jpeg kB"] = double(bytes) / 1024;
    state.counters["decoded eighths"] = eighths;
    state.SetLabel(png ? "with headimage.png" : "JPEG only");
}
BENCHMARK(photoFileToUploadJpeg)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Before: the file decoded whole, then scaled into the encoder.
void photoFileDecodedWholeToUploadJpeg(benchmark::State& state) {
    photoFile();
    for (auto _ : state) {
        const auto scaled = ScaledImage::make(Image::fromFile(photoFile()), kUploadWidth);
        const auto jpeg = scaled ? scaled->jpegData(kUploadQuality) : std::nullopt;
        if (!jpeg) {
            state.SkipWithError("the photo cannot be prepared");
            break;
        }
        benchmark::DoNotOptimize(jpeg->data());
    }
    state.SetLabel("JPEG only");
}
BENCHMARK(photoFileDecodedWholeToUploadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The uploader's step with a photo the picker has decoded already: from the JPEG the photo kept
// (decoded again at 2/8), or, as before, from its whole bitmap.
void pickedPhotoToUploadJpeg(benchmark::State& state) {
    const bool kept = state.range(0) != 0;
    const ImageRef picked = kept ? Image::photoFromFile(photoFile()) : Image::fromFile(photoFile());
    for (auto _ : state) {
        const auto scaled = ScaledImage::make(picked, kUploadWidth);
        const auto jpeg = scaled ? scaled->jpegData(kUploadQuality) : std::nullopt;
        if (!jpeg) {
            state.SkipWithError("the photo cannot be prepared");
            break;
        }
        benchmark::DoNotOptimize(jpeg->data());
    }
    state.SetLabel(kept ? "from the JPEG it kept" : "from its whole bitmap");
}
BENCHMARK(pickedPhotoToUploadJpeg)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pickers' road in this process: a picked file opened as the pickers open it
// (AssetRepresentation::fullScreenImage, the picture the screens hold: a large JPEG decoded once,
// at the fewest eighths that hold the screen's side and the upload's width) and prepared for the
// upload from that picture.
void pickedFileToUploadJpeg(benchmark::State& state) {
    photoFile();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto picked = AssetRepresentation(photoFile()).fullScreenImage();
        const auto scaled = ScaledImage::make(picked, kUploadWidth);
        const auto jpeg = scaled ? scaled->jpegData(kUploadQuality) : std::nullopt;
        if (!jpeg) {
            state.SkipWithError("the photo cannot be prepared");
            break;
        }
        bytes = jpeg->size();
    }
    state.counters["jpeg kB"] = double(bytes) / 1024;
    state.SetLabel("through the picker's screen image");
}
BENCHMARK(pickedFileToUploadJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();

// The stand-in's thumbnails of a 1 KB JPEG whose header declares 65500 x 65500: refused by the
// header's size, never decoded. "peak MB" is how much the process's peak resident size grew over
// the runs (it must stay far below the 20 MB a thumbnail's decode may cost).
void standinThumbnailOfA65500Square(benchmark::State& state) {
    std::string jpeg;
    {
        const auto small = Image::solid(Color::rgb(200, 100, 50), {16, 16})->jpegData(0.5);
        jpeg.assign(small.begin(), small.end());
        const auto sof = jpeg.find("\xFF\xC0");
        jpeg[sof + 5] = jpeg[sof + 7] = char(65500 >> 8);
        jpeg[sof + 6] = jpeg[sof + 8] = char(65500 & 0xFF);
    }
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    bool made = false;
    for (auto _ : state)
        for (const char* form : {"p8080", "p160x", "p640x"})
            made = made || muyou::standin::makeThumbnail(jpeg, *muyou::standin::thumbnailForm(form)).has_value();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    state.counters["peak MB"] = double(after.ru_maxrss - before.ru_maxrss) / 1024;
    state.SetLabel(made ? "thumbnailed" : "refused, three forms");
}
BENCHMARK(standinThumbnailOfA65500Square)->Unit(benchmark::kMillisecond);

// `program` when it is on PATH.
bool onPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const fs::path folder(std::string(rest.substr(0, colon)));
        if (::access((folder / program).c_str(), X_OK) == 0) return true;
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return false;
}

// User and system time of the children waited for so far, every thread of them.
double childrenCpuMilliseconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    auto ms = [](const timeval& t) { return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Runs `command` once, then once per iteration, each a process of its own, counting the
// processes' CPU time ("child CPU ms"); false, with the case skipped, when a run fails.
bool runEachIteration(benchmark::State& state, const std::vector<std::string>& command, const char* failure) {
    if (!bench::runToEnd(command)) {
        state.SkipWithError(failure);
        return false;
    }
    const double before = childrenCpuMilliseconds();
    bool ran = true;
    for (auto _ : state) {
        if (!bench::runToEnd(command)) {
            state.SkipWithError(failure);
            ran = false;
            break;
        }
    }
    if (!ran) return false;
    state.counters["child CPU ms"] = (childrenCpuMilliseconds() - before) / double(state.iterations());
    return true;
}

// photo_road, beside this program.
fs::path photoRoadProgram() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path() / "photo_road";
}

// --- The roads for photos of three shapes ---

struct Shape {
    const char* name;
    int width, height;
};
constexpr Shape kShapes[] = {{"4:3", 4000, 3000}, {"9:16", 2250, 4000}, {"9:19.5", 1846, 4000}};
constexpr int kShapeCount = int(std::size(kShapes));

// The photo-like JPEG of a shape, with its hard-edged strokes, written once into the bench's folder.
const fs::path& shapeFile(int shape) {
    static fs::path files[kShapeCount];
    fs::path& file = files[shape];
    if (file.empty()) {
        const Shape& s = kShapes[shape];
        const auto jpeg = muyou::bench::photoLikeJpeg(s.width, s.height, true);
        fs::create_directories(benchFolder());
        file = benchFolder() / ("shape" + std::to_string(shape) + ".jpg");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    }
    return file;
}
fs::path roadOutput(int shape) { return benchFolder() / ("road" + std::to_string(shape) + ".jpg"); }
fs::path anchorOutput(int shape) { return benchFolder() / ("vips" + std::to_string(shape) + ".jpg"); }

// The pickers' road as a whole process: photo_road from the picked file to the upload's JPEG
// (and the head image's PNG).
void photoRoadProcess(benchmark::State& state) {
    const int shape = int(state.range(0));
    const bool png = state.range(1) != 0;
    std::vector<std::string> command = {photoRoadProgram().string(), shapeFile(shape).string(), roadOutput(shape).string()};
    if (png) command.push_back((benchFolder() / "headimage.png").string());
    if (!runEachIteration(state, command, "photo_road failed (is it built beside this program?)")) return;
    std::error_code ec;
    state.counters["jpeg kB"] = double(fs::file_size(roadOutput(shape), ec)) / 1024;
    state.SetLabel(std::string(kShapes[shape].name) + (png ? ", with headimage.png" : ", JPEG only"));
}
BENCHMARK(photoRoadProcess)
    ->ArgNames({"shape", "png"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The anchor: vipsthumbnail makes the 800-wide, quality-10 JPEG from the same file.
void vipsthumbnailAnchor(benchmark::State& state) {
    const int shape = int(state.range(0));
    if (!onPath("vipsthumbnail")) {
        state.SkipWithError("vipsthumbnail is not on PATH, so there is no anchor figure "
                            "(apt-get install libvips-tools gives it)");
        return;
    }
    const std::vector<std::string> command = {"vipsthumbnail", shapeFile(shape).string(), "--size",
                                              std::to_string(int(kUploadWidth)) + "x", "-o",
                                              anchorOutput(shape).string() + "[Q=" +
                                                  std::to_string(codecs::jpegQuality(kUploadQuality)) + ",strip]"};
    if (runEachIteration(state, command, "vipsthumbnail failed")) state.SetLabel(std::string(kShapes[shape].name) + ", a process each time");
}
BENCHMARK(vipsthumbnailAnchor)->ArgName("shape")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- Fine detail ---

// The mean square of the luminance's Laplacian over the inner pixels of an upright picture.
double fineDetail(const Image& image) {
    cairo_surface_t* surface = image.surface();
    cairo_surface_flush(surface);
    const int width = image.pixelWidth(), height = image.pixelHeight();
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    std::vector<float> luma(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride));
        for (int x = 0; x < width; ++x) {
            const std::uint32_t p = row[x];
            luma[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                0.299f * float(p >> 16 & 0xFF) + 0.587f * float(p >> 8 & 0xFF) + 0.114f * float(p & 0xFF);
        }
    }
    double sum = 0;
    for (int y = 1; y + 1 < height; ++y) {
        for (int x = 1; x + 1 < width; ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
            const double laplacian = 4.0 * luma[i] - luma[i - 1] - luma[i + 1] - luma[i - std::size_t(width)] - luma[i + std::size_t(width)];
            sum += laplacian * laplacian;
        }
    }
    return sum / (double(width - 2) * double(height - 2));
}

// The upload as sent (the JPEG decoded again) of a picture drawn 800 wide from `image`.
ImageRef sentFrom(const ImageRef& image, Interpolation interpolation) {
    const Size size = image->size();
    const Size upload{kUploadWidth, std::ceil(size.height * kUploadWidth / size.width - 1e-6)};
    ImageContext context(upload, true, 1);
    DrawOptions options;
    options.interpolation = interpolation;
    image->draw(context.context(), Rect({0, 0}, upload), options);
    return Image::decode(context.image()->jpegData(kUploadQuality));
}

// The road as it was: the photo decoded at the fewest eighths that reach the screen's side,
// drawn down to 1334 pixels along, the upload drawn from that.
ImageRef sentThroughTheScreenPicture(const fs::path& file) {
    const auto data = codecs::readFile(file);
    const auto header = data ? codecs::readJpegHeader(*data) : std::nullopt;
    if (!header) return nullptr;
    const int eighths = codecs::fewestEighthsReaching(header->width, header->height, AssetRepresentation::fullScreenSide);
    ImageOrientation orientation = ImageOrientation::Up;
    const ImageRef decoded = Image::fromSurface(codecs::decodeJpegEighths(*data, eighths, orientation), 1, orientation);
    if (!decoded) return nullptr;
    const Size size = decoded->size();
    const double k = AssetRepresentation::fullScreenSide / std::max(size.width, size.height);
    const Size screen{std::round(size.width * k), std::round(size.height * k)};
    ImageContext context(screen, true, 1);
    decoded->draw(context.context(), Rect({0, 0}, screen));
    const auto scaled = ScaledImage::make(context.image(), kUploadWidth);
    const auto jpeg = scaled ? scaled->jpegData(kUploadQuality) : std::nullopt;
    return jpeg ? Image::decode(*jpeg) : nullptr;
}

// Prints as the console does, and keeps each case's real and CPU time per iteration (the
// medians when repeated) for the summary.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            Times& times = times_[run.run_name.str()];
            times.real = run.GetAdjustedRealTime();
            times.cpu = run.GetAdjustedCPUTime();
            if (const auto child = run.counters.find("child CPU ms"); child != run.counters.end())
                times.cpu = child->second.value;
        }
    }

    // For each shape: the fine detail each upload keeps, and the road's process over the anchor's.
    void printSummary() const {
        for (int shape = 0; shape < kShapeCount; ++shape) {
            const Shape& s = kShapes[shape];
            std::error_code ec;
            if (!fs::exists(roadOutput(shape), ec)) continue;
            const ImageRef road = Image::fromFile(roadOutput(shape));
            const ImageRef whole = Image::fromFile(shapeFile(shape));
            const ImageRef reference = whole ? sentFrom(whole, Interpolation::High) : nullptr;
            const ImageRef before = sentThroughTheScreenPicture(shapeFile(shape));
            if (!road || !reference || !before) continue;
            const double base = fineDetail(*reference);
            std::printf("%s photo (%d x %d): upload %d x %d; fine detail kept, of the upload drawn from the photo "
                        "decoded whole: road %.2f, road as it was (through the %d x %d screen picture) %.2f",
                        s.name, s.width, s.height, road->pixelWidth(), road->pixelHeight(), fineDetail(*road) / base,
                        int(std::round(std::min(1.0, double(AssetRepresentation::fullScreenSide) / std::max(s.width, s.height)) * s.width)),
                        int(std::round(std::min(1.0, double(AssetRepresentation::fullScreenSide) / std::max(s.width, s.height)) * s.height)),
                        fineDetail(*before) / base);
            if (const ImageRef anchor = fs::exists(anchorOutput(shape), ec) ? Image::fromFile(anchorOutput(shape)) : nullptr)
                std::printf(", vipsthumbnail %.2f", fineDetail(*anchor) / base);
            std::printf("\n");
            const auto anchor = times_.find("vipsthumbnailAnchor/shape:" + std::to_string(shape) + "/real_time");
            for (const int png : {0, 1}) {
                const auto timed = times_.find("photoRoadProcess/shape:" + std::to_string(shape) + "/png:" + std::to_string(png) + "/real_time");
                if (timed == times_.end() || anchor == times_.end()) continue;
                const Times &r = timed->second, &a = anchor->second;
                std::printf("  %s road%s, a process, over vipsthumbnail: wall %.1f / %.1f ms = %.2fx, CPU %.1f / %.1f ms = %.2fx\n",
                            s.name, png ? " with headimage.png" : "", r.real, a.real, r.real / a.real, r.cpu, a.cpu, r.cpu / a.cpu);
            }
        }
    }

private:
    struct Times {
        double real = 0, cpu = 0;  // ms
    };
    std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return 0;
}
