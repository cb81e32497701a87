/*
 * Takes app-opening URLs apart, puts them together again and hides secret values before a URL is
 * journalled. parse cuts the text into scheme, host, path and query and decodes keys and values;
 * str encodes them again, so a KitUrl holds decoded text in between. maskedUrl builds on both: it
 * parses, lets str write the part before the query, and writes the pairs itself.
 */
#include "platform/kits/KitUrl.h"

#include <algorithm>
#include <array>

#include "platform/http/HttpClient.h"
#include "platform/kits/KitJournal.h"

namespace platform::kits {

namespace {

constexpr std::array<std::string_view, 5> kSecretKeys = {"code", "access_token", "refresh_token", "token", "sign"};

}  // namespace

// Shifts only ASCII A to Z (65 + 32 = 97, 'a'), whatever the locale; bytes of multi-byte
// characters stay as they are.
std::string lowerCase(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

std::string schemeOf(std::string_view url) {
    const auto schemeEnd = url.find("://");
    return schemeEnd == std::string_view::npos ? std::string() : lowerCase(url.substr(0, schemeEnd));
}

std::optional<std::string> KitUrl::value(std::string_view key) const {
    for (const auto& [k, v] : query)
        if (k == key) return v;
    return std::nullopt;
}

KitUrl& KitUrl::add(std::string key, std::string value) {
    query.emplace_back(std::move(key), std::move(value));
    return *this;
}

std::string KitUrl::str() const {
    std::string out = scheme + "://" + host + path;
    char separator = '?';
    for (const auto& [k, v] : query) {
        out += separator;
        out += http::percentEncode(k) + "=" + http::percentEncode(v);
        separator = '&';
    }
    return out;
}

std::optional<KitUrl> KitUrl::parse(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos || schemeEnd == 0) return std::nullopt;
    KitUrl out;
    out.scheme = lowerCase(url.substr(0, schemeEnd));
    std::string_view rest = url.substr(schemeEnd + 3);
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    if (const auto mark = rest.find('?'); mark != std::string_view::npos) {
        query = rest.substr(mark + 1);
        rest = rest.substr(0, mark);
    }
    // Without a slash, substr(0, npos) takes the whole rest as the host and path stays empty.
    const auto slash = rest.find('/');
    out.host = lowerCase(rest.substr(0, slash));
    if (slash != std::string_view::npos) out.path = std::string(rest.substr(slash));
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (item.empty()) continue;
        const auto eq = item.find('=');
        // Split before decoding, so an encoded "&" or "=" (%26, %3D) stays inside its value. An
        // item without "=" is a key with an empty value.
        auto key = percentDecode(item.substr(0, eq));
        auto value = percentDecode(eq == std::string_view::npos ? std::string_view() : item.substr(eq + 1));
        if (!key || !value) return std::nullopt;
        out.query.emplace_back(std::move(*key), std::move(*value));
    }
    return out;
}

std::string maskedUrl(std::string_view url) {
    auto parsed = KitUrl::parse(url);
    if (!parsed) {
        const auto schemeEnd = url.find("://");
        return schemeEnd == std::string_view::npos ? std::string(kMasked)
                                                   : std::string(url.substr(0, schemeEnd + 3)) + kMasked;
    }
    KitUrl bare = *parsed;
    bare.query.clear();
    std::string out = bare.str();
    char separator = '?';
    for (const auto& [k, v] : parsed->query) {
        // An empty value is written as it is: "code=" shows in the journal that there was nothing
        // to hide.
        const bool secret = std::find(kSecretKeys.begin(), kSecretKeys.end(), k) != kSecretKeys.end() && !v.empty();
        out += separator;
        out += http::percentEncode(k) + "=" + (secret ? std::string(kMasked) : http::percentEncode(v));
        separator = '&';
    }
    return out;
}

}  // namespace platform::kits
