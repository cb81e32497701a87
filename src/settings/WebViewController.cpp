/*
 * Fills the screen with a web view and starts loading the opener's address.
 */
#include "settings/WebViewController.h"

#include "platform/views/web/WebView.h"

namespace muyou {

using namespace platform;

void WebViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    webView_ = View::make<WebView>(view()->bounds());
    webView_->setAutoresizingMask(FlexibleWidth | FlexibleHeight);
    webView_->setBackgroundColor(Color::whiteColor());
    webView_->setScalesPageToFit(true);
    webView_->setDelegate(std::static_pointer_cast<WebViewController>(shared_from_this()));
    view()->addSubview(webView_);
    // The address is read at this point, so it must be set before the view loads.
    webView_->loadURL(urlString);
}

}  // namespace muyou
