#pragma once
// Signing the user out on this device, in the steps both sign-outs share (the forced one when the
// account signs in elsewhere, and the one the user starts from the settings):
//
// leaveService() logs off from the IM kit at once, unbinding this device's token from the account
// (a failure is ignored: the client may be logged out already); drops the session, so every gate
// refuses again; removes the stored keys given, in their order, each from the store that holds it
// (social::remove: the keychain for the platform tokens, the defaults otherwise); and sets the
// push alias to "" with the tags left alone, so the service's notifications for the user stop
// reaching the device.
//
// It sits beside the stored credentials (account/StoredCredentials.h for the phone and password,
// account/SocialCredentials.h for the social keys), the values it removes.
//
// The caller then puts its screens back in the signed-out place and calls announce(), which posts
// "registerMyAccount" (no object, no user info) for the tab bar's signed-out look.

#include <functional>
#include <span>
#include <string_view>

namespace muyou::signout {

using KeyRemover = std::function<void(std::string_view key)>;

void leaveService(std::span<const char* const> keys, const KeyRemover& removeKey);
void leaveService(std::span<const char* const> keys);

void announce();

}  // namespace muyou::signout
