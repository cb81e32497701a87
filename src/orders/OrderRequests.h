#pragma once
// The order traffic: eight paths of the service's API and the two roads they travel.
//
// The form road is the request service (net/CommonRequestService.h). The GET road sends a GET to
// APIBaseURL() + path with the session's "token" first (absent when signed out) and then the
// fields, each key and value percent-encoded in the query; it decodes the body as JSON and calls
// `onReply` with the decoded reply, or `onFailure` when the transfer fails, the server answers
// with an HTTP error status or the body is not JSON. It uses the HTTP client's default silence
// limit and never retries. The log names the path, never the full URL, since the token travels
// in it. Handlers run on the main loop.
//
// A move (status change, cancel, delete) counts as done only when its reply carries "errorCode"
// 0; any other reply is a refusal whose "errormsg" is shown.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "orders/AboutTheListModel.h"
#include "platform/core/Json.h"

namespace muyou {

// The paths, and the fields each sends after "token", in the order they are added.
inline constexpr const char* kInsertOrderPath = "order/insertOrder";
inline constexpr const char* kQueryYueOrderPath = "order/queryYueOrder";
inline constexpr const char* kQueryZuOrderPath = "order/queryZuOrder";
inline constexpr const char* kQueryYueOrderDetailPath = "order/queryYueOrderDetail";
inline constexpr const char* kQueryZuOrderDetailPath = "order/queryZuOrderDetail";
inline constexpr const char* kUpdateOrderStatusPath = "order/updateOrderStatus";
inline constexpr const char* kCancelOrderPath = "order/cancelOrder";
inline constexpr const char* kDelOrderPath = "order/delOrder";

using OrderFields = std::vector<std::pair<std::string, std::string>>;
using OrderReplyHandler = std::function<void(const Json& reply)>;
using OrderFailureHandler = std::function<void()>;

// Sends `fields` (after the session's token) to the path on the GET road.
void sendOrderGet(const std::string& path, const OrderFields& fields, OrderReplyHandler onReply,
                  OrderFailureHandler onFailure);

// The fields of each GET of the lists and moves, in the order they go out (after "token").
OrderFields queryYueOrderFields(int from, int pageSize);                   // "from", "pageSize"
OrderFields updateOrderStatusFields(const std::string& status, const std::string& orderid,
                                    const std::optional<std::string>& sendId);  // "status", "orderid", "sendId"
OrderFields cancelOrderFields(const std::string& orderid, OrderSide side);    // "orderid", "type"
OrderFields delOrderFields(OrderSide side, const std::string& orderid);       // "type", "orderid"
// "type" of a cancel or delete: "2" from the appointment side, "1" from the rent side.
std::string orderSideType(OrderSide side);

// A list reply's orders when it is a list: "errorCode" present and the number 0 (a "data" that
// is no list gives empty tabs); none for any other reply.
std::optional<OrderTabs> ordersOfListReply(const Json& reply);

// The outcome of a move's reply: done ("errorCode" 0), or refused with the text to show (the
// reply's "errormsg", or a fixed text when it has none).
struct OrderMoveOutcome {
    bool done = false;
    std::string message;
};
OrderMoveOutcome orderMoveOutcome(const Json& reply);

}  // namespace muyou
