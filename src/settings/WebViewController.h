#pragma once
// One web page: the opener sets `title` (the navigation title) and `urlString`, then pushes the
// screen; when its view loads a white web view fills it, scales the page to fit and loads
// `urlString`. It offers no other action and reports no failed load.

#include <memory>
#include <string>

#include "ui/BaseViewController.h"

namespace platform {
class WebView;
}

namespace muyou {

class WebViewController : public BaseViewController {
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
