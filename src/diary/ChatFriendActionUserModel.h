#pragma once
// One post of a friend's mood diary as "friendlist/findfriendList" sends it, with the poster's
// public fields. As everywhere in the diaries, "readCount" is the number of likes and
// "praiseCount" the number of views. "photoid" is the post's id (sent by like and unlike); "_id"
// is the record's own (handed to the photo browser). A record without "isPraise" counts as not
// liked (0).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "ui/base/BaseModel.h"

namespace muyou {

class ChatFriendActionUserModel : public BaseModel {
public:
    std::optional<std::string> _id;
    std::optional<std::string> age;         // years, as text
    std::optional<std::string> area;        // a key of "city.plist"
    std::optional<double> createTime;       // Unix milliseconds
    int gender = 0;                         // 1 female, 2 male
    int isPraise = 0;
    std::optional<std::string> photoid;
    std::int64_t praiseCount = 0;           // views
    std::int64_t readCount = 0;             // likes
    std::string dyname;
    std::string headPhotoUrl;
    std::string images;                     // URLs joined by ","; may end with ","
    std::optional<std::string> nickname;
    std::string personChatId;

    // A record filled from one element of the reply's "data"; none when it is not an object.
    static std::shared_ptr<ChatFriendActionUserModel> fromReply(const platform::Json& element);

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
