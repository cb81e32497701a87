/*
 * Fills a person record from a reply through one table that pairs each key with the member that
 * receives its value.
 */
#include "home/UserDetailsModel.h"

#include "net/KeyValue.h"

namespace muyou {

namespace {

using M = UserDetailsModel;

// The strings are the keys looked up in the reply, so they must match its spelling exactly,
// "wechartAccount" included; renaming a member must leave its string alone.
const kv::Field<M> kUserDetailsFields[] = {
    {"_id", &M::_id},
    {"age", &M::age},
    {"area", &M::area},
    {"friendCount", &M::friendCount},
    {"gender", &M::gender},
    {"headPhotoUrl", &M::headPhotoUrl},
    {"height", &M::height},
    {"horoscope", &M::horoscope},
    {"introduction", &M::introduction},
    {"nickname", &M::nickname},
    {"personChatId", &M::personChatId},
    {"personalimages", &M::personalimages},
    {"phone", &M::phone},
    {"type", &M::type},
    {"vocation", &M::vocation},
    {"mivuid", &M::mivuid},
    {"wechartAccount", &M::wechartAccount},
    {"birthday", &M::birthday},
    {"lastLogin", &M::lastLogin},
    {"logintype", &M::logintype},
    {"personLastUpdate", &M::personLastUpdate},
    {"registerDate", &M::registerDate},
};

}  // namespace

void UserDetailsModel::setValuesForKeysWithDictionary(const platform::Json& dictionary) {
    kv::fill(*this, dictionary, kUserDetailsFields);
}

}  // namespace muyou
