#pragma once
// Numbers as texts: a value with as few decimals as show it whole, and seconds as "mm:ss".

#include <string>

namespace muyou {

class NumberUtil {
public:
    // The value with the most decimals below `decimals` at which its scaled value is whole, or
    // with `decimals` decimals when there is none: with 3, 2.5 gives "2.50" and 0.123 "0.123";
    // with 2, 3 gives "3.0"; with 0 the value is rounded to a whole number.
    static std::string stringFromFloat(float value, int decimals);
    // Whole seconds (the fraction cut off) as minutes and seconds, two digits at least each:
    // 75 gives "01:15", 3600 "60:00". Below zero (and not a number) gives "00:00".
    static std::string getTimeFormatFromFloat(float seconds);
};

}  // namespace muyou
