// Scrolling a 1,000-row table of two-label cells from top to bottom, a few rows a frame: the
// rows that come into view get reused cells, which are filled, laid out (both labels measured)
// and, in the second benchmark, drawn with the whole window each frame. The "per row" figure is
// the time per row of the table.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/views/controls/Label.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/ViewController.h"

using namespace platform;

namespace {

constexpr int rowCount = 1000;
constexpr double rowHeight = 60;
constexpr double step = rowHeight * 3;  // how far the table moves a frame

// A name on the left and a measured note on the right, as the list rows of the app are.
class TwoLabelCell : public TableViewCell {
public:
    TwoLabelCell(TableViewCellStyle style, std::string id) : TableViewCell(style, std::move(id)) {
        name = View::make<Label>();
        name->setFont(Font::system(16));
        note = View::make<Label>();
        note->setFont(Font::system(13));
        note->setTextColor(Color::rgb(150, 150, 150));
        contentView().addSubview(name);
        contentView().addSubview(note);
    }
    void layoutSubviews() override {
        TableViewCell::layoutSubviews();
        const Rect b = contentView().bounds();
        const Size noteSize = note->sizeThatFits({0, 0});
        note->setFrame(Rect(b.width() - 15 - noteSize.width, (b.height() - noteSize.height) / 2, noteSize.width,
                            noteSize.height));
        const Size nameSize = name->sizeThatFits({0, 0});
        name->setFrame(Rect(15, (b.height() - nameSize.height) / 2, std::min(nameSize.width, note->frame().x() - 25),
                            nameSize.height));
    }
    std::shared_ptr<Label> name, note;
};

class Rows : public TableViewDataSource, public TableViewDelegate {
public:
    int numberOfRows(TableView&, int) override { return rowCount; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath p) override {
        auto cell = std::static_pointer_cast<TwoLabelCell>(table.dequeueReusableCell("row", p));
        cell->name->setText("第" + std::to_string(p.row + 1) + "位 · 陪聊 看电影 逛街");
        cell->note->setText(std::to_string(p.row % 60) + "分钟前 · 1." + std::to_string(p.row % 10) + "km");
        return cell;
    }
    double heightForRow(TableView&, IndexPath) override { return rowHeight; }
};

struct Scene {
    std::shared_ptr<Window> window = View::make<Window>();
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    std::shared_ptr<TableView> table;

    Scene() {
        window->setBackgroundColor(Color::whiteColor());
        auto screen = ViewController::make();
        table = View::make<TableView>(screen->view()->bounds());
        table->registerClass<TwoLabelCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        screen->view()->addSubview(table);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
    }

    // One pass from the top to the bottom; `draw` renders every frame.
    void scroll(bool draw) {
        table->setContentOffset({0, 0});
        window->layoutIfNeeded();
        const double end = table->maximumContentOffset().y;
        for (double y = 0; y <= end; y += step) {
            table->setContentOffset({0, y});
            window->layoutIfNeeded();
            if (draw) benchmark::DoNotOptimize(renderToImage(*window));
        }
    }
};

void perRow(benchmark::State& state) {
    state.counters["per row"] =
        benchmark::Counter(rowCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_ScrollTableLaidOut(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.scroll(false);
    perRow(state);
}
BENCHMARK(BM_ScrollTableLaidOut)->Unit(benchmark::kMillisecond);

void BM_ScrollTableLaidOutAndDrawn(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) scene.scroll(true);
    perRow(state);
}
BENCHMARK(BM_ScrollTableLaidOutAndDrawn)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
