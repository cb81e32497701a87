// Any bytes through the base64 decoders of the wallet and the platform, and as data through
// their encoders: what an encoder makes, its decoder gives back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/core/Base64.h"
#include "platform/core/Json.h"
#include "wallet/Base64Utilities.h"

namespace {

// Tells whether the bytes are valid UTF-8 by serialising them: a Json string takes any bytes when
// built, and it is dump() that throws on a malformed sequence.
bool isUtf8(const std::string& text) {
    try {
        (void)platform::Json(text).dump();
        return true;
    } catch (const platform::Json::exception&) {
        return false;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The length is passed along, so zero bytes inside the input stay part of the data.
    const std::string bytes(fuzz::text(data, size));

    (void)platform::base64Decode(bytes);
    (void)muyou::Base64::decodeString(bytes);
    (void)muyou::UtilityBase64::decodeBase64(bytes);
    (void)muyou::Base64Data::dataWithBase64EncodedString(bytes);

    // This one encoding is the reference for the checks below, so its own round trip is tested
    // first.
    const std::string standard = platform::base64Encode(bytes);
    fuzz::require(platform::base64Decode(standard) == bytes, "platform base64 round trip");
    fuzz::require(muyou::Base64::decodeString(standard) == bytes, "strict decoding of padded base64");
    fuzz::require(muyou::Base64Data::dataWithBase64EncodedString(standard) == bytes, "lenient decoding");
    fuzz::require(muyou::Base64Data::base64Encoding(bytes) == standard, "the two encoders agree");
    // The first byte picks a length of 0 to 79 (200 gives 40) and still counts as data; an empty
    // input has no byte to read, hence the 0.
    const std::size_t lineLength = size ? data[0] % 80 : 0;
    const std::string lines = muyou::Base64Data::base64EncodingWithLineLength(bytes, lineLength);
    fuzz::require(muyou::Base64Data::dataWithBase64EncodedString(lines) == bytes, "lenient decoding of lines");
    fuzz::require(muyou::Base64::decodeString(lines) == bytes, "strict decoding skips line breaks");
    const auto text = muyou::UtilityBase64::decodeBase64(muyou::UtilityBase64::encodeBase64(bytes));
    // An empty optional never equals a string, so refusing valid UTF-8 fails here just as
    // accepting other bytes does.
    fuzz::require(isUtf8(bytes) ? text == bytes : !text, "a UTF-8 text round trip, none for other bytes");
    (void)platform::base64UrlSafeEncode(bytes);
    return 0;
}
