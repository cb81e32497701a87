/*
 * Decides whether the form's entries can be sent and lays them out for sending, with no state of
 * its own. The photo array is positional: its indexes follow the slot order that slotOfTag gives,
 * and applicationFields maps them to field names by that order alone.
 */
#include "profile/AccreditationRules.h"

#include <algorithm>

#include "platform/core/Regex.h"
#include "rentout/RentoutRules.h"

namespace muyou::accreditation {

std::optional<std::size_t> slotOfTag(int tag) {
    const auto found = std::find(kSlotTags.begin(), kSlotTags.end(), tag);
    if (found == kSlotTags.end()) return std::nullopt;
    return static_cast<std::size_t>(found - kSlotTags.begin());
}

bool isIdNumber(std::string_view text) {
    // Checks the form only, not the date or check digit. Sixteen characters fail, since neither 14
    // nor 17 digits would stand before the last one.
    static const platform::Regex pattern(R"(^(\d{14}|\d{17})(\d|[xX])$)");
    return pattern.matchesWhole(text);
}

std::optional<std::string> problem(const std::array<std::string, 3>& photoUrls, const std::optional<std::string>& name,
                                   const std::optional<std::string>& number) {
    if (std::any_of(photoUrls.begin(), photoUrls.end(),
                    [](const std::string& url) { return rentout::isBlankString(std::optional<std::string>(url)); })) {
        return "请上传验证图片";
    }
    if (rentout::isBlankString(name)) return "请填写姓名";
    if (rentout::isBlankString(number)) return "请填写身份证号";
    // The blank check above has returned for none, so the number can be dereferenced. It is
    // matched untrimmed: a trailing space fails here.
    if (!isIdNumber(*number)) return "身份证号填写不正确";
    return std::nullopt;
}

platform::Json applicationFields(const std::array<std::string, 3>& photoUrls, const std::string& name,
                                 const std::string& number) {
    return platform::Json{{"realname", name},
                          {"idnumber", number},
                          {"identitycard", photoUrls[0]},
                          {"identitycardnegative", photoUrls[1]},
                          {"personalphoto", photoUrls[2]}};
}

}  // namespace muyou::accreditation
