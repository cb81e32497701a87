#include "home/HomeUserInfoModel.h"

#include "net/KeyValue.h"

namespace muyou {

using platform::Json;

std::string recordText(const RecordNumber& field) {
    if (!field) return {};
    return kv::scalarText(*field).value_or(std::string());
}

std::string recordText(const RecordText& field) { return field.value_or(std::string()); }

std::optional<std::int64_t> recordInteger(const RecordNumber& field) {
    if (!field) return std::nullopt;
    return kv::integerValue(*field);
}

std::optional<std::int64_t> recordInteger(const RecordText& field) {
    if (!field) return std::nullopt;
    return kv::integerValue(Json(*field));
}

std::shared_ptr<HomeUserInfoModel> HomeUserInfoModel::fromReply(const Json& record) {
    if (!record.is_object()) return nullptr;
    auto model = std::make_shared<HomeUserInfoModel>();
    model->setValuesForKeysWithDictionary(record);
    return model;
}

const KeyTable& HomeUserInfoModel::keyTable() const {
    using M = HomeUserInfoModel;
    static const KeyTable table = KeyTable::of<M>({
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
    });
    return table;
}

std::shared_ptr<HomeUserRentInfoModel> HomeUserRentInfoModel::fromReply(const Json& record) {
    if (!record.is_object()) return nullptr;
    auto model = std::make_shared<HomeUserRentInfoModel>();
    model->setValuesForKeysWithDictionary(record);
    return model;
}

const KeyTable& HomeUserRentInfoModel::keyTable() const {
    using M = HomeUserRentInfoModel;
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
