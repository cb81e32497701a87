#pragma once
// One row of the home list: the fields of one element of the "user/homepage" reply, each the
// JSON value as it arrives (none when the element lacks the key or holds null). `ID` is filled
// from the key "id" (not "_id"); it names the person whose page a tap opens. `star` feeds the
// list's paging rule (home/HomeListRules.h).

#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "ui/base/BaseModel.h"

namespace muyou {

class HomeViewModel : public BaseModel {
public:
    std::optional<platform::Json> age, area, createTime, gender, ID, nickname, obtype, personalImage,
        type, star;

    // A model filled from one reply element; none when the element is not an object.
    static std::shared_ptr<HomeViewModel> fromReply(const platform::Json& element);

    // A field as "%@" shows it: texts as they are, numbers in decimal; empty for none.
    static std::string text(const std::optional<platform::Json>& field);
    // A field read as an integer (kv rules); none when absent or not a scalar.
    static std::optional<std::int64_t> integer(const std::optional<platform::Json>& field);

    void setValue(const platform::Json& value, std::string_view key) override;

protected:
    const KeyTable& keyTable() const override;
};

}  // namespace muyou
