#pragma once
// What the user details screen shows in its rows, as plain functions over the person's record
// and the reference lists "vocation.plist" (industry id -> name) and "horoscope.plist" (code ->
// name) of the Documents folder.
//
// Before the first record, and for a record without the value, a row shows "未填". A vocation or
// horoscope code that the list lacks, or a list file that is missing, shows an empty value: the
// record has one, the app cannot name it.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "home/HomeUserInfoModel.h"
#include "platform/core/Json.h"

namespace muyou {

inline constexpr const char* kNotFilled = "未填";

// A reference list of Documents read as a dictionary; none when the file is missing or holds no
// dictionary.
std::optional<platform::Json> readReferenceDictionary(const char* file);

// The entry of `dictionary` under the text form of `code`; empty when there is no such entry or
// no dictionary.
std::string referenceName(const std::optional<platform::Json>& dictionary, const RecordNumber& code);

// The information rows, in order: "身高" (the bare number), "职业" and "星座", each with its value.
std::vector<std::pair<std::string, std::string>> userDetailsInformationRows(
    const HomeUserInfoModel* record, const std::optional<platform::Json>& vocationDic,
    const std::optional<platform::Json>& horoscopeDic);

// The signature row's text: the record's introduction, or "未填" without one.
std::string userDetailsSignature(const HomeUserInfoModel* record);

}  // namespace muyou
