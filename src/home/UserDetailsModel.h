#pragma once
// A person record on a plain object: the same 22 keys with the same kinds as `HomeUserInfoModel`,
// filled by key from a reply record. Keys it does not declare are ignored; a key the record
// lacks leaves its field empty.

#include <memory>

#include "home/HomeUserInfoModel.h"

namespace muyou {

class UserDetailsModel {
public:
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
    RecordNumber birthday, lastLogin, logintype, personLastUpdate, registerDate;

    // Sets the declared fields that `dictionary` carries; anything but an object changes nothing.
    void setValuesForKeysWithDictionary(const platform::Json& dictionary);
};

}  // namespace muyou
