#pragma once
// A web view stand-in: it loads a page over the HTTP client, keeps the address of every page it
// was asked to load, and reads the page's title from the <title> element of an HTML answer. It
// draws no page: a white area (its background colour) showing, once a page has loaded, the
// page's title in small grey text at its centre, wrapped to its width. Load states go Idle ->
// Loading -> Loaded or Failed; an answer with any HTTP status is a loaded page (the server's
// error page), only a missing answer or an address that is not http or https fails. A new load
// stops the one under way without telling the delegate about it.
//
// Main thread only; the delegate's calls come on the main loop.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {

namespace http {
class Request;
}

class WebView;

// What a web view tells its delegate. The defaults do what "the delegate does not answer" means:
// loads go ahead, nothing else happens.
class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;
    virtual bool shouldStartLoad(WebView& webView, const std::string& url) {
        (void)webView, (void)url;
        return true;
    }
    virtual void didStartLoad(WebView& webView) { (void)webView; }
    virtual void didFinishLoad(WebView& webView) { (void)webView; }
    virtual void didFailLoad(WebView& webView, const std::string& error) { (void)webView, (void)error; }
};

class WebView : public View {
public:
    enum class LoadState { Idle, Loading, Loaded, Failed };

    WebView();
    explicit WebView(const Rect& frame);
    ~WebView() override;
    std::string className() const override { return "WebView"; }

    // Asks the delegate, records the address, then loads it (Loading at once when allowed; the
    // delegate hears didStartLoad on the next turn of the main loop).
    void loadURL(const std::string& url);
    void reload();
    void stopLoading();

    // Every address loadURL() was given, in order (refused ones too).
    const std::vector<std::string>& requestedURLs() const { return requested_; }
    // The address of the page shown or loading; empty before the first load.
    const std::string& url() const { return url_; }
    LoadState loadState() const { return state_; }
    bool isLoading() const { return state_ == LoadState::Loading; }
    // The page's title (its <title> text, entities decoded, blanks collapsed); empty when the
    // page has none or is not loaded.
    const std::string& title() const { return title_; }
    // The HTTP status of the page shown (0 before an answer).
    long statusCode() const { return status_; }
    // Why the last load failed; empty unless Failed.
    const std::string& error() const { return error_; }

    bool scalesPageToFit() const { return scalesPageToFit_; }
    void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }

    std::shared_ptr<WebViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The loaded page's title, centred.
    void draw(cairo_t* cr, const Rect& rect) override;
    // The title's look: 12-pt system font, grey, within 20 points of each side.
    static constexpr double titleFontSize = 12;
    static constexpr double titleMargin = 20;

private:
    void start();
    void finished(long status, const std::string& contentType, const std::string& body);
    void failed(const std::string& error);

    std::vector<std::string> requested_;
    std::string url_, title_, error_;
    long status_ = 0;
    LoadState state_ = LoadState::Idle;
    bool scalesPageToFit_ = false;
    std::weak_ptr<WebViewDelegate> delegate_;
    std::shared_ptr<http::Request> request_;
    unsigned serial_ = 0;  // of the load under way, so a stopped one's answer is dropped
};

// The text of the first <title> element of an HTML page: tags inside it dropped, character
// references (&amp; &#20320; &#x4F60;) decoded, runs of white space collapsed to one space and
// trimmed. Empty when there is none.
std::string htmlTitle(const std::string& html);

}  // namespace platform
