#pragma once
// One web page: the opener sets `title` (the navigation title) and `urlString`, then pushes the
// screen; when its view loads a white web view fills it, scales the page to fit and loads
// `urlString`. The screen is the web view's delegate and lets every load go ahead. It offers no
// other action and reports no failed load: an address that cannot load leaves the page white.

#include <memory>
#include <string>

#include "platform/views/web/WebView.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class WebViewController : public BaseViewController, public platform::WebViewDelegate {
public:
    std::string className() const override { return "WebViewController"; }

    std::string urlString;

    // The web view, once the view has loaded.
    platform::WebView* webView() const { return webView_.get(); }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<platform::WebView> webView_;
};

}  // namespace muyou
