#pragma once
// The signed-in user as the rest of the system knows it: one shared object, filled from the user
// record of a sign-in reply, dropped at sign-out. In memory only. No token means signed out.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"

namespace muyou {

class UserPersonalInfo {
public:
    // The shared object; creates an empty one when there is none.
    static std::shared_ptr<UserPersonalInfo> instance();
    // Drops the shared object, whichever object this is; changes no field of this one.
    void clearData();
    // Sets every field named by a key of `record`, in the record's order; other keys are ignored
    // and absent fields keep their values (see net/KeyValue.h for the conversions).
    void setValuesForKeysWithDictionary(const platform::Json& record);

    // Fields, named by the keys of the sign-in reply's user record.
    std::int64_t _id = 0;
    std::int64_t age = 0;
    std::optional<double> area;  // city id
    std::int64_t balance = 0;
    std::optional<std::string> chatpwd;  // IM password
    std::int64_t containspaypwd = 0;     // non-zero when a pay password is set
    std::optional<std::string> endtime;
    std::int32_t gender = 0;  // 2 male, 1 female, 0 not yet chosen
    std::optional<std::string> headPhotoUrl;
    std::optional<double> height;
    std::optional<std::string> horoscope;  // "1" to "12"
    std::optional<std::string> introduction;
    std::optional<std::string> lastLogin;
    std::optional<std::string> nickname;
    std::optional<std::string> personChatId;  // IM account name
    std::optional<std::string> personalimages;
    std::int64_t popularCount = 0;
    std::int64_t price = 0;
    std::optional<std::string> rentalrange;
    std::optional<std::string> customRange;
    std::optional<std::string> scheduleTime;
    std::optional<std::string> starttime;
    std::optional<std::string> token;  // the session token
    std::optional<double> phone;
    std::optional<double> vocation;  // industry id
    std::optional<std::string> wechartAccount;
    std::optional<std::string> qqOpenid;
    std::optional<std::string> wechatOpenid;
    std::optional<std::string> xinLangUid;
    std::optional<std::string> xinLangToken;
    std::optional<double> type;  // real-name state: 0 none, 1 in review, 2 accepted, else refused
    std::optional<std::string> weiboAccount;
    std::optional<std::string> birthday;
    std::optional<double> friendCount;
    std::optional<std::string> latitude;
    std::optional<std::string> longitude;
    std::optional<std::string> personLastUpdate;
    std::optional<double> pwd;
    std::optional<double> registerDate;
    std::optional<double> status;
    std::optional<std::string> unionid;
    std::optional<std::string> wechatToken;
    std::optional<std::string> mivuid;  // the user's public number
};

}  // namespace muyou
