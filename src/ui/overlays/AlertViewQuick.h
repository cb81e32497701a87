#pragma once
// A plain alert in one call.

#include <memory>
#include <string>

#include "platform/views/overlays/AlertView.h"

namespace muyou {

// A plain alert with these (one other title, none when empty), shown on the key window.
std::shared_ptr<platform::AlertView> showWithTitle(const std::string& title, const std::string& message,
                                                   std::weak_ptr<platform::AlertViewDelegate> delegate,
                                                   const std::string& cancelButtonTitle,
                                                   const std::string& otherButtonTitle);

}  // namespace muyou
