/*
 * Reads one JSON reply into a new ShareModel, treating a reply that is not an object as an empty
 * one.
 */
#include "settings/ShareModel.h"

#include <cstdlib>

#include "net/KeyValue.h"

namespace muyou {

std::shared_ptr<ShareModel> ShareModel::initWithData(const platform::Json& data) {
    auto share = std::make_shared<ShareModel>();
    if (!data.is_object()) return share;
    share->name = kv::textAt(data, "sharename");
    share->shareID = kv::textAt(data, "shareid");
    share->userID = kv::textAt(data, "ownerid");
    share->userName = kv::textAt(data, "nickname");
    // Tests whether the optional is set, not whether its text is empty.
    if (!share->userName) share->userName = kv::textAt(data, "ownername");
    if (const auto it = data.find("sharetime"); it != data.end()) {
        if (it->is_number()) {
            share->time = it->get<double>();
        } else if (it->is_string()) {
            // strtod does not throw on text without a number, as std::stod would.
            share->time = std::strtod(it->get_ref<const std::string&>().c_str(), nullptr);
        }
    }
    return share;
}

}  // namespace muyou
