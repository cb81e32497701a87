#include "platform/core/PaySignature.h"

#include <algorithm>

#include "platform/core/Digest.h"

namespace platform {

bool payKeyLess(std::string_view a, std::string_view b) {
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i, endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            std::string_view runA = a.substr(i, endA - i), runB = b.substr(j, endB - j);
            while (runA.size() > 1 && runA.front() == '0') runA.remove_prefix(1);
            while (runB.size() > 1 && runB.front() == '0') runB.remove_prefix(1);
            if (runA.size() != runB.size()) return runA.size() < runB.size();
            if (runA != runB) return runA < runB;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

std::string weChatPaySign(const PayParameters& parameters, const std::string& merchantKey, std::string* signedText) {
    std::vector<const std::pair<std::string, std::string>*> sorted;
    for (const auto& pair : parameters) sorted.push_back(&pair);
    std::stable_sort(sorted.begin(), sorted.end(), [](auto* x, auto* y) { return payKeyLess(x->first, y->first); });
    std::string text;
    for (const auto* pair : sorted) {
        if (pair->second.empty() || pair->first == "sign" || pair->first == "key") continue;
        text += pair->first + "=" + pair->second + "&";
    }
    text += "key=" + merchantKey;
    std::string sign = hexDigits(md5(text), true);
    if (signedText) *signedText = std::move(text);
    return sign;
}

}  // namespace platform
