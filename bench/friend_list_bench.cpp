// The friend list's sections for 5,000 friends: from the reply's records to the sorted titles and
// the friends under each (the pinyin initial of each nickname from the generated table). The
// anchor does the same grouping with ICU: each nickname's first character transliterated to
// pinyin (Han to Latin, accents removed), its first letter upper-cased, the friends gathered in a
// std::map by that letter. Both are checked to agree before timing. "per row" is the time per
// friend.

#include <benchmark/benchmark.h>

#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "chat/FriendSections.h"
#include "platform/core/Json.h"
#include "platform/core/Transliteration.h"

using muyou::FriendRecord;
using platform::Json;

namespace {

constexpr int kFriends = 5000;

// Nicknames as a Chinese service sees them: mostly two or three common ideographs, some Latin
// names, a few beginning with a digit.
std::vector<FriendRecord> friends() {
    static const std::vector<std::string> han = {"安", "阿", "白", "陈", "丁", "范", "高", "韩", "金", "李", "马", "牛",
                                                 "欧", "潘", "钱", "任", "孙", "唐", "王", "夏", "杨", "张", "周", "小"};
    static const std::vector<std::string> latin = {"Amy", "bob", "Cici", "dora", "Eve", "kiki", "Leo", "momo", "Tom"};
    std::mt19937 random(7);
    std::vector<FriendRecord> records;
    records.reserve(kFriends);
    for (int i = 0; i < kFriends; ++i) {
        std::string nickname;
        const auto kind = random() % 10;
        if (kind < 7) nickname = han[random() % han.size()] + han[random() % han.size()] + "满";
        else if (kind < 9) nickname = latin[random() % latin.size()] + std::to_string(i);
        else nickname = std::to_string(random() % 10) + "号";
        records.push_back(Json{{"_id", 1000 + i},
                               {"nickname", nickname},
                               {"headPhotoUrl", fmt::format("http://img.example.com/head/{}.jpg", i)},
                               {"personChatId", fmt::format("muyou{}", 1000 + i)}});
    }
    return records;
}

// The anchor's initial: ICU's pinyin of the first character.
std::string icuInitial(const platform::Transliteration& pinyin, const FriendRecord& record) {
    const auto& nickname = record["nickname"].get_ref<const std::string&>();
    std::size_t length = 1;
    const auto lead = static_cast<unsigned char>(nickname[0]);
    if (lead >= 0xF0) length = 4;
    else if (lead >= 0xE0) length = 3;
    else if (lead >= 0xC0) length = 2;
    const std::string latin = pinyin.apply(nickname.substr(0, length));
    char letter = latin.empty() ? '#' : latin[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    return std::string(1, letter);
}

std::map<std::string, std::vector<FriendRecord>> anchorSections(const platform::Transliteration& pinyin,
                                                                 const std::vector<FriendRecord>& records) {
    std::map<std::string, std::vector<FriendRecord>> sections;
    for (const auto& record : records) sections[icuInitial(pinyin, record)].push_back(record);
    return sections;
}

const platform::Transliteration& pinyin() {
    static const platform::Transliteration transform("Han-Latin; Latin-ASCII");
    return transform;
}

void checkAgreement(const std::vector<FriendRecord>& records) {
    const auto ours = muyou::friendSections(records);
    const auto theirs = anchorSections(pinyin(), records);
    if (ours.friendsByTitle != theirs) throw std::logic_error("the sections differ from the anchor's");
}

void perRow(benchmark::State& state) {
    state.counters["per row"] = benchmark::Counter(static_cast<double>(kFriends),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FriendSections(benchmark::State& state) {
    const auto records = friends();
    checkAgreement(records);
    for (auto _ : state) {
        auto sections = muyou::friendSections(records);
        benchmark::DoNotOptimize(sections);
    }
    perRow(state);
}
BENCHMARK(BM_FriendSections)->Unit(benchmark::kMillisecond);

void BM_FriendSectionsAnchorICU(benchmark::State& state) {
    const auto records = friends();
    checkAgreement(records);
    for (auto _ : state) {
        auto sections = anchorSections(pinyin(), records);
        benchmark::DoNotOptimize(sections);
    }
    perRow(state);
}
BENCHMARK(BM_FriendSectionsAnchorICU)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
