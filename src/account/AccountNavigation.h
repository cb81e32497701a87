#pragma once
// Where the account screens reach the application frame: the new tab bar that a sign-in makes
// the window's root, and the user agreement's web page. Internal to the account screens.

#include <optional>

namespace muyou {

class BaseViewController;

// A new tab bar stored as the application frame's (frame/AppFrame.h), on `selectedIndex` when given (else its
// first tab), made the window's root: every screen of the old root goes with it.
void installNewTabBar(std::optional<int> selectedIndex);

// Pushes the web page "用户使用协议" at APIBaseURL() + "porweb.html" on the screen's stack.
void pushUserAgreement(BaseViewController& screen);

}  // namespace muyou
