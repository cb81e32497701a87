/*
 * Makes one libcurl easy handle per call, performs the exchange on the calling thread and returns
 * what the two callbacks gathered. The callbacks write through pointers to locals of postAndWait,
 * which stay in place until the transfer is over. The handle and the header list are freed by
 * their owners on return, after a failure too.
 */
#include "platform/http/BlockingPost.h"

#include <chrono>
#include <memory>

#include "platform/http/CurlLibrary.h"

namespace platform::http {

namespace {

struct Sink {
    std::vector<std::uint8_t>* body;
    std::size_t limit;
    bool tooLarge = false;
};

std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& sink = *static_cast<Sink*>(userData);
    const std::size_t length = size * count;
    // Checked before the bytes are added, so the body holds at most the limit: with a limit of 100
    // and 90 held, 10 more fit and 11 stop the exchange. The flag is needed because libcurl itself
    // reports only a write error.
    if (sink.body->size() + length > sink.limit) {
        sink.tooLarge = true;
        return 0;  // stops the exchange
    }
    sink.body->insert(sink.body->end(), data, data + length);
    return length;
}

std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* userData) {
    auto& headers = *static_cast<std::vector<Header>*>(userData);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        headers.clear();  // a new answer after a redirect or a "100 Continue"
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // The line comes with its line end, so the value is trimmed on both sides. The blank line
        // that closes the headers has no colon and adds nothing.
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
            value.remove_suffix(1);
        headers.push_back({std::string(line.substr(0, colon)), std::string(value)});
    }
    // Any other count would make libcurl end the transfer with an error, so lines that add no
    // header count as taken too.
    return size * count;
}

}  // namespace

std::optional<Response> postAndWait(const std::string& url, const std::string& body,
                                    const std::vector<Header>& headers, Duration timeout, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<Response> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    const detail::CurlFunctions* curl = detail::curl();
    if (!curl) return fail(detail::curlError());

    std::unique_ptr<CURL, decltype(curl->easy_cleanup)> easy(curl->easy_init(), curl->easy_cleanup);
    if (!easy) return fail("libcurl could not make a handle");
    curl_slist* list = nullptr;
    for (const Header& header : headers) list = curl->slist_append(list, (header.name + ": " + header.value).c_str());
    list = curl->slist_append(list, "Expect:");  // no "100 Continue" round trip
    std::unique_ptr<curl_slist, decltype(curl->slist_free_all)> headerList(list, curl->slist_free_all);

    Response response;
    Sink sink{&response.body, Client::shared().maxReplyBytes()};
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count();
    CURL* h = easy.get();
    curl->easy_setopt(h, CURLOPT_URL, url.c_str());
    curl->easy_setopt(h, CURLOPT_POST, 1L);
    // libcurl keeps this pointer rather than a copy, so body must stay unchanged until the
    // transfer ends. The explicit size below lets it contain zero bytes.
    curl->easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl->easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl->easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    // libcurl takes 0 as no time limit, so a timeout of zero or less becomes 1 ms.
    curl->easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(millis > 0 ? millis : 1));
    curl->easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl->easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(h, CURLOPT_WRITEFUNCTION, collectBody);
    curl->easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl->easy_setopt(h, CURLOPT_HEADERFUNCTION, collectHeader);
    curl->easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);

    const CURLcode code = curl->easy_perform(h);
    // Asked before code, since the stopped transfer leaves an error there too, with a less exact
    // text.
    if (sink.tooLarge) return fail("the reply is longer than the limit");
    if (code != CURLE_OK) return fail(curl->easy_strerror(code));
    curl->easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    char* effective = nullptr;
    if (curl->easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective) response.effectiveUrl = effective;
    return response;
}

}  // namespace platform::http
