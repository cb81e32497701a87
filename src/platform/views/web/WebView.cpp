/*
 * Loads a page over HTTP and reduces it to a title, a status and a load state, from which draw()
 * paints one centred text. loadURL() and reload() both pass through stopLoading() and start(); the
 * request's answer then ends in finished() or failed(). Each callback holds a weak pointer and the
 * serial number of its load, and does nothing once the view is gone or the serial has moved on.
 * The title comes from a tolerant text scan, not from an HTML parser.
 */
#include "platform/views/web/WebView.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

#include "platform/core/Log.h"
#include "platform/core/Utf8.h"
#include "platform/core/RunLoop.h"
#include "platform/http/HttpClient.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebAddress.h"

namespace platform {

namespace {

// std::tolower is undefined for negative values, which the bytes of non-ASCII text can be where
// char is signed; hence the cast.
char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Where `needle` (lower case) starts in `text` at or after `from`, ignoring case; npos if not.
std::size_t findNoCase(const std::string& text, std::string_view needle, std::size_t from = 0) {
    if (needle.size() > text.size()) return std::string::npos;
    for (std::size_t i = from; i + needle.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
        if (k == needle.size()) return i;
    }
    return std::string::npos;
}

// Decodes the character reference at text[i] == '&' into `out`; returns the index after it, or
// i + 1 (having copied the '&') when it is not one.
std::size_t decodeReference(const std::string& text, std::size_t i, std::string& out) {
    const std::size_t semicolon = text.find(';', i);
    // A semicolon more than 10 characters away is taken to belong to later text, so a bare '&'
    // stays as written.
    if (semicolon == std::string::npos || semicolon - i > 10) {
        out += '&';
        return i + 1;
    }
    const std::string name = text.substr(i + 1, semicolon - i - 1);
    static const std::pair<const char*, char32_t> named[] = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", 0xA0},
    };
    for (const auto& [entity, code] : named) {
        if (name == entity) {
            appendUtf8(out, code);
            return semicolon + 1;
        }
    }
    // For "&#20320;" the name is "#20320" and the digits are "20320", which is U+4F60; an x after
    // the '#' switches to base 16.
    if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string digits = name.substr(hex ? 2 : 1);
        const bool valid = !digits.empty() && std::all_of(digits.begin(), digits.end(), [&](char c) {
            return hex ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c));
        });
        // Eight digits fit 32 bits in either base, and all are known to be valid, so std::stoul
        // cannot throw here.
        if (valid && digits.size() <= 8) {
            // A reference to NUL reads as the replacement character, as a browser reads it.
            const auto code = static_cast<char32_t>(std::stoul(digits, nullptr, hex ? 16 : 10));
            appendUtf8(out, code == 0 ? char32_t(0xFFFD) : code);
            return semicolon + 1;
        }
    }
    // Only the '&' is copied; the caller goes on right after it, so an unknown name such as
    // "&copy;" comes out unchanged.
    out += '&';
    return i + 1;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

}  // namespace

// Finds the element, then drops tags and decodes references in one pass, so an escaped angle
// bracket ends up as text and is not mistaken for a tag. Blanks are collapsed last, which also
// covers blanks that came from references.
std::string htmlTitle(const std::string& html) {
    std::size_t open = 0;
    for (;;) {
        open = findNoCase(html, "<title", open);
        if (open == std::string::npos) return {};
        const char next = open + 6 < html.size() ? html[open + 6] : '\0';
        if (next == '>' || isBlank(next)) break;
        open += 6;  // "<titles>" and the like are other tags
    }
    // Skips any attributes of the tag.
    const std::size_t contentStart = html.find('>', open);
    if (contentStart == std::string::npos) return {};
    // Without an end tag the rest of the page counts as the title. In both cases close lies beyond
    // contentStart, so the length below cannot wrap around.
    std::size_t close = findNoCase(html, "</title", contentStart);
    if (close == std::string::npos) close = html.size();
    const std::string raw = html.substr(contentStart + 1, close - contentStart - 1);

    std::string text;
    for (std::size_t i = 0; i < raw.size();) {
        if (raw[i] == '<') {
            const std::size_t end = raw.find('>', i);
            i = end == std::string::npos ? raw.size() : end + 1;
        } else if (raw[i] == '&') {
            i = decodeReference(raw, i, text);
        } else {
            text += raw[i++];
        }
    }
    std::string collapsed;
    for (char c : text) {
        if (isBlank(c)) {
            // Leading blanks add nothing and a run adds one space, so at most one trailing space
            // is left to remove. A no-break space is not a blank here and survives.
            if (!collapsed.empty() && collapsed.back() != ' ') collapsed += ' ';
        } else {
            collapsed += c;
        }
    }
    if (!collapsed.empty() && collapsed.back() == ' ') collapsed.pop_back();
    return collapsed;
}

