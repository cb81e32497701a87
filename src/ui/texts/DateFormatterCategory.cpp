/*
 * Builds a formatter on each call and returns it by value, unlike the per-pattern
 * DateFormatter::shared used elsewhere.
 */
#include "ui/texts/DateFormatterCategory.h"

namespace muyou {

platform::DateFormatter dateFormatter() {
    return platform::DateFormatter();
}

platform::DateFormatter dateFormatterWithFormat(std::string format) {
    return platform::DateFormatter(std::move(format));
}

platform::DateFormatter defaultDateFormatter() {
    return dateFormatterWithFormat("yyyy-MM-dd HH:mm:ss");
}

}  // namespace muyou
