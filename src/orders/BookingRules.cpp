/*
 * Holds the plain rules of the booking form, free of views: it reads typed text, checks phone and
 * fee, and makes the texts that are sent. Both bookingCheck() and willingOfFee() read the fee
 * through wholeYuan(), so the limit is tested on the same number that is later converted.
 */
#include "orders/BookingRules.h"

#include <limits>

namespace muyou {

namespace {

bool isBookingSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string trimmedText(const std::string& text) {
    std::size_t first = 0, last = text.size();
    while (first < last && isBookingSpace(text[first])) ++first;
    while (last > first && isBookingSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

}  // namespace

std::int64_t wholeYuan(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && isBookingSpace(text[i])) ++i;
    bool negative = false;
    // A sign is taken once: "-12" reads -12, while "--12" stops at the second sign and reads 0.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    std::int64_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int digit = text[i] - '0';
        // Tests before multiplying, so the product cannot overflow: at 922337203685477580 a next
        // digit 7 still fits, an 8 saturates.
        if (value > (kMax - digit) / 10) {
            value = kMax;  // saturate; the rest of the digits cannot bring it down
            continue;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

std::string bookingSkill(const std::vector<std::string>& chosen) {
    std::string joined;
    for (const auto& name : chosen) joined += "," + name;
    // Each name was added with a comma before it, so the first character is dropped: ",A,B"
    // becomes "A,B".
    return joined.empty() ? std::string(kDefaultBookingSkill) : joined.substr(1);
}

bool isBookingPhone(const std::string& phone) {
    if (phone.size() != 11 || phone[0] != '1') return false;
    if (phone[1] != '3' && phone[1] != '5' && phone[1] != '8') return false;
    for (const char c : phone) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::optional<std::string> bookingCheck(const BookingValues& values) {
    if (!values.phone || trimmedText(*values.phone).empty()) return "请填写联系手机";
    // The phone is matched untrimmed, so a number with a space before it is refused here.
    if (!isBookingPhone(*values.phone)) return "手机填写不正确";
    if (!values.fee || trimmedText(*values.fee).empty()) return "请填写愿付费用";
    if (wholeYuan(*values.fee) > kMaxBookingFeeYuan) return "费用不能超过4999元";
    return std::nullopt;
}

std::string willingOfFee(const std::string& fee) {
    const auto yuan = wholeYuan(fee);
    // Only a checked fee is converted; anything out of range would have been refused.
    if (yuan > kMaxBookingFeeYuan || yuan < -kMaxBookingFeeYuan) return "0";
    // Yuan to fen: "4999" gives "499900".
    return std::to_string(yuan * 100);
}

std::vector<std::pair<std::string, std::string>> insertOrderFields(const BookingFields& fields) {
    std::vector<std::pair<std::string, std::string>> out{
        {"token", fields.token}, {"lenId", fields.lenId}, {"jid", fields.jid}, {"skill", fields.skill},
        {"reservationdate", fields.reservationdate}, {"reservationtime", fields.reservationtime}};
    // The six fields above go out even when empty; these four are left out when none.
    if (fields.reservation) out.emplace_back("reservation", *fields.reservation);
    if (fields.phone) out.emplace_back("phone", *fields.phone);
    if (fields.willing) out.emplace_back("willing", *fields.willing);
    if (fields.ask) out.emplace_back("ask", *fields.ask);
    return out;
}

// (width - 60) / 9 is the height of a tag button: at width 320 and a 17-point line, 96 + 28.9 - 17
// gives about 107.9.
double tagRowHeight(double width, double line14) { return 96 + (width - 60) / 9 - line14; }

}  // namespace muyou
