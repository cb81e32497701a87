/*
 * Turns raw record fields into what the user page shows and decides: row texts, tag names,
 * friendship, bottom buttons and tag frames. The functions share no state, and apart from the one
 * that reads a list file they work from their arguments. A missing value becomes a fixed text, an
 * empty string or an empty optional, so the page can fill its rows without testing each field
 * first.
 */
#include "home/UserPageRules.h"

#include <fmt/format.h>

#include "net/KeyValue.h"
#include "net/ReferenceLists.h"
#include "platform/core/PlistFile.h"
#include "platform/views/text/TextLayout.h"
#include "rentout/RentoutRules.h"
#include "ui/texts/StringUtilities.h"

namespace muyou {

using platform::Json;
using platform::Rect;

namespace {

// Splits at commas and drops empty pieces: "3,,7," gives "3" and "7". After a trailing comma start
// equals the size, find reports no comma and the loop ends.
std::vector<std::string> pieces(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        const auto comma = text.find(',', start);
        const auto end = comma == std::string::npos ? text.size() : comma;
        if (end > start) out.push_back(text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

}  // namespace

bool isBlankString(const std::optional<std::string>& text) { return !text || isBlankText(*text); }

bool isBlankString(const RecordNumber& value) {
    if (!value || value->is_null()) return true;
    if (value->is_string()) return isBlankString(std::optional<std::string>(value->get<std::string>()));
    // Numbers count as filled, 0 included.
    return false;
}

std::string priceRowText(const RecordNumber& priceInFen) {
    const auto fen = recordInteger(priceInFen);
    if (!fen) return kNotFilled;
    // Integer division drops the remainder: 2550 fen shows as 25.
    return fmt::format("{}元/小时", static_cast<int>(*fen / 100));
}

std::string windowRowText(const RecordNumber& start, const RecordNumber& end) {
    const auto from = recordInteger(start), to = recordInteger(end);
    // Tests presence, not value, so a time of 0 still counts as given.
    if (!from || !to) return kNotFilled;
    return rentout::minutesText(*from) + "-" + rentout::minutesText(*to);
}

std::string heightRowText(const RecordNumber& height) {
    if (!height) return kNotFilled;
    return recordText(height) + "cm";
}

std::string referenceRowText(const RecordNumber& value, const std::optional<Json>& list) {
    if (!value) return kNotFilled;
    if (!list || !list->is_object()) return {};
    const auto it = list->find(recordText(value));
    if (it == list->end()) return {};
    return kv::scalarText(*it).value_or(std::string());
}

std::string askRowText(const RecordText& ask) { return isBlankString(ask) ? std::string() : *ask; }

std::optional<Json> readReferenceList(const char* file) {
    const auto value = platform::readPlistFile(ReferenceLists::path(file));
    if (!value) return std::nullopt;
    return platform::jsonFromPlist(*value);
}

std::vector<std::string> offerTagNames(const RecordText& rentalrange, const RecordText& skill,
                                       const std::optional<Json>& names) {
    std::vector<std::string> tags;
    if (!names) return tags;
    // A list that is not an object costs only the standard tags; the custom ones below are still
    // added.
    if (!isBlankString(rentalrange) && names->is_object()) {
        for (const auto& id : pieces(*rentalrange)) {
            const auto it = names->find(id);
            if (it == names->end()) continue;
            if (const auto name = kv::scalarText(*it)) tags.push_back(*name);
        }
    }
    if (!isBlankString(skill)) {
        for (auto& piece : pieces(*skill)) tags.push_back(std::move(piece));
    }
    return tags;
}

std::optional<bool> friendshipOf(const std::optional<Json>& friends, std::optional<std::int64_t> personId) {
    if (!friends || !friends->is_array() || friends->empty()) return std::nullopt;
    for (const auto& record : *friends) {
        const auto id = kv::integerAt(record, "_id");
        // Both ids must be present, so a record without an id cannot match a person without one.
        if (id && personId && *id == *personId) return true;
    }
    return false;
}

std::string bookingPriceText(const RecordNumber& priceInFen) {
    return std::to_string(static_cast<int>(recordInteger(priceInFen).value_or(0) / 100));
}

std::vector<BottomButton> bottomButtons(bool ownPage, bool isFriend, bool isBtnStatus, platform::Size screen) {
    if (ownPage) return {};
    const double W = screen.width, y = screen.height - 104;
    // The halves leave a gap of 2 points: at W 375 the left one ends at 186.5 and the right one
    // starts at 188.5.
    const Rect full(0, y, W, 40), left(0, y, W / 2 - 1, 40), right(W / 2 + 1, y, W / 2 - 1, 40);
    if (isFriend) return {{isBtnStatus ? "发送消息" : "我要预约", full}};
    if (isBtnStatus) return {{"加租友", full}};
    return {{"加租友", left}, {"我要预约", right}};
}

TagCloudLayout layoutTagCloud(const std::vector<std::string>& tags, double measureSize, double width) {
    TagCloudLayout layout;
    const auto font = platform::Font::system(measureSize);
    double x = 0, y = 0, h = 0;
    for (const auto& tag : tags) {
        const auto size = platform::textSize(tag, font);
        double w = size.width;
        h = size.height;
        // Capping comes before the wrap test, so the widest tag still fits a line of its own
        // exactly.
        if (w > width - 20) w = width - 20;
        // With width 300 and tags 120, 120 and 60 wide, x goes 0, 130, 260; the third needs 60 +
        // 260 + 20 = 340 and wraps.
        if (w + x + 20 > width) {
            x = 0;
            y += h + 10;
        }
        const Rect frame(x + 10, y + 10, w, h);
        layout.frames.push_back(frame);
        x = frame.maxX();
    }
    layout.height = tags.empty() ? 20 : h + y + 20;
    return layout;
}

}  // namespace muyou
