#pragma once
// The Alipay side of a recharge: the payment order's string, signed on the device with the
// merchant's RSA key (SHA-1, PKCS#1 v1.5) and handed to the Alipay kit; with the signing family's
// other members (a verifier, an MD5 signer that signs nothing, the authorisation-info string).
// The keys stay in memory: nothing is written to a file.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace muyou {

// Settings, empty unless configured: the partner id, the seller account, the merchant's private
// key (one line of base64 PKCS#8, no marker lines), Alipay's public key (one line of base64
// subject public key info) and the show-URL host.
inline constexpr const char* kAlipayPartnerSetting = "AlipayPartner";
inline constexpr const char* kAlipaySellerSetting = "AlipaySeller";
inline constexpr const char* kAlipayPrivateKeySetting = "AlipayPrivateKey";
inline constexpr const char* kAlipayPublicKeySetting = "AlipayPublicKey";
inline constexpr const char* kAlipayShowURLSetting = "AlipayShowURL";

// The payment order. Its description() is the unsigned order string: the set properties (an empty
// text is set) as key="value" pairs in a fixed order, joined by "&", values as they are.
struct Order {
    std::optional<std::string> partner, seller, tradeNO, productName, productDescription, amount, notifyURL, service,
        paymentType, inputCharset, itBPay, showUrl, rsaDate, appID;
    std::vector<std::pair<std::string, std::string>> extraParams;

    std::string description() const;
};

class DataSigner {
public:
    virtual ~DataSigner() = default;
    virtual std::string algorithmName() const = 0;
    // The signature, or none when it cannot be made.
    virtual std::optional<std::string> signString(const std::string& text) const = 0;
};

class DataVerifier {
public:
    virtual ~DataVerifier() = default;
    virtual std::string algorithmName() const = 0;
    virtual bool verifyString(const std::string& text, const std::string& sign) const = 0;
};

class RSADataSigner : public DataSigner {
public:
    explicit RSADataSigner(std::string privateKey) : privateKey_(std::move(privateKey)) {}
    std::string algorithmName() const override { return "RSA"; }
    // The base64 signature of the text's bytes (up to a NUL), percent-encoded for a URL.
    std::optional<std::string> signString(const std::string& text) const override;
    // Percent-encodes all but letters, digits and "-._~".
    static std::string urlEncodedString(const std::string& text);
    // The key as PEM text: begin marker, the key's characters but CR and LF in lines of 79, end marker.
    static std::string formatPrivateKey(const std::string& key);

private:
    std::string privateKey_;
};

std::unique_ptr<DataSigner> CreateRSADataSigner(const std::string& privateKey);

class RSADataVerifier : public DataVerifier {
public:
    explicit RSADataVerifier(std::string publicKey) : publicKey_(std::move(publicKey)) {}
    std::string algorithmName() const override { return "RSA"; }
    // Whether `sign` (base64) is the signature of the text's bytes under the public key.
    bool verifyString(const std::string& text, const std::string& sign) const override;
    // The key as PEM text: begin marker, the key's characters but CR and LF in lines of 76, end
    // marker and a line break.
    static std::string formatPublicKey(const std::string& key);

private:
    std::string publicKey_;
};

class MD5DataSigner : public DataSigner {
public:
    std::string algorithmName() const override { return "MD5"; }
    std::optional<std::string> signString(const std::string&) const override { return std::string(); }
};

// The authorisation-info string: nothing unless appID and pid are both 16 characters long.
struct APAuthV2Info {
    std::optional<std::string> apiName, appName, appID, bizType, pid, productID, scope, targetID, authType, signDate,
        service;
    std::string description() const;
};

// A new trade number: 15 characters of [0-9A-Z] from the system's secure generator.
std::string generateTradeNO();

// The order string with its signature: the order string, then "&sign=\"...\"&sign_type=\"RSA\"".
std::string signedOrderString(const std::string& orderString, const std::string& signature);

}  // namespace muyou
