#pragma once
// RSA signatures with SHA-1 (PKCS#1 v1.5), the keys given as PEM text in memory: a private key
// in PKCS#8 or the older RSA form, a public key as a subject public key info. No key is written
// to a file.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The signature of `message`'s bytes, or none (with the reason in `error`) when the key cannot be
// read, is not RSA, fails the key check, or the signing fails.
std::optional<std::string> rsaSha1Sign(std::string_view privateKeyPem, std::string_view message,
                                       std::string* error = nullptr);
// The body of a PEM text: the key's characters but CR and LF, a line break after every
// `lineWidth` of them.
std::string pemLines(std::string_view base64, std::size_t lineWidth);

// The PEM text of a public key given as one line of base64 (a subject public key info), line
// breaks and carriage returns in it ignored.
std::string publicKeyPem(std::string_view base64);

// A new RSA key pair: the private key as PKCS#8 PEM text, the public key as one line of base64
// (a subject public key info, no marker lines). None when the library cannot make one.
struct RsaKeyPair {
    std::string privateKeyPem;
    std::string publicKeyBase64;
};
std::optional<RsaKeyPair> rsaGenerateKeyPair(unsigned bits);
// The public half (one line of base64) of a private key given as PEM text; none when it is not
// an RSA key.
std::optional<std::string> rsaPublicKeyOf(std::string_view privateKeyPem);
// The private key of a PEM text or of one line of base64 PKCS#8, as PEM text.
std::string privateKeyPem(std::string_view key);

// Whether `signature` is the signature of `message` under the public key.
bool rsaSha1Verify(std::string_view publicKeyPem, std::string_view message, std::string_view signature);

}  // namespace platform
