// The order record's rules as a table: tab, mark, delete icon, icons, control and tap by status,
// cancellation and expiry on each side; the texts of a row; the phones a call may dial; the
// fields of the order requests; the outcome of a move's reply.

#include <gtest/gtest.h>

#include "orders/AboutTheListModel.h"
#include "orders/OrderListViewController.h"
#include "orders/OrderRequests.h"

namespace muyou {
namespace {

using Json = platform::Json;
using Mark = OrderRow::Mark;
using Control = OrderRow::Control;
using Tap = OrderRow::Tap;

// Records are built from JSON text, as a reply would build them, so the tests also cover whether a
// value came as a number or as a text.
AboutTheListModel order(const std::string& json) { return AboutTheListModel::fromJson(Json::parse(json)); }

TEST(OrderRecord, fillsKnownKeysAsTheyStandAndIgnoresTheRest) {
    // The fee of 12345 hundredths must give 123 yuan, the rest being cut off. The unknown key
    // "extra" must not disturb the known ones.
    const auto record = order(R"({"orderid":7,"status":"1","skill":"唱歌","extra":{"a":1},"willing":12345})");
    EXPECT_EQ(record.orderid, Json(7));
    EXPECT_EQ(record.status, Json("1"));  // a text stays a text
    EXPECT_EQ(record.skill, Json("唱歌"));
    EXPECT_FALSE(record.nickname.has_value());
    EXPECT_EQ(record.feeInYuan(), 123);
    // Input that is not an object gives a record without values instead of an error.
    EXPECT_FALSE(AboutTheListModel::fromJson(Json::array()).status.has_value());
}

TEST(OrderRecord, rowPresentationFollowsTheStateTableOnEachSide) {
    struct Case {
        const char* json;
        OrderSide side;
        OrderRow expected;
    };
    // Members left out of these initializers keep the defaults of OrderRow, so an expected value
    // of {} below means a plain row without mark, icon or button.
    const OrderRow finalNoMark{.mark = Mark::None, .deleteIcon = true, .greyIcons = true, .tap = Tap::AskToDelete};
    const OrderRow cancelled{.mark = Mark::Cancelled, .deleteIcon = true, .greyIcons = true, .tap = Tap::AskToDelete};
    const OrderRow expired{.mark = Mark::Expired, .deleteIcon = true, .greyIcons = true, .tap = Tap::AskToDelete};
    // The cases fix an order of precedence: refused comes first and hides the marks, then
    // cancelled, then expired. Any non-zero "canceled" counts, even the text "2". For open orders
    // the side decides: agreed ones get the call button on the appointment side, pending ones get
    // the two buttons on the rent side.
    const Case cases[] = {
        {R"({"status":2})", OrderSide::Appointment, finalNoMark},
        {R"({"status":2,"canceled":1,"endtime":1})", OrderSide::Rent, finalNoMark},
        {R"({"status":1,"canceled":1})", OrderSide::Appointment, cancelled},
        {R"({"status":0,"canceled":"2","endtime":1})", OrderSide::Rent, cancelled},
        {R"({"status":1,"endtime":1})", OrderSide::Appointment, expired},
        {R"({"status":0,"endtime":1,"canceled":0})", OrderSide::Rent, expired},
        {R"({"status":1,"canceled":0,"endtime":0})", OrderSide::Appointment, {.control = Control::Call}},
        {R"({"status":1})", OrderSide::Rent, {}},
        {R"({"status":0})", OrderSide::Appointment, {}},
        {R"({"status":"0"})", OrderSide::Rent, {.control = Control::AgreeAndRefuse}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.json) + (c.side == OrderSide::Rent ? " rent" : " appointment"));
        EXPECT_EQ(orderRow(order(c.json), c.side), c.expected);
    }
}

TEST(OrderRecord, aReplySortsIntoTheTabsByStatusInReplyOrder) {
    // Orders 3 and 6 have an unlisted status and none at all, and "x" is no object; they are left
    // out without upsetting their neighbours. Order 5 is cancelled but stays in the agreed tab,
    // because only the status picks the tab.
    const auto tabs = sortIntoTabs(Json::parse(
        R"([{"orderid":1,"status":1},{"orderid":2,"status":0},{"orderid":3,"status":3},
            {"orderid":4,"status":2,"canceled":1},{"orderid":5,"status":1,"canceled":1},"x",{"orderid":6}])"));
    const auto ids = [](const std::vector<AboutTheListModel>& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(textOf(r.orderid));
        return out;
    };
    EXPECT_EQ(ids(tabs.agreed), (std::vector<std::string>{"1", "5"}));
    EXPECT_EQ(ids(tabs.pending), (std::vector<std::string>{"2"}));
    EXPECT_EQ(ids(tabs.refused), (std::vector<std::string>{"4"}));
}

TEST(OrderRecord, rowTextsShowFeeInWholeYuanAndTheBadgeOnlyForOneAndTwo) {
    struct Case {
        const char* json;
        const char* tagsAndFee;
    };
    // The fee may come as a number or a text. An empty record still gives a full text: no skill,
    // the two separating spaces and a fee of 0.
    const Case fees[] = {
        {R"({"skill":"唱歌,跑步","willing":9999})", "唱歌,跑步  99/小时"},
        {R"({"skill":"唱歌","willing":50})", "唱歌  0/小时"},
        {R"({"skill":"唱歌","willing":"20000"})", "唱歌  200/小时"},
        {R"({})", "  0/小时"},
    };
    for (const auto& c : fees) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(tagsAndFeeText(order(c.json)), c.tagsAndFee);
    }
    EXPECT_EQ(dateAndTimeText(order(R"({"reservationdate":"2026-12-14","reservationtime":"18:30"})")),
              "2026-12-14 18:30");
    EXPECT_EQ(sexBadgeImage(Json(1)), "女--1");
    // The code is accepted as a text too, while 0 and a missing value give no image name.
    EXPECT_EQ(sexBadgeImage(Json("2")), "男--1");
    EXPECT_EQ(sexBadgeImage(Json(0)), std::nullopt);
    EXPECT_EQ(sexBadgeImage(std::nullopt), std::nullopt);
}

