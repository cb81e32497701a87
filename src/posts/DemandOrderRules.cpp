/*
 * Turns what a demand order form holds into display text and accept-or-refuse answers, without
 * touching a view or keeping state. isOrderedTimeSpan() uses firstCharacterBytes() to find where
 * the joiner ends, then reads the time on either side with clockMinutes(). demandOrderProblem()
 * returns at the first failing check, so the order of its lines decides which message comes back.
 */
#include "posts/DemandOrderRules.h"

#include "net/KeyValue.h"
#include "platform/views/text/TextPositions.h"

namespace muyou {

namespace {

// Minutes after midnight of an "HH:mm" text, or none.
std::optional<int> clockMinutes(std::string_view text) {
    if (text.size() != 5 || text[2] != ':') return std::nullopt;
    for (const std::size_t i : {0u, 1u, 3u, 4u}) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    const int hour = (text[0] - '0') * 10 + (text[1] - '0');
    const int minute = (text[3] - '0') * 10 + (text[4] - '0');
    if (hour > 23 || minute > 59) return std::nullopt;
    return hour * 60 + minute;
}

// The byte length of the one UTF-8 character at the start of `text`, or 0.
std::size_t firstCharacterBytes(std::string_view text) {
    if (text.empty()) return 0;
    const auto lead = static_cast<unsigned char>(text[0]);
    // The lead byte alone decides: "~" gives 1, a full-width "～" (lead 0xEF) gives 3, and a
    // continuation byte gives 0.
    const std::size_t bytes = lead < 0x80 ? 1 : lead >> 5 == 0x6 ? 2 : lead >> 4 == 0xE ? 3 : lead >> 3 == 0x1E ? 4 : 0;
    return bytes <= text.size() ? bytes : 0;
}

}  // namespace

std::string demandOrderSexText(const std::optional<std::string>& gender) {
    // A text that yields no integer falls back to 0, just as a missing one does.
    const auto value = gender ? kv::integerValue(platform::Json(*gender)).value_or(0) : 0;
    switch (value) {
        case 0: return "女";
        case 1: return "男";
        case -1: return "不限";
        default: return std::to_string(value);
    }
}

bool isOrderedTimeSpan(std::string_view span) {
    if (span.size() < 11) return false;
    const auto joiner = firstCharacterBytes(span.substr(5));
    // Two five-byte times and the joiner must fill the span exactly: "09:00~18:30" is 10 + 1
    // bytes.
    if (joiner == 0 || span.size() != 10 + joiner) return false;
    const auto start = clockMinutes(span.substr(0, 5));
    const auto end = clockMinutes(span.substr(5 + joiner));
    // Equal times pass, so "09:00~09:00" is accepted.
    return start && end && *end >= *start;
}

std::optional<std::string> demandOrderProblem(const DemandOrderEntry& entry) {
    if (!entry.dateChosen) return "请选择日期";
    if (!entry.addressChosen) return "请选择地址";
    if (entry.phone.empty()) return "请填入手机号";
    if (platform::utf16Length(entry.phone) != 11) return "手机号长度不符合规范";
    const auto wechat = platform::utf16Length(entry.wechat);
    if (!entry.wechat.empty() && (wechat < 5 || wechat > 16)) return "微信号长度不符合规范";
    if (entry.ask.empty()) return "请填入具体内容";
    return std::nullopt;
}

}  // namespace muyou
