// The city picker's search: one keystroke runs the search over every city name of the list
// (contains, ignoring case and diacritics, and the same first character), as the results list
// asks for its rows; and the grouping of the list into letter sections at its first load. Run by
// hand; Google Benchmark prints the time per search and, as "per_name", per name searched.

#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "home/CityList.h"
#include "ui/texts/StringUtil.h"

namespace {

using namespace muyou;

// About as many names as the service's list of cities holds: two characters and "市", built
// from a pool of characters common in city names.
std::vector<std::string> cityNames(std::size_t count) {
    static const char* const pool[] = {"广", "州", "北", "京", "上", "海", "深", "圳", "杭", "成", "都", "西",
                                       "安", "南", "宁", "武", "汉", "长", "沙", "重", "庆", "天", "津", "苏",
                                       "大", "连", "青", "岛", "厦", "门", "福", "昆", "明", "贵", "阳", "兰"};
    constexpr std::size_t n = std::size(pool);
    std::vector<std::string> names;
    for (std::size_t i = 0; names.size() < count; ++i) {
        names.push_back(std::string(pool[i % n]) + pool[(i / n + i) % n] + "市");
    }
    return names;
}

void BM_searchOneKeystroke(benchmark::State& state) {
    const auto names = cityNames(std::size_t(state.range(0)));
    const std::string typed = state.range(1) == 0 ? "广" : "Guang";
    std::size_t found = 0;
    for (auto _ : state) {
        const auto rows = searchCityNames(names, typed);
        found = rows.size();
        benchmark::DoNotOptimize(rows.data());
    }
    state.counters["rows"] = double(found);
    state.counters["per_name"] =
        benchmark::Counter(double(state.iterations()) * double(names.size()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_searchOneKeystroke)->Args({350, 0})->Args({350, 1})->Args({3000, 0})->Unit(benchmark::kMicrosecond);

void BM_searchTitle(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(searchSectionTitle("广州"));
}
BENCHMARK(BM_searchTitle)->Unit(benchmark::kMicrosecond);

void BM_groupTheList(benchmark::State& state) {
    const auto names = cityNames(350);
    std::vector<CityRef> list;
    for (const auto& name : names) {
        auto city = std::make_shared<CityInfo>();
        city->areaName = name;
        const std::string letters = StringUtil::pinyinWithChineseString(name);
        city->shortpinyin = std::string(1, char(letters.empty() ? 'Z' : letters[0] - 'a' + 'A'));
        list.push_back(city);
    }
    const std::vector<CityRef> hot{std::make_shared<CityInfo>(CityInfo::all())};
    for (auto _ : state) {
        auto cities = list;
        benchmark::DoNotOptimize(groupCities(hot, cities));
    }
}
BENCHMARK(BM_groupTheList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
