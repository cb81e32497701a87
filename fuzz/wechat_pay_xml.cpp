// Any bytes as the WeChat Pay endpoint's XML answer: the XML reader and the payment code's
// reading of it into element names and texts.

#include <cstdint>

#include "FuzzSupport.h"
#include "platform/core/Log.h"
#include "platform/core/XmlReader.h"
#include "wallet/WeChatPay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::LogCapture quiet;
    const auto document = fuzz::text(data, size);
    muyou::XMLHelper helper;
    (void)helper.startParse(document);
    for (const auto& [name, text] : helper.getDict()) {
        fuzz::require(!name.empty(), "an entry has a name");
        (void)text;
    }
    platform::XmlEvents nothing;
    (void)platform::readXml(document, nothing);
    return 0;
}
