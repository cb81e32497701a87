/*
 * Turns reply objects into records with typed fields and reads those fields back as text or
 * integers. Each record type has one table that pairs a JSON key with a member. The person record
 * looks a key up in its own table first and passes the rest to BaseModel, while the rent record
 * only supplies its table through keyTable().
 */
#include "home/HomeUserInfoModel.h"

#include "net/KeyValue.h"

namespace muyou {

using platform::Json;

std::string recordText(const RecordNumber& field) {
    if (!field) return {};
    // A value without a text form gives the same empty string as an absent field, so callers
    // cannot tell the two apart.
    return kv::scalarText(*field).value_or(std::string());
}

std::string recordText(const RecordText& field) { return field.value_or(std::string()); }

std::optional<std::int64_t> recordInteger(const RecordNumber& field) {
    if (!field) return std::nullopt;
    return kv::integerValue(*field);
}

std::optional<std::int64_t> recordInteger(const RecordText& field) {
    if (!field) return std::nullopt;
    // Wrapped as JSON so that text fields follow the same parsing rules as number fields: "12"
    // gives 12 in both.
    return kv::integerValue(Json(*field));
}

namespace {

using F = UserInfoFields;

// Shared by setField() and fillFields(). A new member needs an entry here, or no reply will ever
// fill it.
const kv::Field<F> kUserInfoFields[] = {
    {"_id", &F::_id},
    {"age", &F::age},
    {"area", &F::area},
    {"friendCount", &F::friendCount},
    {"gender", &F::gender},
    {"headPhotoUrl", &F::headPhotoUrl},
    {"height", &F::height},
    {"horoscope", &F::horoscope},
    {"introduction", &F::introduction},
    {"nickname", &F::nickname},
    {"personChatId", &F::personChatId},
    {"personalimages", &F::personalimages},
    {"phone", &F::phone},
    {"type", &F::type},
    {"vocation", &F::vocation},
    {"mivuid", &F::mivuid},
    {"wechartAccount", &F::wechartAccount},
    {"birthday", &F::birthday},
    {"lastLogin", &F::lastLogin},
    {"logintype", &F::logintype},
    {"personLastUpdate", &F::personLastUpdate},
    {"registerDate", &F::registerDate},
};

}  // namespace

bool UserInfoFields::setField(std::string_view key, const Json& value) { return kv::set(*this, key, value, kUserInfoFields); }

void UserInfoFields::fillFields(const Json& record) { kv::fill(*this, record, kUserInfoFields); }

std::shared_ptr<HomeUserInfoModel> HomeUserInfoModel::fromReply(const Json& record) {
    // Null marks a reply that is no object; an object without known keys still gives a record,
    // with its fields empty.
    if (!record.is_object()) return nullptr;
    auto model = std::make_shared<HomeUserInfoModel>();
    model->setValuesForKeysWithDictionary(record);
    return model;
}

void HomeUserInfoModel::setValue(const Json& value, std::string_view key) {
    if (!setField(key, value)) BaseModel::setValue(value, key);
}

std::shared_ptr<HomeUserRentInfoModel> HomeUserRentInfoModel::fromReply(const Json& record) {
    if (!record.is_object()) return nullptr;
    auto model = std::make_shared<HomeUserRentInfoModel>();
    model->setValuesForKeysWithDictionary(record);
    return model;
}

const KeyTable& HomeUserRentInfoModel::keyTable() const {
    using M = HomeUserRentInfoModel;
    // Built on the first call and shared by all instances, which works because it holds member
    // pointers, not values. Being static, it also outlives the returned reference.
    static const KeyTable table = KeyTable::of<M>({
        {"_id", &M::_id},
        {"userId", &M::userId},
        {"price", &M::price},
        {"starttime", &M::starttime},
        {"endtime", &M::endtime},
        {"ask", &M::ask},
        {"rentalrange", &M::rentalrange},
        {"skill", &M::skill},
        {"phone", &M::phone},
        {"wechat", &M::wechat},
        {"type", &M::type},
        {"createTime", &M::createTime},
        {"updateTime", &M::updateTime},
        {"delTime", &M::delTime},
    });
    return table;
}

}  // namespace muyou
