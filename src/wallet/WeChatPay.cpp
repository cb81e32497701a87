/*
 * Takes an amount in yuan through a WeChat payment on the device. GBWXPayManager turns the amount
 * into fen, sets up a payRequsestHandler with the ids and the key, and passes the parameters it
 * gets back to the kit as a PayRequest. The handler signs twice: first the order it posts, then
 * the payment parameters that carry the prepay id from the reply. XMLHelper flattens that reply
 * into a map, from which the checks read their entries. Each step adds to one trace string, so
 * init and setKey must come before sendPay_demo, and getDebugifo after it.
 */
#include "wallet/WeChatPay.h"

#include <fmt/format.h>

#include <cstdlib>

#include "frame/AppFrame.h"
#include "net/CommonRequestService.h"
#include "platform/core/CryptoLibrary.h"
#include "platform/core/Digest.h"
#include "platform/core/PaySignature.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Settings.h"
#include "platform/http/BlockingPost.h"
#include "platform/kits/SocialKits.h"
#include "ui/overlays/AlertViewQuick.h"

namespace muyou {

namespace {

namespace wechat = platform::kits::wechat;

constexpr platform::Duration kUnifiedOrderTimeout{5.0};

// Points into the map, so the result holds while the map lives and the entry stays. Null means the
// key is absent, which keeps a missing element apart from one with empty text.
const std::string* valueOf(const std::map<std::string, std::string>& dictionary, const std::string& key) {
    const auto it = dictionary.find(key);
    return it == dictionary.end() ? nullptr : &it->second;
}

// Whole seconds: the integer division drops the rest, so 1999 ms gives 1.
long long nowSeconds() { return platform::RunLoop::main().clock().nowMillis() / 1000; }

}  // namespace

// ---------------------------------------------------------------- XMLHelper

bool XMLHelper::startParse(std::string_view data) {
    dictionary_.clear();
    // A document that broke off leaves its unclosed elements on the stack; they would pass for
    // parents of the next document's elements.
    open_.clear();
    return platform::readXml(data, *this);
}

void XMLHelper::startElement(std::string_view name, const Attributes&) {
    // The parent has to be marked before the push, because afterwards back() is the new element
    // itself.
    if (!open_.empty()) open_.back().hasChildren = true;
    open_.push_back({std::string(name), {}, false});
}

void XMLHelper::characters(std::string_view text) {
    if (!open_.empty()) open_.back().text.append(text);
}

// For "<xml><a>1</a>\n</xml>", "a" closes first and is stored as "1"; "xml" then closes with a
// child and the text "\n", so it is dropped. An element without children keeps an empty or blank
// text, except a lone line break.
void XMLHelper::endElement(std::string_view name) {
    if (open_.empty()) return;
    Open element = std::move(open_.back());
    open_.pop_back();
    const bool blankContainer =
        element.hasChildren && element.text.find_first_not_of(" \t\r\n") == std::string::npos;
    if (blankContainer || element.text == "\n" || name == "root") return;
    dictionary_[element.name] = std::move(element.text);
}

// ---------------------------------------------------------------- WXUtil

std::string WXUtil::md5(std::string_view text) {
    return platform::hexDigits(platform::md5(text.substr(0, text.find('\0'))), true);
}

std::string WXUtil::sha1(std::string_view text) {
    std::size_t utf16Units = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
        utf16Units += byte >= 0xF0 ? 2 : 1;   // a character beyond the BMP takes two units
    }
    // A stray byte of 0xF0 or above counts as two units, so in malformed text the count can pass
    // the number of bytes; the smaller of the two bounds the cut.
    return platform::hexDigits(platform::sha1(text.substr(0, std::min(utf16Units, text.size()))));
}

std::optional<std::string> WXUtil::httpSend(const std::string& url, const std::string& method, const std::string& data) {
    if (method != "POST") return std::nullopt;
    std::string error;
    const auto response = platform::http::postAndWait(
        url, data, {{"Content-Type", "text/xml"}, {"charset", "UTF-8"}}, kUnifiedOrderTimeout, &error);
    if (!response) {
        platform::logWarning("WeChat Pay: the unified order did not go through: {}", error);
        return std::nullopt;
    }
    return response->bodyText();
}

