#pragma once
// Chinese text in Latin letters: the city selection takes its section letters from it.

#include <string>
#include <string_view>

namespace muyou {

class StringUtil {
public:
    // The text with each Chinese character turned into its pinyin syllable without tone marks
    // ("北京" gives "bei jing"); other characters pass through, and accents of Latin letters go.
    static std::string pinyinWithChineseString(std::string_view text);
};

}  // namespace muyou