TEST(OrderRecord, aTabTitleNamesItsTabAndAnythingElseTheAgreedOne) {
    EXPECT_EQ(orderTabOfTitle("待确认"), OrderTab::Pending);
    EXPECT_EQ(orderTabOfTitle("已拒绝"), OrderTab::Refused);
    EXPECT_EQ(orderTabOfTitle("已同意"), OrderTab::Agreed);
    // Having no title selects the agreed tab, so callers need not handle that case themselves.
    EXPECT_EQ(orderTabOfTitle(std::nullopt), OrderTab::Agreed);
}

TEST(OrderCalls, onlyAPhoneOfDialCharactersIsDialled) {
    // Spaces around or inside the number, "+", "-", "*" and "#" pass, but at least one character
    // besides spaces is needed. A line break inside is refused, as are letters, ";" and ":", so a
    // phone cannot bring its own scheme.
    const std::pair<const char*, bool> cases[] = {
        {"13800000001", true},  {" +86 138-0000-0001 ", true}, {"*31#", true},
        {"", false},            {"   ", false},                {"138abc", false},
        {"138;rm -rf", false},  {"tel:138", false},            {"138\n139", false},
    };
    for (const auto& [phone, dialled] : cases) {
        SCOPED_TRACE(phone);
        EXPECT_EQ(isDiallablePhone(phone), dialled);
    }
}

TEST(OrderRequestFields, eachPathSendsItsFieldsInOrder) {
    using Fields = OrderFields;
    // The token is not among these fields, though the sent requests carry it in front of them.
    EXPECT_EQ(queryYueOrderFields(0, 10), (Fields{{"from", "0"}, {"pageSize", "10"}}));
    EXPECT_EQ(updateOrderStatusFields("1", "9", "4"), (Fields{{"status", "1"}, {"orderid", "9"}, {"sendId", "4"}}));
    // Without a value sendId is left out entirely rather than sent empty.
    EXPECT_EQ(updateOrderStatusFields("2", "9", std::nullopt), (Fields{{"status", "2"}, {"orderid", "9"}}));
    EXPECT_EQ(cancelOrderFields("9", OrderSide::Appointment), (Fields{{"orderid", "9"}, {"type", "2"}}));
    EXPECT_EQ(cancelOrderFields("9", OrderSide::Rent), (Fields{{"orderid", "9"}, {"type", "1"}}));
    // The same two fields as for cancelling, but with the type first. The type is 2 for the
    // appointment side and 1 for the rent side.
    EXPECT_EQ(delOrderFields(OrderSide::Appointment, "9"), (Fields{{"type", "2"}, {"orderid", "9"}}));
    EXPECT_EQ(delOrderFields(OrderSide::Rent, "9"), (Fields{{"type", "1"}, {"orderid", "9"}}));
}

TEST(OrderReplies, onlyErrorCodeZeroIsAListOrADoneMove) {
    struct Case {
        const char* reply;
        bool list;
        bool done;
        const char* message;
    };
    // The code must be a number equal to zero: 0.0 passes, while the text "0" and a missing code
    // do not, even with data present. The message is the service's errormsg if there is one,
    // "操作失败" otherwise, and empty on success.
    const Case cases[] = {
        {R"({"errorCode":0,"data":[]})", true, true, ""},
        {R"({"errorCode":0,"data":{"a":1}})", true, true, ""},
        {R"({"errorCode":0.0})", true, true, ""},
        {R"({"data":[{"status":1}]})", false, false, "操作失败"},
        {R"({"errorCode":"0","data":[]})", false, false, "操作失败"},
        {R"({"errorCode":21,"errormsg":"无权操作该约单"})", false, false, "无权操作该约单"},
        {R"([1,2])", false, false, "操作失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        const auto reply = Json::parse(c.reply);
        // The shape of the data plays no part here: with code 0, an object or no data at all still
        // counts as a list reply.
        EXPECT_EQ(ordersOfListReply(reply).has_value(), c.list);
        const auto outcome = orderMoveOutcome(reply);
        EXPECT_EQ(outcome.done, c.done);
        EXPECT_EQ(outcome.message, c.message);
    }
}

}  // namespace
}  // namespace muyou
