#include "chat/FriendSections.h"

#include <array>

#include "chat/PinyinInitials.h"

namespace muyou {

namespace {

// The first UTF-16 code unit of a UTF-8 text: the first code point, or the lead surrogate of one
// beyond the basic plane; none for an empty or malformed text.
std::optional<char32_t> firstCodeUnit(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t point = 0;
    if (lead < 0x80) return lead;
    if ((lead & 0xE0) == 0xC0) length = 2, point = lead & 0x1F;
    else if ((lead & 0xF0) == 0xE0) length = 3, point = lead & 0x0F;
    else if ((lead & 0xF8) == 0xF0) length = 4, point = lead & 0x07;
    else return std::nullopt;
    if (text.size() < length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return std::nullopt;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    if (point > 0xFFFF) return static_cast<char32_t>(0xD800 + ((point - 0x10000) >> 10));
    return point;
}

// The title's one character: an ASCII character from U+0020 on ('#' for the others).
char initialOf(const FriendRecord& record) {
    const auto nickname = record.is_object() ? record.find("nickname") : record.end();
    if (!record.is_object() || nickname == record.end() || !nickname->is_string()) return *kOtherInitial;
    const auto unit = firstCodeUnit(nickname->get_ref<const std::string&>());
    if (!unit || *unit < 0x20) return *kOtherInitial;
    char initial = 0;
    if (const auto letter = pinyinInitial(*unit)) initial = *letter;
    else if (*unit < 0x80) initial = static_cast<char>(*unit);
    else return *kOtherInitial;
    if (initial >= 'a' && initial <= 'z') initial = static_cast<char>(initial - 'a' + 'A');
    return initial;
}

}  // namespace

std::string friendInitial(const FriendRecord& record) { return std::string(1, initialOf(record)); }

std::vector<SharedFriendRecord> shareFriendRecords(const platform::Json& list) {
    std::vector<SharedFriendRecord> shared;
    if (!list.is_array()) return shared;
    shared.reserve(list.size());
    for (const auto& record : list) shared.push_back(std::make_shared<const FriendRecord>(record));
    return shared;
}

FriendSections friendSections(const std::vector<SharedFriendRecord>& friends) {
    // Every initial is an ASCII character: the friends go to a bucket per character first, then
    // the buckets in character order (for one-character titles the byte order of the titles,
    // which is their code-unit order) become the sections.
    std::array<std::vector<SharedFriendRecord>, 128> byInitial;
    static const FriendRecord none;
    for (const auto& record : friends) {
        byInitial[static_cast<unsigned char>(initialOf(record ? *record : none))].push_back(record);
    }
    FriendSections sections;
    for (std::size_t initial = 0; initial < byInitial.size(); ++initial) {
        if (byInitial[initial].empty()) continue;
        sections.titles.emplace_back(1, static_cast<char>(initial));
        sections.friendsByTitle.emplace_hint(sections.friendsByTitle.end(), sections.titles.back(),
                                             std::move(byInitial[initial]));
    }
    return sections;
}

const std::vector<std::string>& friendIndexTitles() {
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> all{"↑"};
        for (char letter = 'A'; letter <= 'Z'; ++letter) all.emplace_back(1, letter);
        return all;
    }();
    return titles;
}

}  // namespace muyou
