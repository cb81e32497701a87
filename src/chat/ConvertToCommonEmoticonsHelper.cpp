#include "chat/ConvertToCommonEmoticonsHelper.h"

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

// Every occurrence of `from` replaced by `to`, searching from the start to the current end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string::size_type at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
}

}  // namespace

std::span<const EmoticonCode> ConvertToCommonEmoticonsHelper::table() { return kTable; }

std::string ConvertToCommonEmoticonsHelper::convertToCommonEmoticons(const std::string& text) {
    std::string out = text;
    for (const auto& pair : kTable) replaceAll(out, pair.emoji, pair.code);
    return out;
}

std::string ConvertToCommonEmoticonsHelper::convertToSystemEmoticons(const std::string& text) {
    if (text.empty()) return "";
    std::string out = text;
    for (const auto& pair : kTable) replaceAll(out, pair.code, pair.emoji);
    return out;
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