// ---------------------------------------------------------------- payRequsestHandler

bool payRequsestHandler::init(const std::string& appid, const std::string& mchid) {
    debugInfo_.clear();
    appid_ = appid;
    mchid_ = mchid;
    payUrl_ = platform::Settings::string(kWeChatPayBaseURLSetting) + "pay/unifiedorder";
    return true;
}

std::string payRequsestHandler::getDebugifo() {
    std::string trace = std::move(debugInfo_);
    // A moved-from string has an unspecified value, so the clear is what makes the next trace
    // start empty.
    debugInfo_.clear();
    return trace;
}

// Signs with the key from setKey and adds the signed text to the trace. Cutting the key off relies
// on paySign ending that text with the key: were the text shorter than the key, the size
// subtraction would wrap around.
std::string payRequsestHandler::createMd5Sign(const PayParameters& parameters) {
    std::string signedText;
    std::string sign = wechat::paySign(parameters, spkey_, &signedText);
    // The trace keeps the signed text without the merchant key.
    signedText.resize(signedText.size() - spkey_.size());
    debugInfo_ += fmt::format("MD5签名字符串：\n{}\n\n", signedText);
    return sign;
}

std::string payRequsestHandler::genPackage(const PayParameters& parameters) {
    // Signed before escaping, so the receiver, once it has parsed the XML, holds the text that was
    // signed: a title "A&B" is signed as it stands and travels as "A&amp;B".
    const std::string sign = createMd5Sign(parameters);
    std::string document = "<xml>\n";
    for (const auto& [key, value] : parameters) document += fmt::format("<{0}>{1}</{0}>\n", key, platform::escapedXmlText(value));
    document += fmt::format("<sign>{}</sign>\n</xml>", sign);
    return document;
}

// The reply must pass in turn its return code, its signature and its result code, and then name a
// prepay id. The first two failures set lastErrcode_; the later ones return none and leave it as
// it was.
std::optional<std::string> payRequsestHandler::sendPrepay(const PayParameters& parameters) {
    const std::string document = genPackage(parameters);
    debugInfo_ += fmt::format("API链接:{}\n", payUrl_);
    debugInfo_ += fmt::format("发送的xml:{}\n", document);
    const auto body = WXUtil::httpSend(payUrl_, "POST", document);
    debugInfo_ += fmt::format("服务器返回：\n{}\n\n", body.value_or(""));

    XMLHelper reader;
    // Without a body the dictionary stays empty, so a failed exchange ends in the return code
    // branch below, with kReturnCodeFailed.
    if (body) reader.startParse(*body);
    const auto& reply = reader.getDict();
    const std::string* returnCode = valueOf(reply, "return_code");
    if (!returnCode || *returnCode != "SUCCESS") {
        lastErrcode_ = kReturnCodeFailed;
        debugInfo_ += "接口返回错误！！！\n";
        return std::nullopt;
    }
    const PayParameters replyParameters(reply.begin(), reply.end());
    // The reply goes in whole, its own "sign" entry included, so a match relies on paySign leaving
    // that entry out of the signed text.
    const std::string computed = createMd5Sign(replyParameters);
    const std::string* received = valueOf(reply, "sign");
    if (!received || computed != *received) {
        lastErrcode_ = kSignatureMismatch;
        debugInfo_ += fmt::format("gen_sign={}\n   _sign={}\n", computed, received ? *received : "");
        debugInfo_ += "服务器返回签名验证错误！！！\n";
        return std::nullopt;
    }
    // Read after the signature check, so the trade's result comes from a reply whose signature
    // matched.
    const std::string* resultCode = valueOf(reply, "result_code");
    if (!resultCode || *resultCode != "SUCCESS") return std::nullopt;
    debugInfo_ += "获取预支付交易标示成功！\n";
    const std::string* prepayId = valueOf(reply, "prepay_id");
    return prepayId ? std::optional<std::string>(*prepayId) : std::nullopt;
}

