/*
 * Builds the field lists of the order requests, sends them as GETs and reads the decoded replies.
 * A caller pairs a path with the fields of one of the builders and hands both to sendOrderGet,
 * whose reply handler gets whatever JSON came back, refusals included. ordersOfListReply and
 * orderMoveOutcome then judge that reply by the same test, so lists and moves agree on what
 * success is. Nothing is kept between calls.
 */
#include "orders/OrderRequests.h"

#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "platform/core/Log.h"
#include "platform/http/HttpClient.h"

namespace muyou {

namespace {

constexpr const char* kRefusedWithoutText = "操作失败";

// Only a JSON number counts: 0 and 0.0 pass, the text "0" does not. The type is tested before
// get<double>, which would throw on text.
bool isErrorCodeZero(const Json& reply) {
    if (!reply.is_object()) return false;
    const auto code = reply.find("errorCode");
    return code != reply.end() && code->is_number() && code->get<double>() == 0;
}

}  // namespace

void sendOrderGet(const std::string& path, const OrderFields& fields, OrderReplyHandler onReply,
                  OrderFailureHandler onFailure) {
    auto request = platform::http::Request::get(APIBaseURL() + path);
    if (const auto token = CommonRequestService::sessionToken(); !token.empty()) request->setField("token", token);
    for (const auto& [name, value] : fields) request->setField(name, value);
    platform::logf("order GET {}", path);
    request->setCompletion([path, onReply, onFailure](const platform::http::Response& response) {
        if (response.status < 200 || response.status > 299) {
            platform::logf("order GET {} answered HTTP {}", path, response.status);
            if (onFailure) onFailure();
            return;
        }
        // With exceptions switched off, a malformed body gives a discarded value instead of a
        // throw.
        auto reply = Json::parse(response.body.begin(), response.body.end(), nullptr, false);
        if (reply.is_discarded()) {
            platform::logf("order GET {} answered a body that is not JSON", path);
            if (onFailure) onFailure();
            return;
        }
        // The message is only logged here; a refusal still goes to onReply, as this road doesn't
        // judge replies.
        if (reply.is_object()) {
            if (const auto message = kv::textAt(reply, "errormsg")) platform::logf("order GET {}: {}", path, *message);
        }
        if (onReply) onReply(reply);
    });
    request->setFailure([path, onFailure](const platform::http::Failure& failure) {
        // A cancelled request ends silently: neither handler runs, so callers can't count on one
        // of them always being called.
        if (failure.kind == platform::http::FailureKind::Cancelled) return;
        platform::logf("order GET {} failed: {}", path, failure.message);
        if (onFailure) onFailure();
    });
    request->start();
}

OrderFields queryYueOrderFields(int from, int pageSize) {
    return {{"from", std::to_string(from)}, {"pageSize", std::to_string(pageSize)}};
}

OrderFields updateOrderStatusFields(const std::string& status, const std::string& orderid,
                                    const std::optional<std::string>& sendId) {
    OrderFields fields{{"status", status}, {"orderid", orderid}};
    // Without a sendId the field is left out, not sent empty.
    if (sendId) fields.emplace_back("sendId", *sendId);
    return fields;
}

std::string orderSideType(OrderSide side) { return side == OrderSide::Appointment ? "2" : "1"; }

OrderFields cancelOrderFields(const std::string& orderid, OrderSide side) {
    return {{"orderid", orderid}, {"type", orderSideType(side)}};
}

OrderFields delOrderFields(OrderSide side, const std::string& orderid) {
    return {{"type", orderSideType(side)}, {"orderid", orderid}};
}

std::optional<OrderTabs> ordersOfListReply(const Json& reply) {
    if (!isErrorCodeZero(reply)) return std::nullopt;
    // The test above has proved the reply an object, which value() needs; a missing "data" is
    // sorted as null.
    return sortIntoTabs(reply.value("data", Json()));
}

OrderMoveOutcome orderMoveOutcome(const Json& reply) {
    if (isErrorCodeZero(reply)) return {.done = true, .message = {}};
    // A reply that is no object, such as a bare array, has no text to look up and falls through to
    // the fixed one, so a refusal never carries an empty message.
    auto message = reply.is_object() ? kv::textAt(reply, "errormsg").value_or("") : std::string();
    if (message.empty()) message = kRefusedWithoutText;
    return {.done = false, .message = std::move(message)};
}

}  // namespace muyou
