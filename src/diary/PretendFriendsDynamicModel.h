#pragma once
// A moments post as a future list of posts would hold it: the keys and meanings of the moments
// feed's record (diary/ChatFriendActionUserModel.h) with the poster's public number ("number"),
// and "isPraise" kept as the number it came as. No list fills it yet.

#include <optional>
#include <string>

#include "ui/base/BaseModel.h"

namespace muyou {

class PretendFriendsDynamicModel : public BaseModel {
public:
    std::optional<std::string> _id;
    std::optional<std::string> number;
    std::optional<double> createTime;  // Unix milliseconds
    std::optional<double> gender;      // 1 female, 2 male
    std::optional<double> isPraise;
    std::optional<std::string> photoid;
    std::optional<double> praiseCount;  // views
    std::optional<double> readCount;    // likes
    std::string dyname;
    std::string headPhotoUrl;
    std::string images;  // URLs joined by ","; may end with ","
    std::string personChatId;

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
