#pragma once
// libcrypto, opened on first use (platform/core/LazyLibrary.h): digests, HMAC, base64, the
// keychain's cipher and random bytes. Nothing the program does before its first screen needs it.

#include <cstddef>
#include <span>
#include <string>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "platform/core/LazyLibrary.h"

namespace platform {

namespace detail {

#define MUYOU_CRYPTO_FUNCTIONS(X)                                                                   \
    X(EVP_MD_fetch) X(EVP_Digest) X(EVP_sha1) X(HMAC) X(EVP_EncodeBlock) X(RAND_bytes)              \
    X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_CipherInit_ex) X(EVP_aes_256_gcm)            \
    X(EVP_CipherUpdate) X(EVP_CIPHER_CTX_ctrl) X(EVP_CipherFinal_ex)

struct CryptoFunctions {
    MUYOU_CRYPTO_FUNCTIONS(MUYOU_LAZY_SLOT)
};

}  // namespace detail

// The functions, the library opened at the first call (thread-safe); null when it cannot be
// opened, cryptoError() then saying why.
const detail::CryptoFunctions* crypto();
const std::string& cryptoError();
// crypto(), or std::runtime_error with cryptoError().
const detail::CryptoFunctions& requireCrypto();

// Fills `bytes` from the library's cryptographically secure generator; false when it fails.
bool randomBytes(std::span<unsigned char> bytes);

}  // namespace platform
