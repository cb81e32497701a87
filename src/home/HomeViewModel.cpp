/*
 * Fills a model from one reply element and reads its fields back. fromReply passes the whole
 * object to the base class, while keyTable and setValue say which key lands in which field.
 */
#include "home/HomeViewModel.h"

#include "net/KeyValue.h"

namespace muyou {

using platform::Json;

std::shared_ptr<HomeViewModel> HomeViewModel::fromReply(const Json& element) {
    if (!element.is_object()) return nullptr;
    auto model = std::make_shared<HomeViewModel>();
    model->setValuesForKeysWithDictionary(element);
    return model;
}

std::string HomeViewModel::text(const std::optional<Json>& field) {
    if (!field) return {};
    // A value that kv::scalarText gives no text for ends as the empty string, so callers can't
    // tell it from an absent field.
    return kv::scalarText(*field).value_or(std::string());
}

std::optional<std::int64_t> HomeViewModel::integer(const std::optional<Json>& field) {
    if (!field) return std::nullopt;
    return kv::integerValue(*field);
}

void HomeViewModel::setValue(const Json& value, std::string_view key) {
    BaseModel::setValue(value, key);
    // The table has no row for "id", because its field is named ID. A null clears the field, so an
    // earlier id does not linger.
    if (key == "id") {
        if (value.is_null()) ID.reset();
        else ID = value;
    }
}

const KeyTable& HomeViewModel::keyTable() const {
    // Built at the first call and then shared by all models.
    static const KeyTable table = KeyTable::of<HomeViewModel>({
        {"age", &HomeViewModel::age},
        {"area", &HomeViewModel::area},
        {"createTime", &HomeViewModel::createTime},
        {"gender", &HomeViewModel::gender},
        {"nickname", &HomeViewModel::nickname},
        {"obtype", &HomeViewModel::obtype},
        {"personalImage", &HomeViewModel::personalImage},
        {"type", &HomeViewModel::type},
        {"star", &HomeViewModel::star},
    });
    return table;
}

}  // namespace muyou
