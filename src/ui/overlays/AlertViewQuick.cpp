/*
 * Builds a platform alert from its texts, shows it at once and hands it back, so that the caller
 * can still reach it afterwards.
 */
#include "ui/overlays/AlertViewQuick.h"

#include <vector>

namespace muyou {

std::shared_ptr<platform::AlertView> showWithTitle(const std::string& title, const std::string& message,
                                                   std::weak_ptr<platform::AlertViewDelegate> delegate,
                                                   const std::string& cancelButtonTitle,
                                                   const std::string& otherButtonTitle) {
    std::vector<std::string> others;
    // Without this test an empty title would still be passed on as an entry.
    if (!otherButtonTitle.empty()) others.push_back(otherButtonTitle);
    auto alert = std::make_shared<platform::AlertView>(title, message, std::move(delegate), cancelButtonTitle, others);
    alert->show();
    return alert;
}

}  // namespace muyou
