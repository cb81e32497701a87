#include "platform/core/RsaSignature.h"

#include <memory>

#include "platform/core/CryptoLibrary.h"

namespace platform {

namespace {

// A PEM key read from memory, freed with the library's own function.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { requireCrypto().EVP_PKEY_free(key); }
};
using PemKey = std::unique_ptr<EVP_PKEY, KeyDeleter>;

PemKey readKey(std::string_view pem, bool isPrivate) {
    const auto& c = requireCrypto();
    BIO* bio = c.BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return nullptr;
    // An empty pass phrase: an encrypted key is not read.
    static char emptyPassphrase[] = "";
    EVP_PKEY* key = isPrivate ? c.PEM_read_bio_PrivateKey(bio, nullptr, nullptr, emptyPassphrase)
                              : c.PEM_read_bio_PUBKEY(bio, nullptr, nullptr, emptyPassphrase);
    c.BIO_free(bio);
    PemKey owned(key);
    if (owned && c.EVP_PKEY_get_base_id(owned.get()) != EVP_PKEY_RSA) owned.reset();
    return owned;
}

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* context) const { requireCrypto().EVP_MD_CTX_free(context); }
};

}  // namespace

std::optional<std::string> rsaSha1Sign(std::string_view privateKeyPem, std::string_view message, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    const auto& c = requireCrypto();
    const PemKey key = readKey(privateKeyPem, true);
    if (!key) return fail("private key is NULL");

    EVP_PKEY_CTX* check = c.EVP_PKEY_CTX_new(key.get(), nullptr);
    const bool sound = check && c.EVP_PKEY_check(check) == 1;
    if (check) c.EVP_PKEY_CTX_free(check);
    if (!sound) return fail("the private key fails its check");

    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(c.EVP_MD_CTX_new());
    std::string signature(static_cast<std::size_t>(c.EVP_PKEY_get_size(key.get())), '\0');
    std::size_t length = signature.size();
    if (!context || c.EVP_DigestSignInit(context.get(), nullptr, c.EVP_sha1(), nullptr, key.get()) != 1 ||
        c.EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                         reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
        return fail("signing failed");
    }
    signature.resize(length);
    return signature;
}

std::string pemLines(std::string_view base64, std::size_t lineWidth) {
    std::string lines;
    std::size_t inLine = 0;
    for (char ch : base64) {
        if (ch == '\r' || ch == '\n') continue;
        lines += ch;
        if (++inLine == lineWidth) {
            lines += '\n';
            inLine = 0;
        }
    }
    return lines;
}

std::string publicKeyPem(std::string_view base64) {
    std::string body = pemLines(base64, 64);
    if (!body.empty() && body.back() != '\n') body += '\n';
    return "-----BEGIN PUBLIC KEY-----\n" + body + "-----END PUBLIC KEY-----\n";
}

bool rsaSha1Verify(std::string_view publicKeyPem, std::string_view message, std::string_view signature) {
    const auto& c = requireCrypto();
    const PemKey key = readKey(publicKeyPem, false);
    if (!key) return false;
    std::unique_ptr<EVP_MD_CTX, DigestContextDeleter> context(c.EVP_MD_CTX_new());
    return context && c.EVP_DigestVerifyInit(context.get(), nullptr, c.EVP_sha1(), nullptr, key.get()) == 1 &&
           c.EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                              reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

namespace {

// What a memory BIO holds, the BIO freed.
std::string drained(BIO* bio) {
    const auto& c = requireCrypto();
    char* data = nullptr;
    const long length = c.BIO_ctrl(bio, BIO_CTRL_INFO, 0, &data);
    std::string text = length > 0 && data ? std::string(data, static_cast<std::size_t>(length)) : std::string();
    c.BIO_free(bio);
    return text;
}

}  // namespace

// The public half of a key as one line of base64.
std::optional<std::string> publicBase64Of(EVP_PKEY* key) {
    const auto& c = requireCrypto();
    BIO* bio = c.BIO_new(c.BIO_s_mem());
    if (!bio) return std::nullopt;
    const bool written = c.PEM_write_bio_PUBKEY(bio, key) == 1;
    const std::string pem = drained(bio);
    if (!written) return std::nullopt;
    std::string base64;
    for (std::size_t at = 0; at < pem.size();) {
        std::size_t end = pem.find('\n', at);
        if (end == std::string::npos) end = pem.size();
        const std::string_view line(pem.data() + at, end - at);
        if (!line.starts_with("-----")) base64 += line;
        at = end + 1;
    }
    return base64;
}

std::optional<RsaKeyPair> rsaGenerateKeyPair(unsigned bits) {
    const auto& c = requireCrypto();
    const PemKey key(c.EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<std::size_t>(bits)));
    if (!key) return std::nullopt;
    BIO* bio = c.BIO_new(c.BIO_s_mem());
    if (!bio) return std::nullopt;
    const bool written = c.PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    RsaKeyPair pair{drained(bio), {}};
    auto publicKey = publicBase64Of(key.get());
    if (!written || !publicKey) return std::nullopt;
    pair.publicKeyBase64 = std::move(*publicKey);
    return pair;
}

std::optional<std::string> rsaPublicKeyOf(std::string_view privateKeyPem) {
    const PemKey key = readKey(privateKeyPem, true);
    return key ? publicBase64Of(key.get()) : std::nullopt;
}

std::string privateKeyPem(std::string_view key) {
    if (key.find("-----BEGIN") != std::string_view::npos) return std::string(key);
    std::string body = pemLines(key, 64);
    if (!body.empty() && body.back() != '\n') body += '\n';
    return "-----BEGIN PRIVATE KEY-----\n" + body + "-----END PRIVATE KEY-----\n";
}

}  // namespace platform
