#pragma once
// A person record on a plain object: the same 22 keys with the same kinds as `HomeUserInfoModel`
// (UserInfoFields, filled by the same table), filled by key from a reply record. Keys it does not
// declare are ignored; a key the record lacks leaves its field empty.

#include "home/HomeUserInfoModel.h"

namespace muyou {

class UserDetailsModel : public UserInfoFields {
public:
    // Sets the declared fields that `dictionary` carries; anything but an object changes nothing.
    void setValuesForKeysWithDictionary(const platform::Json& dictionary) { fillFields(dictionary); }
};

}  // namespace muyou
