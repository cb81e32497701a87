#pragma once
// A file shared on the file-storage service. Nothing in the running app makes one yet.
//
// initWithData fills it from a reply dictionary: name "sharename", shareID "shareid", userID
// "ownerid", userName "nickname" (or "ownername" when there is no "nickname"), time the numeric
// value of "sharetime" (a number, or a text by the number it starts with; 0 otherwise). Texts
// take numbers as their decimal text; absent keys leave the fields none or 0.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"

namespace muyou {

class ShareModel {
public:
    static std::shared_ptr<ShareModel> initWithData(const platform::Json& data);

    std::optional<std::string> name;
    std::optional<std::string> shareID;
    std::optional<std::string> userID;
    std::optional<std::string> userName;
    std::optional<std::string> userAvatar;  // not filled
    double time = 0;
    std::int32_t fileCount = 0;  // not filled
};

}  // namespace muyou
