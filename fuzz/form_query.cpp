// Fields of any bytes through the form and query encoders: a form post's body, a GET's query
// string and a kit URL's query each decode (with the kits' URL reader) to the fields in force, and
// every percent-encoder's text decodes to its input.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/KitUrl.h"
#include "wallet/AlipayOrder.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// The query of `url` as the kits read it.
std::optional<Fields> decodedQuery(const std::string& url) {
    const auto parsed = platform::kits::KitUrl::parse(url);
    if (!parsed) return std::nullopt;
    return parsed->query;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Fields sent;
    while (input.remaining_bytes() > 0 && sent.size() < 16) {
        auto name = input.ConsumeRandomLengthString(64);
        auto value = input.ConsumeRandomLengthString(256);
        sent.emplace_back(std::move(name), std::move(value));
    }

    // A field set again leaves its place and goes to the end.
    Fields inForce;
    for (const auto& field : sent) {
        std::erase_if(inForce, [&](const auto& earlier) { return earlier.first == field.first; });
        inForce.push_back(field);
    }

    auto form = platform::http::Request::formPost("http://127.0.0.1/p");
    auto get = platform::http::Request::get("http://127.0.0.1/p?");
    platform::kits::KitUrl kitUrl{.scheme = "muyou", .host = "pay", .path = "/result"};
    for (const auto& [name, value] : sent) {
        form->setField(name, value);
        get->setField(name, value);
        kitUrl.add(name, value);
    }
    fuzz::require(form->fields() == inForce, "a form's fields are those in force");
    fuzz::require(decodedQuery("x://h?" + form->encodedForm()) == inForce,
                  "a form body decodes to its fields");
    fuzz::require(decodedQuery(get->fullUrl()) == inForce, "a query decodes to its fields");
    const auto kit = platform::kits::KitUrl::parse(kitUrl.str());
    fuzz::require(kit && kit->query == sent, "a kit URL reads back its query");

    const std::string text = sent.empty() ? std::string() : sent.front().second;
    fuzz::require(platform::kits::percentDecode(platform::http::percentEncode(text)) == text,
                  "percent-encoding decodes back");
    fuzz::require(platform::kits::percentDecode(muyou::RSADataSigner::urlEncodedString(text)) == text,
                  "the payment signer's encoding decodes back");
    (void)platform::kits::percentDecode(text);
    (void)platform::kits::maskedUrl(text);
    return 0;
}
