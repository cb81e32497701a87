#pragma once
// The URLs the other apps open in this one, as the kits read and build them:
// "<scheme>://<host>[/<path>][?<key>=<value>&...]", keys and values percent-encoded. Also the
// masking of a URL's secret values (codes, tokens) for the journal.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/UrlCoding.h"

namespace platform::kits {

struct KitUrl {
    std::string scheme;   // lower case
    std::string host;     // lower case
    std::string path;     // "" or from the "/" on
    std::vector<std::pair<std::string, std::string>> query;   // decoded, in order

    // The first value of `key`, if present.
    std::optional<std::string> value(std::string_view key) const;
    KitUrl& add(std::string key, std::string value);
    // "scheme://host[path][?k=v&...]", keys and values percent-encoded.
    std::string str() const;

    // None when there is no "<scheme>://" or a query key or value is badly percent-encoded.
    static std::optional<KitUrl> parse(std::string_view url);
};

// The scheme of a URL in lower case ("" when there is no "<scheme>://").
std::string schemeOf(std::string_view url);
std::string lowerCase(std::string_view text);

using platform::percentDecode;

// The URL with the values of "code", "access_token", "refresh_token", "token" and "sign" replaced
// by kMasked; a URL that cannot be read is masked whole after its scheme.
std::string maskedUrl(std::string_view url);

}  // namespace platform::kits
