#pragma once
// The booking form's rules, apart from its views: what it checks before "order/insertOrder" goes
// out, how the fee is read and converted, how "skill" is made, the fields in the order they are
// sent, and the height of the tag row.
//
// The fee is typed in whole yuan. It is read as an integer from its leading digits (text
// without digits reads 0), saturating instead of wrapping, and refused above 4999 yuan before it
// is multiplied into fen, so no digit string can wrap below the limit and be sent.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace muyou {

inline constexpr std::int64_t kMaxBookingFeeYuan = 4999;
inline constexpr const char* kDefaultBookingSkill = "可以租";

// The whole yuan of a typed fee: optional white space and sign, then the leading digits;
// saturates at the 64-bit limits; 0 when there are no digits.
std::int64_t wholeYuan(const std::string& text);

// "skill" of a booking: the chosen tag names joined by "," in the order they were chosen, or
// "可以租" when none is chosen.
std::string bookingSkill(const std::vector<std::string>& chosen);

// Eleven digits, the first 1 and the second 3, 5 or 8.
bool isBookingPhone(const std::string& phone);

// What the form holds when "确认预约" is pressed; none for a value it has not got.
struct BookingValues {
    std::optional<std::string> phone;
    std::optional<std::string> fee;  // the fee as typed, in whole yuan
};

// The first failed check's text, in order: "请填写联系手机", "手机填写不正确", "请填写愿付费用",
// "费用不能超过4999元"; none when the booking may go out.
std::optional<std::string> bookingCheck(const BookingValues& values);

// "willing": the fee in fen as decimal text, for a fee that passed the checks.
std::string willingOfFee(const std::string& fee);

// The fields of "order/insertOrder" in the order they go out: "token", "lenId", "jid", then
// each of "skill", "reservationdate", "reservationtime", "reservation", "phone", "willing", "ask"
// that is given.
struct BookingFields {
    std::string token, lenId, jid, skill, reservationdate, reservationtime;
    std::optional<std::string> reservation, phone, willing, ask;
};
std::vector<std::pair<std::string, std::string>> insertOrderFields(const BookingFields& fields);

// The tag row's height on a screen `width` wide: 96 + (width - 60) / 9, less one line of the
// 14-point system font (`line14`).
double tagRowHeight(double width, double line14);

}  // namespace muyou
