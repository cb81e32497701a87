#include "platform/core/PaySignature.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/Base64.h"
#include "platform/core/Digest.h"
#include "platform/core/RsaSignature.h"
#include "platform/core/Settings.h"
#include "platform/core/UrlCoding.h"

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

namespace {

bool isKeyCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Whether `text` at `at` begins a pair: a key and '="'.
bool pairBeginsAt(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && isKeyCharacter(text[end])) ++end;
    return end > at && text.substr(end).starts_with("=\"");
}

// The pairs of `text`: a value runs to the '"' that the end of the text or '&' and a next pair
// follow, so a value may hold quotes (the order's JSON "body").
std::optional<PayParameters> readPairs(std::string_view text) {
    PayParameters pairs;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!pairBeginsAt(text, at)) return std::nullopt;
        const std::size_t equals = text.find('=', at);
        const std::size_t valueStart = equals + 2;
        std::size_t close = valueStart;
        for (;; ++close) {
            close = text.find('"', close);
            if (close == std::string_view::npos) return std::nullopt;
            if (close + 1 == text.size()) break;
            if (text[close + 1] == '&' && pairBeginsAt(text, close + 2)) break;
        }
        pairs.emplace_back(std::string(text.substr(at, equals - at)), std::string(text.substr(valueStart, close - valueStart)));
        at = close + 2;
    }
    return pairs;
}

}  // namespace

std::string AlipayOrder::value(std::string_view key) const {
    for (const auto& [k, v] : pairs)
        if (k == key) return v;
    return {};
}

std::optional<AlipayOrder> readAlipayOrder(std::string_view order) {
    constexpr std::string_view marker = "&sign=\"";
    const auto at = order.find(marker);
    if (at == std::string_view::npos) return std::nullopt;
    const auto end = order.find('"', at + marker.size());
    if (end == std::string_view::npos) return std::nullopt;
    const auto base64 = percentDecode(order.substr(at + marker.size(), end - at - marker.size()));
    auto signature = base64 ? base64Decode(*base64) : std::nullopt;
    auto pairs = readPairs(order.substr(0, at));
    if (!signature || !pairs) return std::nullopt;
    for (std::size_t i = 0; i < pairs->size(); ++i) {
        for (std::size_t j = i + 1; j < pairs->size(); ++j) {
            if ((*pairs)[i].first == (*pairs)[j].first) return std::nullopt;
        }
    }
    return AlipayOrder{std::string(order.substr(0, at)), std::move(*signature), std::move(*pairs)};
}

bool alipayOrderSignedWith(const AlipayOrder& order, std::string_view publicKeyBase64) {
    return !publicKeyBase64.empty() && rsaSha1Verify(publicKeyPem(publicKeyBase64), order.signedText, order.signature);
}

std::int64_t maxRechargeFen() {
    const auto yuan = Settings::positiveNumber(kMaxRechargeYuanSetting, kDefaultMaxRechargeYuan);
    // Bounded so that fen never overflow, whatever the setting says.
    return static_cast<std::int64_t>(std::min<std::uint64_t>(yuan, 1'000'000'000)) * 100;
}

std::optional<std::int64_t> rechargeFenOf(std::string_view yuan) {
    const auto dot = yuan.find('.');
    const std::string_view whole = yuan.substr(0, dot);
    const std::string_view cents = dot == std::string_view::npos ? std::string_view() : yuan.substr(dot + 1);
    const auto digits = [](std::string_view text) { return text.find_first_not_of("0123456789") == std::string_view::npos; };
    if (whole.empty() || whole.size() > 12 || cents.size() > 2 || !digits(whole) || !digits(cents) ||
        (dot != std::string_view::npos && cents.empty())) {
        return std::nullopt;
    }
    std::int64_t fen = 0;
    for (char digit : whole) fen = fen * 10 + (digit - '0');
    fen *= 100;
    if (!cents.empty()) fen += (cents[0] - '0') * 10 + (cents.size() == 2 ? cents[1] - '0' : 0);
    if (fen <= 0 || fen > maxRechargeFen()) return std::nullopt;
    return fen;
}

std::string yuanText(std::int64_t fen) {
    return fmt::format("{}.{:02}", fen / 100, fen % 100);
}

}  // namespace platform
