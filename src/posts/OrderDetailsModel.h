#pragma once
// One order placed on a post, an element of the "users" list of the post detail's replies,
// filled by key from one reply object; keys it does not name are ignored. `status` and
// `needAccept` are read by their integer value (0 when missing, like any absent number); the
// shown values are kept as the reply's text, none when missing.

#include <cstdint>
#include <optional>
#include <string>

#include "ui/base/BaseModel.h"

namespace muyou {

class OrderDetailsModel : public BaseModel {
public:
    std::optional<std::string> _id;          // the user id of the person who placed the order
    std::optional<std::string> orderId;      // the order's id
    std::int64_t status = 0;                 // 0 to 5: pending, done, cancelled, to pay, to confirm, under way
    std::int64_t needAccept = 0;             // 1: a pending order not yet handled
    std::optional<std::string> nickname;
    std::optional<std::string> headPhotoUrl;
    std::optional<std::string> gender;       // "0" female, anything else (or none) male
    std::optional<std::string> age;
    std::optional<std::string> friendCount;
    std::optional<std::string> phone, personChatId, type;

    // The tab of the post detail that lists the order: 0, 3 and 4 "待确认", 5 "进行中", 1 and 2
    // "已完成"; none for any other status.
    enum class Tab { WaitForConfirm, UnderWay, Completed };
    std::optional<Tab> tab() const;
    // The title of the order row's state badge; none for a status outside 0 to 5. Status 3 reads
    // "待付款" in a skill post's detail (`isSkill`) and "请付款" in a demand post's.
    std::optional<std::string> badgeTitle(bool isSkill) const;

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
