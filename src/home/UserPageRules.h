#pragma once
// The rules of the user page that need no window: the texts of its information rows, the names
// of the offer's skill tags, the friendship check, the choice of bottom buttons, the price the
// booking form gets, and the layout of a tag cloud. The page and its tests call them alike.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "home/HomeUserInfoModel.h"
#include "platform/core/Geometry.h"
#include "platform/core/Json.h"

namespace muyou {

// The text shown for a missing value.
inline constexpr const char* kNotFilled = "未填";

// True for none, a null value, or a blank text (isBlankText: white space of any kind and line
// breaks only), the same rule as the rent-out form.
bool isBlankString(const std::optional<std::string>& text);
bool isBlankString(const RecordNumber& value);

// "订价": fen / 100 (cut toward zero) through "%d元/小时"; "未填" without a price.
std::string priceRowText(const RecordNumber& priceInFen);
// "档期": "HH:mm-HH:mm" when both times are there, else "未填".
std::string windowRowText(const RecordNumber& start, const RecordNumber& end);
// "身高": "%@cm", or "未填".
std::string heightRowText(const RecordNumber& height);
// "职业" and "星座": "未填" without a value; else the name the list file holds under the value's
// decimal text, an empty text when it holds none or the file is missing (`list` none).
std::string referenceRowText(const RecordNumber& value, const std::optional<platform::Json>& list);
// "预约说明": the note unless blank, else an empty text.
std::string askRowText(const RecordText& ask);

// The contents of a reference-list file in Documents ("vocation.plist", ...), none when the file
// is missing or unreadable.
std::optional<platform::Json> readReferenceList(const char* file);

// The tag names of the "可以租" row: none without the "rentalrange.plist" list (`names` none);
// with it, the names of the standard ids of `rentalrange` in their order (ids the list does not
// hold skipped), then the custom tags of `skill`; empty pieces are skipped; a blank field gives
// nothing.
std::vector<std::string> offerTagNames(const RecordText& rentalrange, const RecordText& skill,
                                       const std::optional<platform::Json>& names);

// Whether the friend records (a list, as "friendlist/friendList" answers) hold `personId`; none
// when the list is absent or empty (the caller keeps what it knew).
std::optional<bool> friendshipOf(const std::optional<platform::Json>& friends, std::optional<std::int64_t> personId);

// The price the booking form gets: fen / 100 through "%d", "0" without a price.
std::string bookingPriceText(const RecordNumber& priceInFen);

// The bottom buttons of the normal page.
struct BottomButton {
    std::string title;  // "加租友", "我要预约", "发送消息"
    platform::Rect frame;
};
// None on one's own page; else by the friendship and the button status, at y H − 104.
std::vector<BottomButton> bottomButtons(bool ownPage, bool isFriend, bool isBtnStatus, platform::Size screen);

// A tag cloud laid out: one frame per tag and the height it needs.
struct TagCloudLayout {
    std::vector<platform::Rect> frames;
    double height = 20;
};
// Lays the tags out as the cloud does, each measured on one line in the system font of
// `measureSize` points and at most `width` − 20 wide, within a line `width` wide.
TagCloudLayout layoutTagCloud(const std::vector<std::string>& tags, double measureSize, double width);

}  // namespace muyou
