/*
 * Turns a package into a GET or a form POST, starts it, and keeps an entry for it in inFlight_
 * until it reports back or is cancelled. Both kinds of request pass through send, which files the
 * entry, installs the two handlers and starts the request. Entries are keyed by a running ticket,
 * so two requests with the same identifier stay apart. They refer to their requests weakly, so the
 * map is swept before it is searched or counted.
 */
#include "net/engine/JJHTTPClient.h"

#include <string_view>

#include "net/CommonRequestService.h"
#include "net/engine/JJHTTPHelper.h"
#include "net/engine/JJRequestPackage.h"

namespace muyou {

using platform::http::Request;

namespace {

bool beginsWithHttp(const std::string& text) {
    return text.starts_with("http");
}

// "%" is among the permitted characters, so escapes already in the text survive. Bytes from 0x80
// up match nothing here and get escaped.
bool mayStandInURL(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    return std::string_view("-._~:/?#[]@!$&'()*+,;=%").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

JJHTTPClient& JJHTTPClient::sharedHTTPClient() {
    static JJHTTPClient client;
    return client;
}

std::string JJHTTPClient::escapeForURL(const std::string& text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char ch : text) {
        // Plain char may be signed; without the cast a byte such as 0xC3 could be negative and
        // index outside digits. As unsigned, 0xC3 gives digits[12] and digits[3], "%C3".
        const auto c = static_cast<unsigned char>(ch);
        if (mayStandInURL(c)) {
            out += ch;
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 0xF];
        }
    }
    return out;
}

std::string JJHTTPClient::getURL(const JJRequestPackage& package) {
    std::string address = package.path.value_or("");
    if (package.params.is_object() && !package.params.empty()) {
        char separator = '?';
        for (const auto& [key, value] : package.params.items()) {
            address += separator;
            separator = '&';
            address += platform::http::percentEncode(key);
            address += '=';
            address += platform::http::percentEncode(CommonRequestService::fieldText(value));
        }
    }
    if (!beginsWithHttp(address)) address = JJHTTPHelper::serverAddress() + address;
    // This pass leaves "%" alone, so an "&" inside a value, already "%26" by now, does not turn
    // into "%2526".
    return escapeForURL(address);
}

std::string JJHTTPClient::postURL(const JJRequestPackage& package) {
    const std::string path = package.path.value_or("");
    return beginsWithHttp(path) ? path : JJHTTPHelper::serverAddress() + "/" + path;
}

void JJHTTPClient::getWithRequestPackage(const JJRequestPackage& package, Callback callback) {
    send(Request::get(getURL(package)), package, std::move(callback));
}

void JJHTTPClient::postWithRequestPackage(const JJRequestPackage& package, Callback callback) {
    auto request = Request::formPost(postURL(package));
    if (package.params.is_object()) {
        for (const auto& [key, value] : package.params.items()) {
            request->setField(key, CommonRequestService::fieldText(value));
        }
    }
    if (package.postData) {
        request->addFile({.fieldName = postDataPartName, .fileName = postDataFileName, .contentType = {},
                          .data = *package.postData});
        request->addHeader("Content-Disposition", postDataDisposition);
    }
    send(request, package, std::move(callback));
}

void JJHTTPClient::send(const std::shared_ptr<Request>& request, const JJRequestPackage& package,
                        Callback callback) {
    const std::uint64_t ticket = nextTicket_++;
    std::string identifier = package.reqeustPathIdentifer();
    // Filed before start, so a handler finds its entry to erase. The identifier is copied here and
    // moved into the result afterwards; the other order would file an empty one. A package without
    // a caller is filed under the empty text.
    inFlight_.emplace(ticket, InFlight{package.callerIdentifer.value_or(""), identifier, request});
    request->setTimeout(timeout);

    // The handlers hold the request weakly: the shared queue holds it until it has ended.
    auto finished = std::make_shared<JJFinishedRequest>();
    finished->identifier = std::move(identifier);
    finished->url = request->fullUrl();
    auto shared = std::make_shared<Callback>(std::move(callback));
    // The handlers capture this, so the client must outlive its requests; the static in
    // sharedHTTPClient lasts until the program exits.
    request->setCompletion([this, ticket, finished, shared](const platform::http::Response& response) {
        // Erased before the callback, which may then send, cancel or count requests without
        // meeting this one. After a cancel the entry is already gone, and erasing a missing ticket
        // does nothing.
        inFlight_.erase(ticket);
        finished->statusCode = response.status;
        finished->responseData = response.body;
        if (*shared) (*shared)(*finished);
    });
    request->setFailure([this, ticket, finished, shared](const platform::http::Failure& failure) {
        inFlight_.erase(ticket);
        // The status stays 0 and the data empty here; the error is what marks the exchange as
        // failed.
        finished->error = failure;
        if (*shared) (*shared)(*finished);
    });
    request->start();
}

std::int32_t JJHTTPClient::cancelRequestWithIdentifier(const std::string& identifier) {
    forgetVanished();
    std::int32_t cancelled = 0;
    for (auto it = inFlight_.begin(); it != inFlight_.end();) {
        if (it->second.caller != identifier && it->second.identifier != identifier) {
            ++it;
            continue;
        }
        // Cancelling reports on a later turn of the loop; the entry goes now, so a second
        // cancel does not count it again.
        auto request = it->second.request.lock();
        // The request was locked first because erasing destroys the weak reference. Taking the
        // iterator that erase returns keeps the loop valid.
        it = inFlight_.erase(it);
        if (request && !request->isFinished()) {
            request->cancel();
            ++cancelled;
        }
    }
    return cancelled;
}

std::size_t JJHTTPClient::requestsInFlight() {
    forgetVanished();
    return inFlight_.size();
}

void JJHTTPClient::forgetVanished() {
    // Otherwise entries leave the map through a handler or a cancel, so a request released without
    // either would be counted for good.
    std::erase_if(inFlight_, [](const auto& entry) { return entry.second.request.expired(); });
}

}  // namespace muyou
