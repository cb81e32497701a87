// The chat's time labels and the text validators over 100,000 inputs each, as a long
// conversation list or a form check would run them. Each figure's "per_call" is the time of one
// call; "formatter_builds", counted after a first pass, must stay 0: a label reuses the shared
// date formatters instead of building one per call. Run by hand; Google Benchmark prints the figures.

#include <cstdint>
#include <random>
#include <string>
#include <vector>
#include <fmt/format.h>

#include <benchmark/benchmark.h>

#include "platform/core/DateFormatter.h"
#include "platform/core/DateSettings.h"
#include "platform/core/RunLoop.h"
#include "ui/texts/DateCategory.h"
#include "ui/texts/StringUtilities.h"

namespace {

constexpr int kInputs = 100'000;

// Unix times in milliseconds spread over the last three days and the next hour, so every
// branch of the label (today, tomorrow's first hour, yesterday, earlier) is taken.
std::vector<std::int64_t> chatStamps() {
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         platform::RunLoop::main().clock().now().time_since_epoch())
                         .count();
    std::mt19937_64 random(7);
    std::uniform_int_distribution<std::int64_t> offset(-3 * 86'400'000LL, 3'600'000LL);
    std::vector<std::int64_t> stamps(kInputs);
    for (auto& stamp : stamps) stamp = now + offset(random);
    return stamps;
}

// Phone numbers of every carrier's prefixes, some too short, some with letters or full-width
// digits; e-mail addresses of several shapes.
std::vector<std::string> typedTexts() {
    std::mt19937 random(11);
    std::vector<std::string> texts;
    texts.reserve(kInputs);
    const std::vector<std::string> mail = {"a@b.cn", "user.name+tag@example.com", "no-at-sign.example.com",
                                           std::string(60, 'x').append("@").append(60, 'y').append(".com")};
    for (int i = 0; i < kInputs; ++i) {
        switch (i % 5) {
            case 0: texts.push_back(mail[random() % mail.size()]); break;
            case 1: texts.push_back(fmt::format("1{}1234567", 30 + random() % 60)); break;  // one short
            case 2: texts.emplace_back("１３８００１３８０００"); break;                                // full-width
            default: texts.push_back(fmt::format("1{}{}", 30 + random() % 60, 10'000'000 + random() % 89'999'999));
        }
    }
    return texts;
}

void perCall(benchmark::State& state) {
    state.counters["per_call"] =
        benchmark::Counter(double(kInputs), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void formattedTimeLabels(benchmark::State& state, platform::HourCycle cycle) {
    platform::DateSettings::setLocale("zh-CN");
    platform::DateSettings::setTimeZone("Asia/Shanghai");
    platform::DateSettings::setHourCycle(cycle);
    const auto stamps = chatStamps();
    // One pass first: each kind of label builds its formatter once, at its first use.
    for (const auto stamp : stamps) benchmark::DoNotOptimize(muyou::formattedTimeFromTimeInterval(stamp));
    const auto builds = platform::DateFormatter::buildCount();
    for (auto _ : state) {
        for (const auto stamp : stamps) benchmark::DoNotOptimize(muyou::formattedTimeFromTimeInterval(stamp));
    }
    state.counters["formatter_builds"] = double(platform::DateFormatter::buildCount() - builds);
    perCall(state);
    platform::DateSettings::reset();
}

void BM_FormattedTime24Hour(benchmark::State& state) {
    formattedTimeLabels(state, platform::HourCycle::TwentyFour);
}
BENCHMARK(BM_FormattedTime24Hour)->Unit(benchmark::kMillisecond);

void BM_FormattedTime12Hour(benchmark::State& state) {
    formattedTimeLabels(state, platform::HourCycle::Twelve);
}
BENCHMARK(BM_FormattedTime12Hour)->Unit(benchmark::kMillisecond);

template <bool (*check)(std::string_view)>
void validate(benchmark::State& state) {
    const auto texts = typedTexts();
    for (auto _ : state) {
        int valid = 0;
        for (const auto& text : texts) valid += check(text);
        benchmark::DoNotOptimize(valid);
    }
    perCall(state);
}

BENCHMARK(validate<muyou::isValidMobile>)->Name("BM_IsValidMobile")->Unit(benchmark::kMillisecond);
BENCHMARK(validate<muyou::isValidCMMobile>)->Name("BM_IsValidCMMobile")->Unit(benchmark::kMillisecond);
BENCHMARK(validate<muyou::isValidCUMobile>)->Name("BM_IsValidCUMobile")->Unit(benchmark::kMillisecond);
BENCHMARK(validate<muyou::isValidCTMobile>)->Name("BM_IsValidCTMobile")->Unit(benchmark::kMillisecond);
BENCHMARK(validate<muyou::isValidEmail>)->Name("BM_IsValidEmail")->Unit(benchmark::kMillisecond);
BENCHMARK(validate<muyou::isChinese>)->Name("BM_IsChinese")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
