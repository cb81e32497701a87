#pragma once
// The parameters of a file search on the file-storage service, and the byte counts of its size
// range. Nothing in the running app makes one yet.
//
// sizeFit scales a count by `sizeUnit`: "KB" x 1,024, "MB" x 1,048,576, "GB" x 1,073,741,824
// (exactly these spellings; any other unit, "mb" too, leaves it as it is). A product beyond the
// 64-bit range stops at its largest (or smallest) value. minSizeNumber and maxSizeNumber apply
// it to the whole number that minSizeStr and maxSizeStr start with, read as a 32-bit integer
// (spaces and a sign first; 0 when there is none or no text; beyond the range its limit).

#include <cstdint>
#include <optional>
#include <string>

namespace muyou {

class SearchParamModel {
public:
    std::optional<std::string> keyword;
    std::optional<std::string> title;
    std::optional<std::string> minSizeStr;
    std::optional<std::string> maxSizeStr;
    std::optional<std::string> sizeUnit;
    std::optional<std::string> fileType;
    std::optional<std::string> fromDateStr;
    std::optional<std::string> toDateStr;
    std::optional<std::string> customFieldName;
    std::optional<std::string> customFieldValue;

    std::int64_t minSizeNumber() const;
    std::int64_t maxSizeNumber() const;
    std::int64_t sizeFit(std::int64_t size) const;
};

}  // namespace muyou
