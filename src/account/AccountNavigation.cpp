/*
 * Leads from the account screens to the application's tab bar and to the agreement page; both do
 * nothing when the frame or navigation stack they need is absent.
 */
#include "account/AccountNavigation.h"

#include "frame/AppFrame.h"
#include "net/CommonRequestService.h"
#include "settings/WebViewController.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

void installNewTabBar(std::optional<int> selectedIndex) {
    auto app = AppFrame::shared();
    if (!app) return;  // no application frame (a screen shown on its own)
    std::optional<std::size_t> index;
    // A negative index counts as none given; cast directly, -1 would become a huge position.
    if (selectedIndex && *selectedIndex >= 0) index = static_cast<std::size_t>(*selectedIndex);
    app->installNewTabBar(index);
}

void pushUserAgreement(BaseViewController& screen) {
    auto page = std::make_shared<WebViewController>();
    page->setTitle("用户使用协议");
    page->urlString = APIBaseURL() + "porweb.html";
    if (auto* navigation = screen.navigationController()) navigation->pushViewController(page, true);
}

}  // namespace muyou
