#pragma once
// The two reply records of a page that shows one person: `HomeUserInfoModel`, the person
// ("userinfo" of "letoneself/getRentoutUserInfo", "user" of "user/queryUserInfoByUser"), and
// `HomeUserRentInfoModel`, the person's rent-out offer ("rentinfo").
//
// Numbers keep the JSON value as it arrived (a number, or a text some replies send instead);
// texts are texts. A key the reply lacks, or holds null, leaves its field empty: the screens show
// their own "未填" or nothing for it. Keys neither record declares are ignored.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Json.h"
#include "ui/base/BaseModel.h"

namespace muyou {

// A number field of a record: the value as it arrived, none when absent.
using RecordNumber = std::optional<platform::Json>;
// A text field of a record.
using RecordText = std::optional<std::string>;

// A field as "%@" shows it: texts as they are, numbers in decimal; empty for none.
std::string recordText(const RecordNumber& field);
std::string recordText(const RecordText& field);
// A field read as an integer ("12", 12, 12.7 -> 12); none when absent or not a scalar.
std::optional<std::int64_t> recordInteger(const RecordNumber& field);
std::optional<std::int64_t> recordInteger(const RecordText& field);

// The 22 keys of a person record with their kinds, the fields of both `HomeUserInfoModel` and
// `UserDetailsModel`, and the one table that fills them from a reply record.
struct UserInfoFields {
    RecordNumber _id;         // the person's user id
    RecordNumber age;
    RecordNumber area;        // city id ("city.plist")
    RecordNumber friendCount;
    RecordNumber gender;      // 1 female, 2 male
    RecordText headPhotoUrl;
    RecordNumber height;      // centimetres
    RecordNumber horoscope;   // "horoscope.plist"
    RecordText introduction;  // the signature
    RecordText nickname;
    RecordText personChatId;  // the person's IM id
    RecordText personalimages;
    RecordNumber phone;
    RecordNumber type;        // 2: identity verified
    RecordNumber vocation;    // "vocation.plist"
    RecordNumber mivuid;      // the public number
    RecordText wechartAccount;
    // Kept as received; no screen of the home pages reads them.
    RecordNumber birthday, lastLogin, logintype, personLastUpdate, registerDate;

    // Sets the field named `key` from `value`; false when no field has that name.
    bool setField(std::string_view key, const platform::Json& value);
    // Sets the fields whose keys `record` carries, in its order; anything but an object changes
    // nothing.
    void fillFields(const platform::Json& record);
};

class HomeUserInfoModel : public BaseModel, public UserInfoFields {
public:
    // A record filled from a reply dictionary; none when `record` is not an object.
    static std::shared_ptr<HomeUserInfoModel> fromReply(const platform::Json& record);

    // A person's key fills its field; any other key is the base's (ignored).
    void setValue(const platform::Json& value, std::string_view key) override;
};

class HomeUserRentInfoModel : public BaseModel {
public:
    RecordNumber _id;       // the offer's id
    RecordNumber userId;    // the offer's owner
    RecordNumber price;     // per hour, in fen
    RecordNumber starttime, endtime;  // minutes after midnight
    RecordText ask;         // the booking note
    RecordText rentalrange; // standard tag ids joined by ","
    RecordText skill;       // custom tag texts joined by ","
    RecordNumber phone;
    RecordText wechat;
    // Kept as received; no screen of the home pages reads them.
    RecordNumber type, createTime, updateTime, delTime;

    static std::shared_ptr<HomeUserRentInfoModel> fromReply(const platform::Json& record);

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