WebView::WebView() : WebView(Rect()) {}

WebView::WebView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
}

WebView::~WebView() {
    // Handlers are cleared before cancelling, so that cancel() cannot call back into a view being
    // destroyed.
    if (request_) {
        request_->clearHandlers();
        request_->cancel();
    }
}

void WebView::loadURL(const std::string& url) {
    requested_.push_back(url);
    // A refused address stays in the record, but the page shown or loading is left alone.
    if (auto d = delegate(); d && !d->shouldStartLoad(*this, url)) return;
    stopLoading();
    url_ = url;
    start();
}

// Repeats the current address without asking the delegate or recording it again.
void WebView::reload() {
    if (url_.empty()) return;
    stopLoading();
    start();
}

void WebView::stopLoading() {
    // Calls already posted to the main loop cannot be withdrawn; the new serial makes them do
    // nothing.
    ++serial_;
    if (request_) {
        request_->clearHandlers();
        request_->cancel();
        request_.reset();
    }
    // A page that has loaded or failed keeps its state; only a load cut short returns to Idle.
    if (state_ == LoadState::Loading) state_ = LoadState::Idle;
}

void WebView::start() {
    setNeedsDisplay();
    title_.clear();
    error_.clear();
    status_ = 0;
    state_ = LoadState::Loading;
    const unsigned serial = ++serial_;
    // The view must be owned by a shared pointer by now: with an empty self no callback acts, and
    // the state stays at Loading.
    const std::weak_ptr<WebView> self = std::static_pointer_cast<WebView>(weakView().lock());
    RunLoop::main().post([self, serial] {
        auto view = self.lock();
        if (!view || view->serial_ != serial) return;
        if (auto d = view->delegate()) d->didStartLoad(*view);
    });
    if (!isWebURL(url_)) {
        // Posted like the start notice, so a bad address also leaves loadURL() in the Loading
        // state and fails on a later turn.
        RunLoop::main().post([self, serial] {
            auto view = self.lock();
            if (view && view->serial_ == serial) view->failed("unsupported URL");
        });
        return;
    }
    request_ = http::Request::get(url_);
    request_->setCompletion([self, serial](const http::Response& response) {
        auto view = self.lock();
        if (view && view->serial_ == serial) {
            view->finished(response.status, response.header("Content-Type"), response.bodyText());
        }
    });
    request_->setFailure([self, serial](const http::Failure& failure) {
        auto view = self.lock();
        if (view && view->serial_ == serial) view->failed(failure.message);
    });
    request_->start();
}

void WebView::finished(long status, const std::string& contentType, const std::string& body) {
    // Released before the delegate is told, because the delegate may start a new load that sets
    // request_ again.
    request_.reset();
    status_ = status;
    // "text/html; charset=utf-8" and "application/xhtml+xml" both match. The body is searched only
    // when the answer names no type; other content gets no title.
    const bool html = findNoCase(contentType, "html") != std::string::npos ||
                      (contentType.empty() && findNoCase(body, "<html") != std::string::npos);
    title_ = html ? htmlTitle(body) : std::string();
    state_ = LoadState::Loaded;
    setNeedsDisplay();
    // Keeps the view alive through the call, in which the delegate may let go of it.
    const auto keep = weakView().lock();
    if (auto d = delegate()) d->didFinishLoad(*this);
}

void WebView::draw(cairo_t* cr, const Rect&) {
    const Rect b = bounds();
    // At 40 points or less the two margins leave no width for text.
    if (state_ != LoadState::Loaded || title_.empty() || b.width() <= 2 * titleMargin) return;
    TextStyle style;
    style.font = Font::system(titleFontSize);
    style.color = Color::rgb(150, 150, 150);
    style.alignment = TextAlignment::Center;
    const Size area{b.width() - 2 * titleMargin, b.height()};
    const TextLayout layout(title_, style, area);
    // In bounds 100 points high, a text 20 points high starts 40 points down.
    layout.draw(cr, {b.x() + titleMargin, b.y() + (b.height() - layout.size().height) / 2});
}

void WebView::failed(const std::string& error) {
    request_.reset();
    // Gives error() a text after every failure, even when the client's message is empty.
    error_ = error.empty() ? "failed" : error;
    state_ = LoadState::Failed;
    logf("WebView: {} failed: {}", url_, error_);
    const auto keep = weakView().lock();
    if (auto d = delegate()) d->didFailLoad(*this, error_);
}

}  // namespace platform
