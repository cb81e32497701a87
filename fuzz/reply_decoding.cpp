// Any bytes as the body of an API reply: the request service's classification (the envelope, its
// code and message, the data handed to a handler, the depth limit of the JSON reader) and the
// poster's reading of an answer (status, content type, JSON). The first byte picks the status
// and content type the poster sees; the whole input is the body of both.

#include <array>
#include <cstdint>
#include <span>

#include "FuzzSupport.h"
#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"

namespace {

struct Answer {
    long status;
    const char* contentType;
};
constexpr std::array<Answer, 6> kAnswers = {{
    {200, "application/json"},
    {200, "text/html; charset=utf-8"},
    {201, " Text/JavaScript "},
    {200, "image/png"},
    {500, "application/json"},
    {299, ""},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::LogCapture quiet;
    const std::span<const std::uint8_t> body(data, size);

    auto outcome = muyou::RequestOutcome::fromBody(body);
    const auto status = outcome.status();
    using Kind = muyou::RequestOutcome::Kind;
    fuzz::require(outcome.kind == Kind::Accepted || outcome.kind == Kind::Refused || outcome.kind == Kind::Undecodable,
                  "a body is accepted, refused or undecodable");
    fuzz::require(outcome.reply.has_value() == (outcome.kind != Kind::Undecodable), "an envelope comes with a verdict");
    fuzz::require((status.networkStatus == 0) == outcome.accepted(), "status 0 only when accepted");
    const auto replyData = outcome.takeData();
    if (replyData) (void)replyData->dump();
    (void)muyou::refusalText(status);

    platform::http::Response response;
    const Answer answer = kAnswers[size ? data[0] % kAnswers.size() : 0];
    response.status = answer.status;
    response.headers.push_back({"Content-Type", answer.contentType});
    response.body.assign(data, data + size);
    const auto [reply, error] = muyou::HTTPManager::acceptReply(response);
    fuzz::require(reply.has_value() != error.has_value(), "a post gives a reply or an error");
    if (reply) (void)reply->dump();
    return 0;
}
