#pragma once
// A post of a friend's moments with its likers ("praiseUser"), as a reply element may carry it.
// No list reads it yet; it fills like every record (ui/base/BaseModel.h). As everywhere in the
// diaries, "readCount" is the number of likes and "praiseCount" the number of views.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "ui/base/BaseModel.h"

namespace muyou {

class ChatFriendActionPhotoModel : public BaseModel {
public:
    std::optional<std::string> _id;
    std::string date;
    std::string dyname;
    platform::Json images = platform::Json::array();
    std::optional<std::string> personalid;
    bool ispraise = false;
    std::int64_t readCount = 0;    // likes
    platform::Json praiseUser = platform::Json::array();
    std::int64_t praiseCount = 0;  // views

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
