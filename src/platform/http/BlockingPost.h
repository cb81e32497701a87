#pragma once
// A POST that holds the calling thread until its answer has come, or its time is up: for the few
// exchanges that must finish before the caller goes on. Nothing else of the main loop runs
// meanwhile, so the answering server must not live on the calling thread's loop. The reply body
// is limited as the HTTP client limits it ("MaxReplyBytes").

#include <optional>
#include <string>
#include <vector>

#include "platform/core/Clock.h"
#include "platform/http/HttpClient.h"

namespace platform::http {

// Posts `body` to `url` with `headers` (in order), ignoring any cached data. The answer whatever
// its status; none on a transport failure, a time-out or a body past the limit (`error` says which).
std::optional<Response> postAndWait(const std::string& url, const std::string& body,
                                    const std::vector<Header>& headers, Duration timeout,
                                    std::string* error = nullptr);

}  // namespace platform::http
