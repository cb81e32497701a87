// Text measuring and drawing: a list of 10 rows, each a title, a wrapped two-line detail and a
// date, as the list screens lay them out; and measuring labels with the layout cache warm (the
// texts laid out before, as when a label is measured and then drawn) against cold (every
// layout made anew). Run by hand; Google Benchmark prints the figures.
//
// `text_bench --run BYTES KIND` times a long text wrapped by words, as a text view or a label
// showing all its lines lays it out, beside the same wrapped at any character as a chat bubble
// lays it out (the anchor): a line "hello", then BYTES of KIND (a name test::namedText knows:
// digits or letters, a run with no place to break between words; latin, words). For each, 200
// points wide: the measure (the text laid out and measured, as a label sizes itself), the first
// screen of 600 points drawn by a label, and the median and slowest of 40 screens spread down
// the text, each drawn for the first time.
//
// `text_bench --truncate BYTES KIND` times a label 250 points wide truncating its tail to one,
// two and three lines of a text of BYTES of KIND (as above, or "hello+digits", a line "hello" and
// digits after it), sized and drawn for the first time, beside the same label over the text's
// first 64 KB (the anchor): what it costs grows with the lines it shows, not with its text.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/testing/TestTexts.h"
#include "platform/views/controls/Label.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"

namespace {

using namespace platform;

constexpr int kRows = 10;
constexpr double kWidth = 375;

std::shared_ptr<Label> makeLabel(const std::string& text, Font font, int lines) {
    auto label = View::make<Label>();
    label->setText(text);
    label->setFont(font);
    label->setNumberOfLines(lines);
    return label;
}

// Builds the rows and lays them out top to bottom, sizing every label from its text.
std::shared_ptr<View> layOutList() {
    auto list = View::make(Rect(0, 0, kWidth, 0));
    list->setBackgroundColor(Color::whiteColor());
    double y = 0;
    for (int i = 0; i < kRows; ++i) {
        auto title = makeLabel("身份未认证的用户 " + std::to_string(i), Font::boldSystem(16), 1);
        auto detail = makeLabel("周末可以陪你吃饭、看电影、逛街，也可以一起去郊外走走，时间灵活，欢迎预约 " +
                                    std::to_string(i * 7),
                                Font::system(14), 2);
        auto date = makeLabel("1970年 00月0" + std::to_string(i) + "日 00:00", Font::system(12), 1);
        const Size titleSize = title->sizeThatFits({0, 0});
        const Size detailSize = detail->sizeThatFits({kWidth - 30, 0});
        const Size dateSize = date->sizeThatFits({0, 0});
        title->setFrame(Rect(15, y + 10, titleSize.width, titleSize.height));
        date->setFrame(Rect(kWidth - 15 - dateSize.width, y + 12, dateSize.width, dateSize.height));
        detail->setFrame(Rect(15, title->frame().maxY() + 5, detailSize.width, detailSize.height));
        for (auto& label : {title, detail, date}) list->addSubview(label);
        y = detail->frame().maxY() + 10;
    }
    list->setFrame(Rect(0, 0, kWidth, y));
    return list;
}

void BM_SingleLineSize(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(textSize("1970年 00月00日 00:00", Font::system(14)));
}
BENCHMARK(BM_SingleLineSize);

void BM_WrappedBoundingRect(benchmark::State& state) {
    const std::string text = "周末可以陪你吃饭、看电影、逛街，也可以一起去郊外走走，时间灵活，欢迎预约";
    for (auto _ : state) benchmark::DoNotOptimize(boundingRect(text, {300, 0}, Font::system(14)));
}
BENCHMARK(BM_WrappedBoundingRect);

void BM_LayOutTenRowList(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(layOutList());
    state.counters["rows/s"] = benchmark::Counter(double(state.iterations()) * kRows, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LayOutTenRowList)->Unit(benchmark::kMicrosecond);

void BM_RenderTenRowList(benchmark::State& state) {
    const auto list = layOutList();
    for (auto _ : state) benchmark::DoNotOptimize(renderToImage(*list, 2));
    state.counters["pixels"] = list->bounds().width() * list->bounds().height() * 4;
}
BENCHMARK(BM_RenderTenRowList)->Unit(benchmark::kMillisecond);

// The labels of the ten rows, measured the way a screen sizes them (title and date on one line,
// the detail wrapped to the row's width).
std::vector<std::shared_ptr<Label>> rowLabels() {
    std::vector<std::shared_ptr<Label>> labels;
    for (int i = 0; i < kRows; ++i) {
        labels.push_back(makeLabel("身份未认证的用户 " + std::to_string(i), Font::boldSystem(16), 1));
        labels.push_back(makeLabel("周末可以陪你吃饭、看电影、逛街，也可以一起去郊外走走，时间灵活，欢迎预约 " +
                                       std::to_string(i * 7),
                                   Font::system(14), 2));
        labels.push_back(makeLabel("1970年 00月0" + std::to_string(i) + "日 00:00", Font::system(12), 1));
    }
    return labels;
}

void measureAll(const std::vector<std::shared_ptr<Label>>& labels) {
    for (auto& label : labels) benchmark::DoNotOptimize(label->sizeThatFits({kWidth - 30, 0}));
}

void BM_MeasureLabelsWarmCache(benchmark::State& state) {
    const auto labels = rowLabels();
    TextLayoutCache::shared().clear();
    measureAll(labels);  // laid out once; every measurement after that finds its layout
    for (auto _ : state) measureAll(labels);
    state.counters["labels/s"] =
        benchmark::Counter(double(state.iterations()) * double(labels.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureLabelsWarmCache)->Unit(benchmark::kMicrosecond);

void BM_MeasureLabelsColdCache(benchmark::State& state) {
    const auto labels = rowLabels();
    for (auto _ : state) {
        TextLayoutCache::shared().clear();
        measureAll(labels);
    }
    state.counters["labels/s"] =
        benchmark::Counter(double(state.iterations()) * double(labels.size()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MeasureLabelsColdCache)->Unit(benchmark::kMicrosecond);

double millisSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Prints the measure and the screens of `text` wrapped in `mode` (see the top of the file).
bool timeWrapped(const std::string& text, LineBreakMode mode) {
    TextLayoutCache::shared().clear();
    const TextStyle style{Font::system(14), Color::black(), TextAlignment::Left, mode};
    auto start = std::chrono::steady_clock::now();
    const Size size = TextLayout(text, style, {200, 0}).size();
    const double measure = millisSince(start);

    auto label = View::make<Label>();
    label->setFont(style.font);
    label->setNumberOfLines(0);
    label->setLineBreakMode(mode);
    label->setText(text);
    label->setFrame(Rect(0, 0, 200, std::ceil(size.height)));
    auto screen = View::make<View>(Rect(0, 0, 200, 600));
    screen->setBackgroundColor(Color::whiteColor());
    screen->setClipsToBounds(true);
    screen->addSubview(label);
    start = std::chrono::steady_clock::now();
    if (!renderToImage(*screen, 1)) return false;
    const double first = millisSince(start);
    constexpr int kScreens = 40;
    std::vector<double> millis;
    for (int i = 0; i < kScreens; ++i) {
        screen->setBounds(Rect(0, size.height * (i + 0.5) / kScreens, 200, 600));
        start = std::chrono::steady_clock::now();
        if (!renderToImage(*screen, 1)) return false;
        millis.push_back(millisSince(start));
    }
    std::sort(millis.begin(), millis.end());
    std::printf("%-15s measure %8.1f ms, first screen %6.1f ms, a screen further down %5.1f ms (slowest %5.1f ms)\n",
                mode == LineBreakMode::CharWrap ? "any character:" : "words:", measure, first, millis[kScreens / 2],
                millis.back());
    return true;
}

int timeRun(std::size_t bytes, const std::string& kind) {
    const std::optional<std::string> run = test::namedText(kind, bytes);
    if (!run) return 2;
    const std::string text = "hello\n" + *run;
    std::printf("%zu bytes of %s after a line \"hello\", 200 points wide\n", run->size(), kind.c_str());
    return timeWrapped(text, LineBreakMode::WordWrap) && timeWrapped(text, LineBreakMode::CharWrap) ? 0 : 1;
}

// Milliseconds to size a label truncating `text` to `lines` and draw it, the layouts made anew
// (the best of three).
double timeTruncated(const std::string& text, int lines) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        TextLayoutCache::shared().clear();
        const auto start = std::chrono::steady_clock::now();
        auto label = View::make<Label>();
        label->setFont(Font::system(15));
        label->setNumberOfLines(lines);
        label->setLineBreakMode(LineBreakMode::TruncateTail);
        label->setBackgroundColor(Color::whiteColor());
        label->setText(text);
        label->setFrame(Rect(0, 0, 250, label->sizeThatFits({250, 0}).height));
        if (!renderToImage(*label, 1)) return -1;
        best = std::min(best, millisSince(start));
    }
    return best;
}

int timeTruncate(std::size_t bytes, const std::string& kind) {
    const bool afterHello = kind == "hello+digits";
    const std::optional<std::string> named = test::namedText(afterHello ? "digits" : kind, bytes);
    if (!named) return 2;
    const std::string text = afterHello ? "hello\n" + *named : *named;
    const std::string first = text.substr(0, std::min<std::size_t>(text.size(), 64 << 10));
    std::printf("a label truncating %zu bytes of %s, beside the same over its first 64 KB\n", text.size(), kind.c_str());
    for (const int lines : {1, 2, 3}) {
        const double all = timeTruncated(text, lines), anchor = timeTruncated(first, lines);
        if (all < 0 || anchor < 0) return 1;
        std::printf("%d line%s: %8.2f ms, over 64 KB %6.2f ms (%.2fx)\n", lines, lines > 1 ? "s" : " ", all, anchor,
                    all / anchor);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--run") return timeRun(std::size_t(std::atol(argv[2])), argv[3]);
    if (argc == 4 && std::string(argv[1]) == "--truncate") {
        return timeTruncate(std::size_t(std::atol(argv[2])), argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
