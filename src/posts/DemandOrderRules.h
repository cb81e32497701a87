#pragma once
// The rules of the demand order form (publicDemandOrderViewController), apart from its views:
// the sex text of the post answered, the time span's order, and the checks before sending.

#include <optional>
#include <string>
#include <string_view>

namespace muyou {

// The post's sex as the form shows it: "女" for 0 (and for none), "男" for 1, "不限" for -1,
// any other value as its decimal text. A text is read by its leading decimal number.
std::string demandOrderSexText(const std::optional<std::string>& gender);

// Whether `span` is a time span the order can carry: exactly two "HH:mm" times (hours 00 to 23,
// minutes 00 to 59) joined by one character, the end not before the start. Any other text is
// refused as a span that ends before it starts would be.
bool isOrderedTimeSpan(std::string_view span);

// What the form holds when "发布" is pressed.
struct DemandOrderEntry {
    bool dateChosen = false;
    bool addressChosen = false;
    std::string phone, wechat, ask;
};

// The first check that fails, as its message, in the order of the rows: the date, the address,
// the phone (present, then 11 characters), the WeChat account (empty, or 5 to 16 characters),
// the text. None when all pass. Characters are counted in UTF-16 units.
std::optional<std::string> demandOrderProblem(const DemandOrderEntry& entry);

}  // namespace muyou
