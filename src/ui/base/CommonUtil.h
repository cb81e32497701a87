#pragma once
// Application-wide shortcuts: a transient message and a one-button alert on the key window, the
// photo-library and camera permission tests, a small store of values under "DATA_CACHE_" keys, a
// waiting icon over the whole window and the device model's name. Main thread only.
//
// The store: a caller's key K lives under "DATA_CACHE_K", apart from the plain K that other code
// may keep. Secrets never go to the defaults file: the password key ("kSavingKeyP") is kept in
// the platform keychain under the same formed key, and reading and clearing it go there too;
// every other key is kept in the user defaults, which are written to the disk at each change.

#include <optional>
#include <string>

#include "platform/core/UserDefaults.h"

namespace muyou {

class CommonUtil {
public:
    // The key prefix of the store and the tag of the waiting icon.
    static constexpr const char* dataCachePrefix = "DATA_CACHE_";
    static constexpr int waitingIconTag = 5001;

    // A transient message centred on the key window, `offset` points below its centre, for
    // max(0.04 x the message's height, 2) seconds. Nothing happens without a key window.
    static void showMessage(const std::string& text, double offset = 0);
    // An alert titled "提示" with the text and one button "确认".
    static void showAlert(const std::string& text);

    // Whether the photo library, or the camera, may be used: yes on systems before 6.0 (library)
    // or 7.0 (camera), and when access is authorised or not yet asked (the system asks then).
    static bool hasAlbumAccess();
    static bool hasCameraAccess();

    // "DATA_CACHE_" followed by the key.
    static std::string formedKey(const std::string& key);
    // Whether the key's value is a secret kept in the keychain.
    static bool isSecretKey(const std::string& key);
    // Stores the value and writes it to the disk at once. A secret must be a text; false (with
    // the reason in the log, never the value) when it is not, or when it could not be written.
    static bool saveDataWithKey(const std::string& key, const platform::PlistValue& value);
    // The value stored under the key; none when there is none.
    static std::optional<platform::PlistValue> getDataWithKey(const std::string& key);
    // Removes the value and writes the change to the disk at once.
    static void clearDataWithKey(const std::string& key);

    // A 60 x 60 dark box with a spinning indicator, tagged waitingIconTag, 30 points above the
    // key window's centre; replaces the one shown before.
    static void showWaitingIconOnWindow();
    // Removes the waiting icon; nothing happens when there is none.
    static void dismissWaitingIconOnWindow();

    // The device model's name ("iPhone_4" for "iPhone3,1"); an unknown model's identifier as it is.
    static std::string getMachine();
};

}  // namespace muyou
