/*
 * Fills the in-memory user object from a reply's user record and keeps the process's one shared
 * instance of it. The table kFields pairs each JSON key with a member, and
 * setValuesForKeysWithDictionary() hands it to kv::fill(). instance() makes the object on demand
 * and clearData() lets it go, so both work on the file-level pointer sharedInfo.
 */
#include "net/UserPersonalInfo.h"

#include "net/KeyValue.h"

namespace muyou {

namespace {

using U = UserPersonalInfo;

// A member without a row here is not filled from a record. The key must be spelled as in the
// reply, since the member's name plays no part in the match.
const kv::Field<U> kFields[] = {
    {"_id", &U::_id},
    {"age", &U::age},
    {"area", &U::area},
    {"balance", &U::balance},
    {"chatpwd", &U::chatpwd},
    {"containspaypwd", &U::containspaypwd},
    {"endtime", &U::endtime},
    {"gender", &U::gender},
    {"headPhotoUrl", &U::headPhotoUrl},
    {"height", &U::height},
    {"horoscope", &U::horoscope},
    {"introduction", &U::introduction},
    {"lastLogin", &U::lastLogin},
    {"nickname", &U::nickname},
    {"personChatId", &U::personChatId},
    {"personalimages", &U::personalimages},
    {"popularCount", &U::popularCount},
    {"price", &U::price},
    {"rentalrange", &U::rentalrange},
    {"customRange", &U::customRange},
    {"scheduleTime", &U::scheduleTime},
    {"starttime", &U::starttime},
    {"token", &U::token},
    {"phone", &U::phone},
    {"vocation", &U::vocation},
    {"wechartAccount", &U::wechartAccount},
    {"qqOpenid", &U::qqOpenid},
    {"wechatOpenid", &U::wechatOpenid},
    {"xinLangUid", &U::xinLangUid},
    {"xinLangToken", &U::xinLangToken},
    {"type", &U::type},
    {"weiboAccount", &U::weiboAccount},
    {"birthday", &U::birthday},
    {"friendCount", &U::friendCount},
    {"latitude", &U::latitude},
    {"longitude", &U::longitude},
    {"personLastUpdate", &U::personLastUpdate},
    {"pwd", &U::pwd},
    {"registerDate", &U::registerDate},
    {"status", &U::status},
    {"unionid", &U::unionid},
    {"wechatToken", &U::wechatToken},
    {"mivuid", &U::mivuid},
};

// The process-wide reference; main thread only.
std::shared_ptr<UserPersonalInfo> sharedInfo;

}  // namespace

// Callers share ownership, so one that keeps the pointer across clearData() still holds the old
// values while the next call here returns a new, empty object.
std::shared_ptr<UserPersonalInfo> UserPersonalInfo::instance() {
    if (!sharedInfo) sharedInfo = std::make_shared<UserPersonalInfo>();
    return sharedInfo;
}

// If sharedInfo was the last owner, this object is destroyed here, so nothing after the reset may
// touch a member.
void UserPersonalInfo::clearData() {
    sharedInfo.reset();
}

// Fills the object it is called on, which need not be the shared one.
void UserPersonalInfo::setValuesForKeysWithDictionary(const platform::Json& record) {
    kv::fill(*this, record, kFields);
}

}  // namespace muyou
