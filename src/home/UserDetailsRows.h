#pragma once
// What the user details screen shows in its rows, as plain functions over the person's record
// and the reference lists "vocation.plist" and "horoscope.plist" (home/UserPageRules.h reads and
// looks them up as the user page does).
//
// Before the first record, and for a record without the value, a row shows "未填". The height is
// the bare number, without the user page's unit. A vocation or horoscope code that the list
// lacks, or a list file that is missing, shows an empty value.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "home/HomeUserInfoModel.h"
#include "platform/core/Json.h"

namespace muyou {

// The information rows, in order: "身高", "职业" and "星座", each with its value.
std::vector<std::pair<std::string, std::string>> userDetailsInformationRows(
    const HomeUserInfoModel* record, const std::optional<platform::Json>& vocationDic,
    const std::optional<platform::Json>& horoscopeDic);

// The signature row's text: the record's introduction, or "未填" without one.
std::string userDetailsSignature(const HomeUserInfoModel* record);

// Whether a head-image URL is the picture host's default head image, which opens no viewer.
bool isDefaultHeadImageURL(const std::optional<std::string>& url);

}  // namespace muyou
