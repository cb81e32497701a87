#pragma once
// libcrypto, opened on first use (platform/core/LazyLibrary.h): digests, HMAC, base64, the
// keychain's cipher, RSA signatures and random bytes. Nothing the program does before its first screen needs it.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/pem.h>
#include <openssl/rand.h>

#include "platform/core/LazyLibrary.h"

namespace platform {

namespace detail {

#define MUYOU_CRYPTO_FUNCTIONS(X)                                                                   \
    X(EVP_MD_fetch) X(EVP_Digest) X(EVP_sha1) X(HMAC) X(EVP_EncodeBlock) X(RAND_bytes)              \
    X(EVP_CIPHER_CTX_new) X(EVP_CIPHER_CTX_free) X(EVP_CipherInit_ex) X(EVP_aes_256_gcm)            \
    X(EVP_CipherUpdate) X(EVP_CIPHER_CTX_ctrl) X(EVP_CipherFinal_ex) X(EVP_DecodeBlock)            \
    X(BIO_new_mem_buf) X(BIO_free) X(PEM_read_bio_PrivateKey) X(PEM_read_bio_PUBKEY)                \
    X(EVP_PKEY_free) X(EVP_PKEY_get_base_id) X(EVP_PKEY_get_size) X(EVP_PKEY_CTX_new)                \
    X(EVP_PKEY_CTX_free) X(EVP_PKEY_check) X(EVP_MD_CTX_new) X(EVP_MD_CTX_free)                      \
    X(EVP_DigestSignInit) X(EVP_DigestSign) X(EVP_DigestVerifyInit) X(EVP_DigestVerify)                \
    X(EVP_PKEY_Q_keygen) X(BIO_new) X(BIO_s_mem) X(BIO_ctrl) X(PEM_write_bio_PrivateKey)              \
    X(PEM_write_bio_PUBKEY)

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
// `count` characters of `alphabet` (at most 256 of them), each equally likely, from the same
// generator; std::runtime_error when it fails.
std::string randomCharacters(std::string_view alphabet, std::size_t count);

}  // namespace platform