std::optional<PayParameters> payRequsestHandler::sendPay_demo(const std::string& orderId, const std::string& title,
                                                              const std::string& price) {
    const PayParameters order = {
        {"appid", appid_},
        {"mch_id", mchid_},
        {"device_info", "APP-001"},
        {"nonce_str", platform::randomCharacters("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", 32)},
        {"trade_type", "APP"},
        {"body", title},
        {"notify_url", APIBaseURL() + "wechatNotifyServlet.do"},
        {"out_trade_no", orderId},
        {"spbill_create_ip", platform::Settings::string(kWeChatPayClientIPSetting)},
        {"total_fee", price},
    };
    const auto prepayId = sendPrepay(order);
    if (!prepayId) {
        debugInfo_ += "获取prepayid失败！\n";
        return std::nullopt;
    }
    // One reading of the clock feeds both "noncestr" and "timestamp", and the same text is signed
    // and returned.
    const std::string timestamp = std::to_string(nowSeconds());
    PayParameters payment = {
        {"appid", appid_},       {"noncestr", WXUtil::md5(timestamp)}, {"package", "Sign=WXPay"},
        {"partnerid", mchid_},   {"prepayid", *prepayId},              {"timestamp", timestamp},
    };
    // Computed before "sign" joins the list, so the signature does not cover itself.
    const std::string sign = createMd5Sign(payment);
    payment.emplace_back("sign", sign);
    debugInfo_ += fmt::format("第二步签名成功，sign＝{}\n", sign);
    return payment;
}

// ---------------------------------------------------------------- GBWXPayManager

std::string GBWXPayManager::priceInFen(const std::string& amount) {
    const auto fen = platform::rechargeFenOf(amount);
    return fen ? std::to_string(*fen) : std::string();
}

void GBWXPayManager::wxpayWithOrderID(const std::string& orderId, const std::string& orderTitle,
                                      const std::string& amount) {
    const std::string price = priceInFen(amount);
    // An empty price is how priceInFen refuses an amount; stopping here means no order is placed.
    if (price.empty()) return;

    payRequsestHandler handler;
    handler.init(platform::kits::WeChatKit::appId(), platform::Settings::string(kWeChatPayMerchantIdSetting));
    handler.setKey(platform::Settings::string(wechat::kPayKeySetting));
    const auto payment = handler.sendPay_demo(orderId, orderTitle, price);
    // Taken before the result is looked at, because the log gets the trace on success too, and the
    // alert needs it on failure.
    const std::string trace = handler.getDebugifo();
    platform::logf("WeChat Pay: {}", trace);
    if (!payment) {
        alert("提示信息", trace);
        return;
    }
    // at() throws on a missing key; the seven names read below are the seven that sendPay_demo
    // puts into each list it returns.
    const std::map<std::string, std::string> values(payment->begin(), payment->end());
    wechat::PayRequest request;
    request.openID = values.at("appid");
    request.partnerId = values.at("partnerid");
    request.prepayId = values.at("prepayid");
    request.nonceStr = values.at("noncestr");
    // The request's field has 32 bits, and Unix seconds fit an unsigned one until 2106.
    request.timeStamp = static_cast<std::uint32_t>(std::strtoull(values.at("timestamp").c_str(), nullptr, 10));
    request.package = values.at("package");
    request.sign = values.at("sign");
    AppFrame::armCallback();
    const bool sent = platform::kits::WeChatKit::sendReq(request);
    platform::logf("WeChat Pay: the payment request {}", sent ? "went to WeChat" : "was not sent");
}

void GBWXPayManager::wxpayWithOrderID(const std::string&, const std::string&, const std::string&, const std::string&) {}

void GBWXPayManager::alert(const std::string& title, const std::string& message) {
    showWithTitle(title, message, {}, "OK", "");
}

}  // namespace muyou
