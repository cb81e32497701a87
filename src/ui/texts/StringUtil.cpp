#include "ui/texts/StringUtil.h"

#include <fmt/format.h>

#include "platform/core/Transliteration.h"

namespace muyou {

std::string StringUtil::pinyinWithChineseString(std::string_view text) {
    // Mandarin to Latin, then the tone marks stripped: one transform, built once.
    static const platform::Transliteration toPinyin(
        fmt::format("{}; {}", platform::Transliteration::mandarinToLatin, platform::Transliteration::stripDiacritics));
    return toPinyin.apply(text);
}

}  // namespace muyou
