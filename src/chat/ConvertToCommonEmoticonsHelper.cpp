#include "chat/ConvertToCommonEmoticonsHelper.h"

#include <algorithm>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/core/Json.h"

namespace muyou {

namespace {

constexpr EmoticonCode kTable[] = {
    {"\U0001F60A", "[):]"},  {"\U0001F603", "[:D]"},  {"\U0001F609", "[;)]"},  {"\U0001F62E", "[:-o]"},
    {"\U0001F60B", "[:p]"},  {"\U0001F60E", "[(H)]"}, {"\U0001F621", "[:@]"},  {"\U0001F616", "[:s]"},
    {"\U0001F633", "[:$]"},  {"\U0001F61E", "[:(]"},  {"\U0001F62D", "[:'(]"}, {"\U0001F610", "[:|]"},
    {"\U0001F607", "[(a)]"}, {"\U0001F62C", "[8o|]"}, {"\U0001F606", "[8-|]"}, {"\U0001F631", "[+o(]"},
    {"\U0001F385", "[<o)]"}, {"\U0001F634", "[|-)]"}, {"\U0001F615", "[*-)]"}, {"\U0001F637", "[:-#]"},
    {"\U0001F62F", "[:-*]"}, {"\U0001F60F", "[^o)]"}, {"\U0001F611", "[8-)]"}, {"\U0001F496", "[(|)]"},
    {"\U0001F494", "[(u)]"}, {"\U0001F319", "[(S)]"}, {"\U0001F31F", "[(*)]"}, {"\U0001F31E", "[(#)]"},
    {"\U0001F308", "[(R)]"}, {"\U0001F61A", "[(})]"}, {"\U0001F60D", "[({)]"}, {"\U0001F48B", "[(k)]"},
    {"\U0001F339", "[(F)]"}, {"\U0001F342", "[(W)]"}, {"\U0001F44D", "[(D)]"},
};

// The table's texts as keys, each paired with what it turns into.
struct Replacements {
    std::unordered_map<std::string_view, std::string_view> byEmoji, byCode;
    std::size_t longestCode = 0;

    Replacements() {
        for (const auto& pair : kTable) {
            byEmoji.emplace(pair.emoji, pair.code);
            byCode.emplace(pair.code, pair.emoji);
            longestCode = std::max(longestCode, pair.code.size());
        }
    }
};

const Replacements& replacements() {
    static const Replacements table;
    return table;
}

// One pass over `text`: at each byte that can begin a key (`lead`), the key `keyAt` finds
// there (if any) is replaced and skipped; everything else is copied in runs. No key holds the
// lead byte past its first byte, and no replacement holds a lead byte, so keys never overlap,
// a replacement never forms a new key, and the result is what replacing every pair in table
// order gives, in time linear in the text.
template <typename KeyAt>
std::string replaceKeys(std::string_view text, char lead, const std::unordered_map<std::string_view, std::string_view>& map,
                        KeyAt keyAt) {
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0, at = 0;
    while ((at = text.find(lead, at)) != std::string_view::npos) {
        const std::string_view key = keyAt(text, at);
        const auto found = key.empty() ? map.end() : map.find(key);
        if (found == map.end()) {
            ++at;
            continue;
        }
        out.append(text, copied, at - copied);
        out.append(found->second);
        at += key.size();
        copied = at;
    }
    out.append(text, copied);
    return out;
}

}  // namespace

std::span<const EmoticonCode> ConvertToCommonEmoticonsHelper::table() { return kTable; }

std::string ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(const std::string& text) {
    // Every emoji of the table is four bytes led by F0, which no other byte of one repeats.
    return replaceKeys(text, '\xF0', replacements().byEmoji, [](std::string_view in, std::size_t at) {
        return in.size() - at >= 4 ? in.substr(at, 4) : std::string_view();
    });
}

std::string ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const std::string& text) {
    if (text.empty()) return "";
    // A code runs from "[" to the first "]" after it, with no bracket inside.
    const std::size_t longest = replacements().longestCode;
    return replaceKeys(text, '[', replacements().byCode, [longest](std::string_view in, std::size_t at) {
        const std::size_t close = in.substr(at + 1, longest - 1).find(']');
        return close == std::string_view::npos ? std::string_view() : in.substr(at, close + 2);
    });
}

std::string ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const char* text) {
    return text ? convertToSystemEmoticons(std::string(text)) : std::string();
}

std::string ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const std::optional<std::string>& text) {
    return text ? convertToSystemEmoticons(*text) : std::string();
}

std::string ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const platform::Json& value) {
    return value.is_string() ? convertToSystemEmoticons(value.get<std::string>()) : std::string();
}

}  // namespace muyou
