#pragma once
// One of the user's skill posts as a skill management row summarises it, filled by key from one
// record (unknown keys ignored).

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "ui/base/BaseModel.h"

namespace muyou {

class SkillManagementModel : public BaseModel {
public:
    std::optional<std::string> rentalrange;  // the skill content
    std::optional<std::string> datetime;     // the schedule date
    std::optional<std::string> count;        // the number of orders, as its decimal text
    std::optional<platform::Json> type;      // the post's state: 0 closed, 1 ordered
    std::int64_t _id = 0;
    std::optional<std::string> endtime;

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
