// The friend list's sections for 5,000 friends: from the reply's records to the sorted titles and
// the friends under each (the pinyin initial of each nickname from the generated table). "per
// row" is the time per friend.
//
// The anchor the ratio is read against is the plain work: the same friends as structs of
// std::string, each nickname's first character looked up in the same generated table, the friends
// ordered by initial with std::stable_sort and cut into sections of pointers to them (the app's
// sections share the list's records too, copying none). Beside it, a slow yardstick:
// the same grouping with ICU, each nickname's first character transliterated to pinyin (Han to
// Latin, accents removed), its first letter upper-cased, the friends gathered in a std::map by
// that letter. All three are checked to agree before timing.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "chat/FriendSections.h"
#include "chat/PinyinInitials.h"
#include "platform/core/Json.h"
#include "platform/core/Transliteration.h"

using muyou::FriendRecord;
using muyou::SharedFriendRecord;
using platform::Json;

namespace {

constexpr int kFriends = 5000;

// Nicknames as a Chinese service sees them: mostly two or three common ideographs, some Latin
// names, a few beginning with a digit.
std::vector<SharedFriendRecord> friends() {
    static const std::vector<std::string> han = {"安", "阿", "白", "陈", "丁", "范", "高", "韩", "金", "李", "马", "牛",
                                                 "欧", "潘", "钱", "任", "孙", "唐", "王", "夏", "杨", "张", "周", "小"};
    static const std::vector<std::string> latin = {"Amy", "bob", "Cici", "dora", "Eve", "kiki", "Leo", "momo", "Tom"};
    std::mt19937 random(7);
    Json records = Json::array();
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
    return muyou::shareFriendRecords(records);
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
                                                                 const std::vector<SharedFriendRecord>& records) {
    std::map<std::string, std::vector<FriendRecord>> sections;
    for (const auto& record : records) sections[icuInitial(pinyin, *record)].push_back(*record);
    return sections;
}

const platform::Transliteration& pinyin() {
    static const platform::Transliteration transform("Han-Latin; Latin-ASCII");
    return transform;
}

void checkAgreement(const std::vector<SharedFriendRecord>& records) {
    const auto ours = muyou::friendSections(records);
    const auto theirs = anchorSections(pinyin(), records);
    std::map<std::string, std::vector<FriendRecord>> oursCopied;
    for (const auto& [title, members] : ours.friendsByTitle) {
        for (const auto& member : members) oursCopied[title].push_back(*member);
    }
    if (oursCopied != theirs) throw std::logic_error("the sections differ from the anchor's");
}

// --- The plain work ---

struct PlainFriend {
    std::int64_t id = 0;
    std::string nickname, headPhotoUrl, personChatId;
};

std::vector<PlainFriend> plainFriends(const std::vector<SharedFriendRecord>& shared) {
    std::vector<PlainFriend> plain;
    plain.reserve(shared.size());
    for (const auto& pointer : shared) {
        const auto& record = *pointer;
        plain.push_back({record["_id"].get<std::int64_t>(), record["nickname"].get<std::string>(),
                         record["headPhotoUrl"].get<std::string>(), record["personChatId"].get<std::string>()});
    }
    return plain;
}

// The title of a nickname: its first character's letter in the table, an ASCII character itself
// (upper-cased), anything else '#'.
char plainInitial(const std::string& nickname) {
    if (nickname.empty()) return '#';
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(nickname[i]); };
    char32_t unit = byte(0);
    if (unit >= 0x80) {
        if ((unit & 0xF0) != 0xE0 || nickname.size() < 3) return '#';
        unit = (unit & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    }
    if (unit < 0x20) return '#';
    char initial = 0;
    if (unit >= muyou::kPinyinFirst && unit <= muyou::kPinyinLast) initial = muyou::PinyinInitials[unit - muyou::kPinyinFirst];
    else if (unit < 0x80) initial = static_cast<char>(unit);
    else return '#';
    return initial >= 'a' && initial <= 'z' ? static_cast<char>(initial - 'a' + 'A') : initial;
}

// A section points at its friends, as the app's sections share the list's records.
struct PlainSection {
    char title = 0;
    std::vector<const PlainFriend*> friends;
};

// The friends ordered by title (reply order within one) and cut where the title changes.
std::vector<PlainSection> plainSections(const std::vector<PlainFriend>& friends) {
    std::vector<std::pair<char, const PlainFriend*>> titled;
    titled.reserve(friends.size());
    for (const auto& person : friends) titled.emplace_back(plainInitial(person.nickname), &person);
    std::stable_sort(titled.begin(), titled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PlainSection> sections;
    for (const auto& [title, person] : titled) {
        if (sections.empty() || sections.back().title != title) sections.push_back({title, {}});
        sections.back().friends.push_back(person);
    }
    return sections;
}

void checkPlainAgreement(const std::vector<SharedFriendRecord>& records) {
    const auto ours = muyou::friendSections(records);
    const auto friends = plainFriends(records);
    const auto plain = plainSections(friends);
    bool same = ours.titles.size() == plain.size();
    for (std::size_t i = 0; same && i < plain.size(); ++i) {
        const auto& members = ours.friendsByTitle.at(ours.titles[i]);
        same = ours.titles[i] == std::string(1, plain[i].title) && members.size() == plain[i].friends.size();
        for (std::size_t k = 0; same && k < members.size(); ++k) same = (*members[k])["nickname"] == plain[i].friends[k]->nickname;
    }
    if (!same) throw std::logic_error("the sections differ from the plain work's");
}

void perRow(benchmark::State& state) {
    state.counters["per row"] = benchmark::Counter(static_cast<double>(kFriends),
                                                   benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FriendSections(benchmark::State& state) {
    const auto records = friends();
    checkAgreement(records);
    checkPlainAgreement(records);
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

// The anchor the ratio is read against: the table look-up and the sort over std::string.
void BM_FriendSectionsAnchorPlain(benchmark::State& state) {
    const auto records = friends();
    checkPlainAgreement(records);
    const auto plain = plainFriends(records);
    for (auto _ : state) {
        auto sections = plainSections(plain);
        benchmark::DoNotOptimize(sections);
    }
    perRow(state);
}
BENCHMARK(BM_FriendSectionsAnchorPlain)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
