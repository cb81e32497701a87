#include "settings/ShareModel.h"

#include <cstdlib>

#include "net/KeyValue.h"

namespace muyou {

namespace {

std::optional<std::string> textAt(const platform::Json& data, const char* key) {
    const auto it = data.find(key);
    return it == data.end() ? std::nullopt : kv::scalarText(*it);
}

}  // namespace

std::shared_ptr<ShareModel> ShareModel::initWithData(const platform::Json& data) {
    auto share = std::make_shared<ShareModel>();
    if (!data.is_object()) return share;
    share->name = textAt(data, "sharename");
    share->shareID = textAt(data, "shareid");
    share->userID = textAt(data, "ownerid");
    share->userName = textAt(data, "nickname");
    if (!share->userName) share->userName = textAt(data, "ownername");
    if (const auto it = data.find("sharetime"); it != data.end()) {
        if (it->is_number()) {
            share->time = it->get<double>();
        } else if (it->is_string()) {
            share->time = std::strtod(it->get_ref<const std::string&>().c_str(), nullptr);
        }
    }
    return share;
}

}  // namespace muyou
