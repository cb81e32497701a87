#include "platform/core/Keychain.h"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>


#include "platform/core/CryptoLibrary.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

// The secrets file is nonce | ciphertext | tag; the plaintext is a CBOR map of names to byte
// strings, so any secret survives byte for byte.
constexpr std::size_t kKeySize = 32, kNonceSize = 12, kTagSize = 16;
constexpr std::string_view kFormat = "keychain 1";  // authenticated with every file

using Key = std::array<unsigned char, kKeySize>;

// The decrypted store of one home's secrets file, guarded by keychainMutex.
struct Cache {
    fs::path file;
    std::optional<Key> key;  // none until the key file exists
    Json secrets;
};

std::mutex keychainMutex;
std::optional<Cache> cache;

fs::path folder() { return Sandbox::home() / "Library/Keychain"; }
fs::path secretsFile() { return folder() / "secrets"; }

unsigned char* bytesOf(std::string& text) { return reinterpret_cast<unsigned char*>(text.data()); }

// The store's key. When `create`, a missing or damaged key is replaced by a new random one.
std::optional<Key> loadKey(bool create) {
    const auto file = folder() / "key";
    Key key;
    if (auto stored = readWholeFile(file); stored && stored->size() == kKeySize) {
        std::copy(stored->begin(), stored->end(), key.begin());
        return key;
    }
    if (!create) return std::nullopt;
    if (!randomBytes(key)) {
        logLine(LogLevel::Error, "Keychain: no random bytes for a new key");
        return std::nullopt;
    }
    std::error_code ec;
    fs::create_directories(folder().parent_path(), ec);
    ::mkdir(folder().c_str(), 0700);
    const std::string_view bytes(reinterpret_cast<const char*>(key.data()), kKeySize);
    if (!replaceFileAtomically(file, bytes, /*flush=*/true)) return std::nullopt;
    return key;
}

// AES-256-GCM of `in` into `out` (as long as `in`). Sealing writes the tag; opening checks it
// and fails when the nonce, the ciphertext, the tag or the format were changed.
bool gcm(bool seal, const Key& key, const unsigned char* nonce, std::span<const unsigned char> in,
         unsigned char* out, unsigned char* tag) {
    const auto* c = crypto();
    if (!c) {
        logError("Keychain: {}", cryptoError());
        return false;
    }
    const std::unique_ptr<EVP_CIPHER_CTX, void (*)(EVP_CIPHER_CTX*)> ctx(c->EVP_CIPHER_CTX_new(),
                                                                         c->EVP_CIPHER_CTX_free);
    int n = 0, last = 0;
    return ctx && in.size() <= INT_MAX &&
           c->EVP_CipherInit_ex(ctx.get(), c->EVP_aes_256_gcm(), nullptr, key.data(), nonce, seal) == 1 &&
           c->EVP_CipherUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(kFormat.data()),
                               static_cast<int>(kFormat.size())) == 1 &&
           c->EVP_CipherUpdate(ctx.get(), out, &n, in.data(), static_cast<int>(in.size())) == 1 &&
           (seal || c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1) &&
           c->EVP_CipherFinal_ex(ctx.get(), out + n, &last) == 1 &&
           (!seal || c->EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, tag) == 1);
}

// The stored secrets; empty when there are none or the file fails authentication.
Json readSecrets(const std::optional<Key>& key) {
    auto sealed = readWholeFile(secretsFile());
    if (!sealed) return Json::object();
    if (key && sealed->size() >= kNonceSize + kTagSize) {
        unsigned char* nonce = bytesOf(*sealed);
        const std::span body(nonce + kNonceSize, sealed->size() - kNonceSize - kTagSize);
        std::vector<unsigned char> plain(body.size());
        if (gcm(false, *key, nonce, body, plain.data(), body.data() + body.size())) {
            Json secrets = Json::from_cbor(plain, /*strict=*/true, /*allow_exceptions=*/false);
            if (secrets.is_object()) return secrets;
        }
    }
    logWarning("Keychain: {} cannot be authenticated; reading it as empty", secretsFile().string());
    return Json::object();
}

bool writeSecrets(const Key& key, const Json& secrets) {
    const std::vector<std::uint8_t> plain = Json::to_cbor(secrets);
    std::string sealed(kNonceSize + plain.size() + kTagSize, '\0');
    unsigned char* nonce = bytesOf(sealed);
    unsigned char* body = nonce + kNonceSize;
    if (!randomBytes({nonce, kNonceSize}) || !gcm(true, key, nonce, plain, body, body + plain.size())) {
        logLine(LogLevel::Error, "Keychain: cannot encrypt the secrets");
        return false;
    }
    return replaceFileAtomically(secretsFile(), sealed, /*flush=*/true);
}

// The store of the current home, read and decrypted at the first call. keychainMutex held.
Cache& loaded() {
    fs::path file = secretsFile();
    if (!cache || cache->file != file) {
        auto key = loadKey(false);
        Json secrets = readSecrets(key);
        cache = Cache{std::move(file), std::move(key), std::move(secrets)};
    }
    return *cache;
}

// Writes `secrets` and keeps them when the file holds them. keychainMutex held.
bool store(Cache& current, Json secrets) {
    if (!current.key) current.key = loadKey(true);
    if (!current.key || !writeSecrets(*current.key, secrets)) return false;
    current.secrets = std::move(secrets);
    return true;
}

}  // namespace

std::optional<std::string> Keychain::get(const std::string& key) {
    std::lock_guard lock(keychainMutex);
    const Json& secrets = loaded().secrets;
    const auto it = secrets.find(key);
    if (it == secrets.end() || !it->is_binary()) return std::nullopt;
    return std::string(it->get_binary().begin(), it->get_binary().end());
}

bool Keychain::set(const std::string& key, const std::string& value) {
    std::lock_guard lock(keychainMutex);
    Cache& current = loaded();
    Json secrets = current.secrets;
    secrets[key] = Json::binary(std::vector<std::uint8_t>(value.begin(), value.end()));
    return store(current, std::move(secrets));
}

bool Keychain::remove(const std::string& key) {
    std::lock_guard lock(keychainMutex);
    Cache& current = loaded();
    if (!current.secrets.contains(key)) return true;
    Json secrets = current.secrets;
    secrets.erase(key);
    return store(current, std::move(secrets));
}

void Keychain::forgetCache() {
    std::lock_guard lock(keychainMutex);
    cache.reset();
}

}  // namespace platform
