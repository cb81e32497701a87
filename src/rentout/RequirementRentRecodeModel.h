#pragma once
// One published rent-out offer as "letoneself/findletlist" lists it, filled by key from one entry
// of the reply (unknown keys ignored). Numbers are read by their integer value (texts by their
// leading decimal number), the creation time by its floating value; the detail shows the phone
// as its decimal text.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/base/BaseModel.h"

namespace muyou {

class RequirementRentRecodeModel : public BaseModel {
public:
    std::optional<std::string> ask;             // the description
    std::optional<std::string> rentalrange;     // standard tag ids joined by ","
    std::optional<std::string> skill;           // custom tag texts joined by ",", or "可以租"
    std::optional<std::string> personalimages;  // URL of the offer's personal image
    std::int64_t _id = 0;
    double createTime = 0;  // Unix milliseconds
    std::int64_t delTime = 0;
    std::int64_t endtime = 0;  // minutes after midnight
    std::int64_t obtype = 0;
    std::optional<std::string> phone;
    std::int64_t price = 0;      // fen per hour
    std::int64_t starttime = 0;  // minutes after midnight
    std::int64_t type = 0;
    std::int64_t updatetime = 0;
    std::int64_t userId = 0;
    std::optional<std::string> wechat;

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
