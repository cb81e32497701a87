// The two order lists as a person works them: every appearance reloads and ends on "已同意",
// rows show their state, a finished order asks to be deleted and goes only once the service has
// deleted it, an agreed order calls the other party, a pending order placed with me is agreed or
// refused from its row, and an open order opens the detail with the record's values.

#include <gtest/gtest.h>

#include "OrdersFixture.h"
#include "platform/core/Log.h"

namespace muyou::test {
namespace {

using platform::IndexPath;

// Adds nothing to the fixture. It gives these tests their own suite name, while the stubbed
// service, the driven screen and the helpers come through OrdersFixture.h.
class OrderLists : public OrdersFixture {};

TEST_F(OrderLists, theAppointmentListSendsTheFirstPageAndShowsTheAgreedTab) {
    // The helper takes the order's id and then its status: 1 is agreed, 0 pending and 2 refused.
    // Order 4 carries status 3, so it must be missing from each of the three tabs checked below.
    api.route("order/queryYueOrder", accepted("[" + order(1, 1) + "," + order(2, 0) + "," + order(3, 2) + "," +
                                              order(4, 3) + "]"));
    // The capture has to exist before the list opens, because opening is what sends the request
    // and writes the log entry.
    platform::LogCapture log;
    auto list = openList<MyCovenantViewController>();
    EXPECT_TRUE(log.contains("order/queryYueOrder"));
    // The path may be logged but the token may not. It is looked for both as it stands and
    // percent-encoded, since a logged URL would hold the second form.
    EXPECT_FALSE(log.contains("tok&en"));
    EXPECT_FALSE(log.contains("tok%26en"));
    const auto request = api.last("order/queryYueOrder");
    EXPECT_EQ(request.method, "GET");
    // Asserted rather than expected, because the lines below index the query. They also pin the
    // order of the fields, with the token first.
    ASSERT_EQ(request.query.size(), 3u);
    EXPECT_EQ(request.query[0], (std::pair<std::string, std::string>{"token", kToken}));  // "&" and "+" arrive whole
    EXPECT_EQ(request.query[1], (std::pair<std::string, std::string>{"from", "0"}));
    EXPECT_EQ(request.query[2], (std::pair<std::string, std::string>{"pageSize", "10"}));
    EXPECT_EQ(list->selectedTabTitle(), "已同意");
    EXPECT_EQ(shownIds(*list), std::vector<std::string>{"1"});
    ui.tap("待确认");
    EXPECT_EQ(shownIds(*list), std::vector<std::string>{"2"});
    ui.tap("已拒绝");
    EXPECT_EQ(shownIds(*list), std::vector<std::string>{"3"});  // status 3 is in no tab
    EXPECT_FALSE(anyOrderToast());
}

TEST_F(OrderLists, onlyTheFirstTenOrdersOfTheReplyAreListed) {
    std::string data = "[";
    // All twelve orders are agreed, so the tab filter drops none and the count of ten can only
    // come from the page limit. The last row being order 10 shows that the front of the reply is
    // kept, in reply order.
    for (int i = 1; i <= 12; ++i) {
        if (i > 1) data += ",";
        data += order(i, 1);
    }
    api.route("order/queryYueOrder", accepted(data + "]"));
    auto list = openList<MyCovenantViewController>();
    EXPECT_EQ(list->shownOrders().size(), 10u);
    EXPECT_EQ(textOf(list->shownOrders().back().orderid), "10");
}

TEST_F(OrderLists, rowsShowTheStateTableOnTheAppointmentSide) {
    api.route("order/queryYueOrder",
              accepted("[" + order(1, 1) + "," + order(2, 1, R"("canceled":1,"endtime":1)") + "," +
                       order(3, 1, R"("endtime":1,"willing":9999)") + "," + order(4, 2, R"("canceled":1,"willing":50)") + "]"));
    auto list = openList<MyCovenantViewController>();
    // Order 4 is refused and so sits in another tab. The ids are asserted first because the table
    // below addresses the rows by index.
    ASSERT_EQ(shownIds(*list), (std::vector<std::string>{"1", "2", "3"}));
    struct Case {
        int row;
        bool call, cancelledMark, expiredMark, deleteIcon;
    };
    // Row 1 is both cancelled and expired and must show just the cancelled mark, so cancellation
    // wins over expiry. Row 0 is neither, which leaves it the call button and no delete icon.
    const Case cases[] = {
        {0, true, false, false, false},
        {1, false, true, false, true},
        {2, false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The accessor names are easily confused: deleteImage() is the cancelled mark and
        // deleteImg() is the delete icon. failureImage() is the expired mark and tepButton() the
        // call button.
        auto& row = cell(*list, c.row);
        EXPECT_EQ(!row.tepButton()->isHidden(), c.call);
        EXPECT_EQ(!row.deleteImage().isHidden(), c.cancelledMark);
        EXPECT_EQ(!row.failureImage().isHidden(), c.expiredMark);
        EXPECT_EQ(!row.deleteImg().isHidden(), c.deleteIcon);
    }
    // The fee is held in hundredths and shown in whole yuan, cut off rather than rounded: 15000
    // gives 150, 9999 gives 99, and the 50 of the refused order gives 0.
    EXPECT_EQ(cell(*list, 0).iconLabel().text(), "唱歌,跑步  150/小时");
    EXPECT_EQ(cell(*list, 0).timelabel().text(), "2026-12-20 18:30");
    EXPECT_EQ(cell(*list, 2).iconLabel().text(), "唱歌,跑步  99/小时");
    ui.tap("已拒绝");
    // Row 0 now stands for order 4, so the cell is fetched again after the change of tab.
    auto& refused = cell(*list, 0);
    EXPECT_TRUE(refused.deleteImage().isHidden());  // no mark even when cancelled
    EXPECT_TRUE(refused.failureImage().isHidden());
    EXPECT_FALSE(refused.deleteImg().isHidden());
    EXPECT_EQ(refused.iconLabel().text(), "唱歌,跑步  0/小时");
}

TEST_F(OrderLists, aReusedRowWithoutASexShowsNoBadge) {
    // Gender 2 has a badge and 0 has none. Both orders are shown in row 0 of their tab, so a badge
    // that was not cleared on reuse would still be there after the switch.
    api.route("order/queryYueOrder", accepted("[" + order(1, 1, R"("gender":2)") + "," + order(2, 0, R"("gender":0)") + "]"));
    auto list = openList<MyCovenantViewController>();
    EXPECT_NE(cell(*list, 0).sexImg().image(), nullptr);
    ui.tap("待确认");
    EXPECT_EQ(cell(*list, 0).sexImg().image(), nullptr);
}

TEST_F(OrderLists, aRowReusedForAnOrderWithoutAPhotoNeverShowsTheLatePhotoOfTheOrderBefore) {
    const std::string photoPath = "photos/a.png";
    // A real PNG is served so that the image can be decoded. With broken bytes the placeholder
    // would stay for that reason alone, and the check on reuse would prove nothing.
    const auto bytes = platform::Image::solid(platform::Color::rgb(255, 0, 0), {40, 40})->pngData();
    const auto photo = platform::test::Reply::text(std::string(bytes.begin(), bytes.end()), "image/png");
    // Holding the reply back keeps the transfer open while the row is given another order.
    auto held = holdNext(photoPath, photo, photo);
    const auto record = [](const std::string& json) { return AboutTheListModel::fromJson(platform::Json::parse(json)); };
    const std::string withPhoto = order(1, 1, R"("headPhotoUrl":")" + api.baseUrl() + photoPath + "\"");
    const auto placeholder = platform::Image::named("预览信息加载中");

    // The row as the lists (and the paid order lists) reuse it.
    auto row = std::make_shared<MyCovenantTableViewCell>(platform::TableViewCellStyle::Default, MyCovenantTableViewCell::reuseIdentifier);
    row->cellSetModel(record(withPhoto));
    // The request must have reached the service before the row is reused. Otherwise the photo
    // might not have been asked for yet, and no late reply would be put to the test.
    ASSERT_TRUE(waitFor([&] { return api.requestsTo(photoPath).size() == 1; }));
    row->cellSetModel(record(order(2, 0)));  // reused before the photo came
    held->release();
    finishRequests();
    EXPECT_EQ(row->nameLable().text(), "人2");
    EXPECT_EQ(row->myImageView().image(), placeholder);

    // The row shows the photo when it is the order's own.
    row->cellSetModel(record(withPhoto));
    finishRequests();
    // This is the counterpart to the check above: it shows that this address and this image do
    // replace the placeholder when the row still belongs to the order.
    EXPECT_NE(row->myImageView().image(), placeholder);
}

TEST_F(OrderLists, repliesWithoutOrdersAndFailedTransfersAreToldApart) {
    struct Case {
        const char* name;
        platform::test::Reply reply;
        const char* toast;  // none: no toast
        bool rowsKept, emptyLabel;
    };
    // An accepted empty list clears the rows silently. A reply without errorCode counts as no list
    // even though it carries order 9, so the rows go and the empty label appears. A failed
    // transfer keeps the old rows, and status 500 counts as one even with a well-formed body.
    const Case cases[] = {
        {"errorCode 0 without orders", accepted("[]"), nullptr, false, false},
        {"no errorCode", platform::test::Reply::json(R"({"data":[)" + order(9, 1) + "]}"), "当前数据为空", false, true},
        {"a refusal", refused("token错误"), "当前数据为空", false, true},
        {"not JSON", platform::test::Reply::text("<html>", "text/html"), "请求失败,请检查网络连接!", true, false},
        {"an HTTP error", platform::test::Reply::json(R"({"errorCode":0,"data":[]})", 500), "请求失败,请检查网络连接!",
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        api.route("order/queryZuOrder", accepted("[" + order(1, 1) + "]"));
        auto list = openList<MyReceiptsViewController>();
        // One row must stand before the reply under test arrives, or kept rows could not be told
        // from cleared ones.
        ASSERT_EQ(list->shownOrders().size(), 1u);
        ui.advance(2);
        // The route is changed after opening, so the first load gets its order and just the
        // explicit reload below meets the reply of the case.
        api.route("order/queryZuOrder", c.reply);
        list->requestQueryYueOrder();
        finishRequests();
        if (c.toast) { EXPECT_TRUE(ui.shows(c.toast)) << c.toast; }
        else EXPECT_FALSE(anyOrderToast());
        EXPECT_EQ(list->shownOrders().size(), c.rowsKept ? 1u : 0u);
        // The label may be null, so the pointer is tested before its visibility.
        EXPECT_EQ(list->emptyLabel() && !list->emptyLabel()->isHidden(), c.emptyLabel);
        if (c.emptyLabel) {
            EXPECT_EQ(ui.findByText("啥都木有~").size(), 1u);
        }
        tabBar().personCenterNaVC->popViewController(false);
        // Gives the toast time to go. Neighbouring cases expect the same text, so one left over
        // from the case before would satisfy the next check.
        ui.advance(2);
    }
}

TEST_F(OrderLists, oneEmptyLabelStandsAndALaterReplyWithOrdersHidesIt) {
    api.route("order/queryYueOrder", platform::test::Reply::json(R"({"errormsg":"无"})"));
    auto list = openList<MyCovenantViewController>();
    // Opening already brought one reply without orders. This second one would stack another label
    // if the first were not reused.
    list->requestQueryYueOrder();
    finishRequests();
    EXPECT_EQ(ui.findByText("啥都木有~").size(), 1u);
    api.route("order/queryYueOrder", accepted("[" + order(1, 1) + "]"));
    list->requestQueryYueOrder();
    finishRequests();
    EXPECT_FALSE(ui.shows("啥都木有~"));
}

TEST_F(OrderLists, everyAppearanceReloadsAndEndsOnTheAgreedTab) {
    api.route("order/queryYueOrder", accepted("[" + order(1, 1) + "," + order(2, 0) + "]"));
    // Opening the row below makes the detail send its own request, so that path needs an answer
    // too.
    api.route("order/queryYueOrderDetail", accepted(R"({"user":{}})"));
    auto list = openList<MyCovenantViewController>();
    ui.tap("待确认");
    ui.tapRow(table(*list), IndexPath{0, 0});
    ui.settle();
    ASSERT_NE(ui.top<AboutSingleViewController>(), nullptr);
    finishRequests();
    ui.tapBack();
    ui.settle();
    finishRequests();
    // One request belongs to the opening and one to the return from the detail. The pending tab
    // was selected before leaving, so ending on the agreed one shows that the appearance resets
    // the choice.
    EXPECT_EQ(api.requestsTo("order/queryYueOrder").size(), 2u);
    EXPECT_EQ(list->selectedTabTitle(), "已同意");
}

TEST_F(OrderLists, aTapOnAnOpenOrderHandsItsValuesToTheDetail) {
    // An empty text and a null are two ways of having no value, and both must reach the detail as
    // "未填".
    api.route("order/queryYueOrder", accepted("[" + order(1, 1, R"("reservation":"","wechartAccount":null)") + "]"));
    // The detail's own request fails, so the values checked below can only have come from the
    // list's record.
    api.route("order/queryYueOrderDetail", platform::test::Reply::json("{}", 500));
    auto list = openList<MyCovenantViewController>();
    ui.tapRow(table(*list), IndexPath{0, 0});
    ui.settle();
    auto* detail = ui.top<AboutSingleViewController>();
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->isJudge);
    EXPECT_FALSE(detail->isPop);
    EXPECT_EQ(detail->orderid, "1");
    EXPECT_EQ(detail->status, "1");
    EXPECT_EQ(detail->time, "2026-12-20");  // the date
    EXPECT_EQ(detail->date, "18:30");       // the time of day
    EXPECT_EQ(detail->reservation, "未填");
    EXPECT_EQ(detail->wechart, "未填");
    EXPECT_EQ(detail->userId, "101");
    // The fee is handed over in hundredths, unlike the row text, which shows the same amount as
    // 150.
    EXPECT_EQ(detail->willing, "15000");
    EXPECT_EQ(detail->gender, 1);
    EXPECT_EQ(detail->type, "2");
    EXPECT_EQ(detail->friendCount, "3");
    EXPECT_EQ(detail->lenId, "5");
    EXPECT_EQ(detail->phone, "13800000001");
}

TEST_F(OrderLists, callingDialsOnlyAPhoneOfDialCharacters) {
    struct Case {
        const char* phone;
        std::vector<std::string> opened;
    };
    // Each phone is a raw JSON value: the first is a text, the second a bare number, and both must
    // dial. The last two hold characters that cannot be dialled and must open nothing.
    const Case cases[] = {
        {R"("13800000001")", {"tel:13800000001"}},
        {"13800000002", {"tel:13800000002"}},
        {R"("138abc")", {}},
        {R"("138;reboot")", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        // The opened addresses add up over the cases, so just those added after this count are
        // compared.
        const auto before = opened().size();
        api.route("order/queryYueOrder", accepted("[" + order(1, 1, std::string(R"("phone":)") + c.phone) + "]"));
        auto list = openList<MyCovenantViewController>();
        ui.tap(*cell(*list, 0).tepButton());
        ui.settle();
        // The question appears for a bad phone as well; the phone is judged after "拨打" is tapped.
        ASSERT_EQ(ui.alerts().size(), 1u);
        ui.tapAlertButton("拨打");
        ui.settle();
        EXPECT_EQ(std::vector<std::string>(opened().begin() + before, opened().end()), c.opened);
        tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

TEST_F(OrderLists, aDeleteRemovesTheOrderOnlyWhenTheServiceDidIt) {
    struct Case {
        const char* name;
        bool rent;
        platform::test::Reply reply;
        bool removed;
        const char* toast;
    };
    // The success text differs by side, with an exclamation mark on the rent side. A refusal shows
    // the service's own message, and a failed transfer shows no toast; both leave the order
    // listed.
    const Case cases[] = {
        {"appointment side, done", false, accepted("null"), true, "删除成功"},
        {"rent side, done", true, accepted("null"), true, "删除成功!"},
        {"refused", false, refused("约单当前状态不能这样操作"), false, "约单当前状态不能这样操作"},
        {"failed transfer", true, platform::test::Reply::text("oops", "text/plain", 502), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* path = c.rent ? "order/queryZuOrder" : "order/queryYueOrder";
        api.route(path, accepted("[" + order(1, 2) + "," + order(2, 2) + "]"));
        api.route("order/delOrder", c.reply);
        // Held as the base type so that both sides run through the same steps.
        std::shared_ptr<OrderListViewController> list;
        if (c.rent) list = openList<MyReceiptsViewController>();
        else list = openList<MyCovenantViewController>();
        ui.tap("已拒绝");
        // Row 1 is order 2. Deleting the second of two rows shows that the tapped order goes and
        // not simply the first.
        ui.tapRow(table(*list), IndexPath{0, 1});
        ui.settle();
        ASSERT_EQ(ui.alerts().size(), 1u);
        EXPECT_EQ(ui.alerts()[0].title, "您确定要删除这条约单吗?");
        ui.tapAlertButton("确定");
        ui.settle();
        finishRequests();
        const auto request = api.last("order/delOrder");
        ASSERT_EQ(request.query.size(), 3u);
        EXPECT_EQ(request.query[1], (std::pair<std::string, std::string>{"type", c.rent ? "1" : "2"}));
        EXPECT_EQ(request.query[2], (std::pair<std::string, std::string>{"orderid", "2"}));
        const std::vector<std::string> left = c.removed ? std::vector<std::string>{"1"} : std::vector<std::string>{"1", "2"};
        EXPECT_EQ(shownIds(*list), left);
        if (c.toast) { EXPECT_TRUE(ui.shows(c.toast)) << c.toast; }
        else EXPECT_FALSE(anyOrderToast());
        ui.advance(1.5);
        EXPECT_FALSE(anyOrderToast());
        tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

TEST_F(OrderLists, aDeleteReplyRemovesItsOrderWhereverItIsListedNow) {
    api.route("order/queryYueOrder", accepted("[" + order(1, 1) + "," + order(2, 2) + "," + order(3, 0) + "]"));
    auto held = std::make_shared<HeldReply>();
    auto answer = held->future();
    // The handler blocks until release(), which keeps the delete unanswered while the test changes
    // tabs.
    api.routeHandler("order/delOrder", [answer](const platform::test::RecordedRequest&) {
        answer.wait();
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"删除成功"})");
    });
    auto list = openList<MyCovenantViewController>();
    ui.tap("已拒绝");
    ui.tapRow(table(*list), IndexPath{0, 0});
    ui.settle();
    ui.tapAlertButton("确定");
    ui.settle();
    waitFor([&] { return api.requestsTo("order/delOrder").size() == 1; });
    ui.tap("待确认");  // another tab is selected when the reply arrives
    held->release();
    finishRequests();
    // The removal must go by order and not by row. Order 2 was row 0 of the refused tab, and row 0
    // of the tab now showing is order 3, which has to stay.
    EXPECT_EQ(shownIds(*list), std::vector<std::string>{"3"});
    EXPECT_TRUE(list->orders().refused.empty());
    EXPECT_EQ(list->orders().agreed.size(), 1u);
}

TEST_F(OrderLists, aPendingRowIsAgreedOrRefusedFromItsButtonsThenReloaded) {
    struct Case {
        const char* button;
        const char* status;
    };
    const Case cases[] = {{"同意", "1"}, {"拒绝", "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Requests are counted per case below, so those of the case before must be forgotten.
        api.clearRecord();
        api.route("order/queryZuOrder", accepted("[" + order(1, 1) + "," + order(5, 0) + "]"));
        api.route("order/updateOrderStatus", accepted("null"));
        auto list = openList<MyReceiptsViewController>();
        auto held = std::make_shared<HeldReply>();
        auto answer = held->future();
        // Replaced once the list is open, so that the reload after the move is the one held back.
        // Without the hold it could select the agreed tab before the check that follows the tap.
        api.routeHandler("order/queryZuOrder", [answer](const platform::test::RecordedRequest&) {
            answer.wait();
            return accepted("[" + order(1, 1) + "," + order(5, 0) + "]");
        });
        ui.tap("待确认");
        auto& row = cell(*list, 0);
        ASSERT_FALSE(row.agrdeButton()->isHidden());
        ui.tap(std::string(c.button) == "同意" ? *row.agrdeButton() : *row.rejectedButton());
        // The tab of the choice is selected while the reload is still held. For "拒绝" this is the
        // moment that shows it, since the finished reload ends on "已同意" in both cases.
        EXPECT_EQ(list->selectedTabTitle(), std::string(std::string(c.button) == "同意" ? "已同意" : "已拒绝"));
        held->release();
        finishRequests();
        const auto requests = api.requestsTo("order/updateOrderStatus");
        ASSERT_EQ(requests.size(), 1u);
        // Order 5 yields sendId 105, just as order 1 yields user id 101 on the detail. The whole
        // list is compared, so the order of the fields counts.
        const std::vector<std::pair<std::string, std::string>> expected{
            {"token", kToken}, {"status", c.status}, {"orderid", "5"}, {"sendId", "105"}};
        EXPECT_EQ(requests[0].query, expected);
        // One load for the opening and one for the reload after the move.
        EXPECT_EQ(api.requestsTo("order/queryZuOrder").size(), 2u);
        EXPECT_EQ(list->selectedTabTitle(), "已同意");
        EXPECT_EQ(ui.top<MyReceiptsViewController>(), list.get());  // the buttons open nothing
        tabBar().personCenterNaVC->popViewController(false);
        ui.settle();
    }
}

}  // namespace
}  // namespace muyou::test
