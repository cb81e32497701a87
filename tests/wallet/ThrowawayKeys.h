#pragma once
// A throwaway 1024-bit RSA key pair as the payment settings hold keys: one line of base64 each
// (PKCS#8 private key, subject public key info), without marker lines.

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <string>

namespace muyou::test {

struct ThrowawayKeys {
    std::string privateKey, publicKey;

    static ThrowawayKeys make() {
        EVP_PKEY* key = EVP_RSA_gen(1024);
        BIO* privateBio = BIO_new(BIO_s_mem());
        BIO* publicBio = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(privateBio, key, nullptr, nullptr, 0, nullptr, nullptr);
        PEM_write_bio_PUBKEY(publicBio, key);
        ThrowawayKeys keys{oneLine(privateBio), oneLine(publicBio)};
        BIO_free(privateBio);
        BIO_free(publicBio);
        EVP_PKEY_free(key);
        return keys;
    }

private:
    static std::string oneLine(BIO* bio) {
        char* data = nullptr;
        const long length = BIO_get_mem_data(bio, &data);
        const std::string pem(data, static_cast<std::size_t>(length));
        std::string line;
        for (std::size_t at = 0; at < pem.size();) {
            std::size_t end = pem.find('\n', at);
            if (end == std::string::npos) end = pem.size();
            const std::string row = pem.substr(at, end - at);
            if (!row.starts_with("-----")) line += row;
            at = end + 1;
        }
        return line;
    }
};

}  // namespace muyou::test
