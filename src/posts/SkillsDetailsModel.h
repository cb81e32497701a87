#pragma once
// One skill or demand post as the post detail's replies carry it ("data"."spell" elements, or
// "data"."demand"), filled by key from one reply object; keys it does not name are ignored.
// Every value is kept as the text the reply gave (numbers as their decimal text), none when the
// reply lacks the key or sends null, so the detail can show each value as it arrived.

#include <optional>
#include <string>
#include <vector>

#include "ui/base/BaseModel.h"

namespace muyou {

class SkillsDetailsModel : public BaseModel {
public:
    std::optional<std::string> _id;          // the post's id
    std::optional<std::string> rentalrange;  // the skill or demand content
    std::optional<std::string> price;        // average price in yuan, as typed
    std::optional<std::string> gender;       // 1 male, 0 female; other values shown as they are
    std::optional<std::string> age;
    std::optional<std::string> datetime;     // the schedule's weekdays or date
    std::optional<std::string> timequantum;  // the time span
    std::optional<std::string> phone;
    std::optional<std::string> wechat;
    std::optional<std::string> ask;          // the free text
    std::optional<std::string> type;         // read by its integer value: 0 closed, else open
    std::optional<std::string> validity, struts, userId, updatetime, address, imgurl, obtype;

    // A post whose `type` reads as 0 (a missing one included) is closed.
    bool isClosed() const;

    // The detail's nine row titles, the same for both kinds of post.
    static const std::vector<std::string>& rowTitles();
    // The nine values shown beside them: the content, "%@元", the sex ("1" 男, "0" 女, any other
    // value as its text), "%@岁", the date, the time span, the phone, WeChat and the free text. A
    // value the record lacks shows "" (without its unit).
    std::vector<std::string> rowValues() const;

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
