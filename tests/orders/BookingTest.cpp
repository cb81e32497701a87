// The booking form as a person fills it in: what an untouched form sends, the checks on the
// phone and the fee, the tags in the order chosen, the place and description only once edited,
// one booking per press while it is under way, success back to the root and failure kept.

#include <gtest/gtest.h>

#include "OrdersFixture.h"
#include "orders/BookingRules.h"
#include "orders/HomeAppointmentViewController.h"
#include "platform/core/RunLoop.h"
#include "platform/views/text/TextLayout.h"
#include "ui/pickers/PickerRules.h"

namespace muyou::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Opens the form on the home tab's stack and reads bookings back from the recorded requests.
class Booking : public OrdersFixture {
protected:
    void SetUp() override {
        OrdersFixture::SetUp();
        // Set before a form is opened: this number is what an untouched form sends as its phone.
        UserPersonalInfo::instance()->phone = 13900000001;
        tabBar().setSelectedIndex(0);
        ui.settle();
        // The default answer is success; tests that need a refusal or a delay route the same path
        // again.
        api.route("order/insertOrder", platform::test::Reply::json(R"({"errorCode":0,"errormsg":"预约成功","data":null})"));
    }

    // The values are handed over before the push, since the form loads with them. User id "2" goes
    // out as jid and id "5" as lenId; the price fills the fee field, so "150" is sent as "15000".
    std::shared_ptr<HomeAppointmentViewController> openForm(std::string price = "150",
                                                            std::vector<std::string> tags = {"唱歌", "跑步", "看电影"}) {
        auto form = std::make_shared<HomeAppointmentViewController>();
        form->setUserId("2");
        form->set_id("5");
        form->setPrice(std::move(price));
        form->setSelectLabelArray(std::move(tags));
        form->setHidesBottomBarWhenPushed(true);
        tabBar().homeNaVC->pushViewController(form, true);
        ui.settle();
        return form;
    }
    // Scrolls first because the button may lie below the visible part of the form. It also serves
    // the cases where a check fails and no request is made.
    void confirm() {
        ui.scrollToText("确认预约");
        ui.tap("确认预约");
        finishRequests();
    }
    std::size_t bookings() const { return api.requestsTo("order/insertOrder").size(); }
    // Reads the latest booking only, so tests in which a check may stop the booking look at
    // bookings() first.
    std::optional<std::string> sent(const std::string& name) const { return api.last("order/insertOrder").field(name); }
    // The name is looked up inside the tag cell alone, so equal text elsewhere on the form cannot
    // be hit. The row is scrolled in first so that its cell is on screen.
    void tapTag(HomeAppointmentViewController& form, const std::string& name) {
        ui.scrollToRow(*form.tableView(), platform::IndexPath{1, 0});
        ui.tap(ui.within(*form.tagCell()).find(name));
    }
};

TEST_F(Booking, anUntouchedFormSendsTheDefaultsAndNoPlaceOrDescription) {
    // At the start of a minute, so that the form's reading of the clock (as it loads) and this
    // one (after the push's frames) name the same minute.
    auto& clock = platform::RunLoop::main().clock();
    clock.setManualWallTime(std::chrono::floor<std::chrono::minutes>(clock.now()));
    auto form = openForm();
    // The expected date and time are worked out from the clock instead of being written down, so
    // the test holds on whatever day it runs.
    const auto moment = bookingMoment(clock.now());
    confirm();
    ASSERT_EQ(bookings(), 1u);
    const auto request = api.last("order/insertOrder");
    EXPECT_EQ(request.method, "POST");
    // Comparing the whole list makes an extra field fail too: neither reservation nor ask may
    // appear.
    EXPECT_EQ(request.form, (Fields{{"token", kToken}, {"lenId", "5"}, {"jid", "2"}, {"skill", "可以租"},
                                    {"reservationdate", dayTextsOf(moment).joined()},
                                    {"reservationtime", clockTextOf(moment)}, {"phone", "13900000001"},
                                    {"willing", "15000"}}));
}

TEST_F(Booking, aPlaceOrDescriptionOnceEditedIsSentEvenEmpty) {
    auto form = openForm();
    // Typing and then clearing leaves the field as empty as an untouched one; only the fact that
    // it was edited differs, and that decides whether it is sent.
    ui.replaceText(*form->placeField(), "西湖");
    ui.clearText(*form->placeField());
    ui.tap("预约地点");  // a tap on the form ends the editing
    ui.settle();
    ui.scrollToRow(*form->tableView(), platform::IndexPath{2, 0});
    ui.replaceText(*form->askView(), "唱歌");
    confirm();
    EXPECT_EQ(sent("reservation"), "");
    EXPECT_EQ(sent("ask"), "唱歌");
}

TEST_F(Booking, thePhoneIsCheckedAsTyped) {
    struct Case {
        const char* phone;
        const char* failure;  // none: booked
    };
    const Case cases[] = {
        {"13800000000", nullptr}, {"15800000000", nullptr}, {"18800000000", nullptr},
        {"12800000000", "手机填写不正确"}, {"1380000000", "手机填写不正确"}, {"138000000000", "手机填写不正确"},
        {"   ", "请填写联系手机"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phone);
        // Drops the requests of the earlier cases, so that bookings() counts this one alone.
        api.clearRecord();
        auto form = openForm();
        ui.replaceText(*form->phoneField(), c.phone);
        ui.tap("联系手机");  // a tap on the form ends the editing, which keeps the typed phone
        confirm();
        if (c.failure) {
            EXPECT_TRUE(ui.shows(c.failure)) << c.failure;
            EXPECT_EQ(bookings(), 0u);
        } else {
            ASSERT_EQ(bookings(), 1u);
            EXPECT_EQ(sent("phone"), c.phone);
        }
        ui.advance(1);
        // A booked form has already left by itself and a refused one is still there; popping to
        // the root gives the next case the same start after either.
        tabBar().homeNaVC->popToRootViewController(false);
        ui.settle();
    }
}

TEST_F(Booking, theFeeIsCheckedInWholeYuanBeforeItIsConverted) {
    struct Case {
        const char* fee;
        const char* failure;
        const char* willing;
    };
    // "元" has no leading digits, so it is read as 0, is not blank and goes out as "0". The
    // twenty-digit fee is 2^64 + 100 and must be refused, not taken for 100.
    const Case cases[] = {
        {"", "请填写愿付费用", nullptr},
        {"4999", nullptr, "499900"},
        {"100", nullptr, "10000"},
        {"5000", "费用不能超过4999元", nullptr},
        {"18446744073709551716", "费用不能超过4999元", nullptr},
        {"元", nullptr, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fee);
        api.clearRecord();
        auto form = openForm();
        ui.replaceText(*form->feeField(), c.fee);
        ui.tap("愿付费用");
        confirm();
        if (c.failure) {
            EXPECT_TRUE(ui.shows(c.failure)) << c.failure;
            EXPECT_EQ(bookings(), 0u);
        } else {
            ASSERT_EQ(bookings(), 1u);
            EXPECT_EQ(sent("willing"), c.willing);
        }
        ui.advance(1);
        tabBar().homeNaVC->popToRootViewController(false);
        ui.settle();
    }
}

TEST_F(Booking, aKeystrokeAboveTheLimitWarnsAndIsKept) {
    auto form = openForm("");
    ui.typeInto(*form->feeField(), "5000");
    // The field already reads 5000 here, yet typing it brought no message; the warning comes with
    // the next key.
    EXPECT_FALSE(anyOrderToast());
    ui.typeText("1");
    EXPECT_TRUE(ui.shows("费用不能超过4999元")) << "费用不能超过4999元";
    // The warning does not undo the key: the text keeps all five digits, and stopping the booking
    // is left to the check on confirming.
    EXPECT_EQ(form->feeField()->text(), "50001");
    ui.advance(1.35);
    EXPECT_FALSE(anyOrderToast());
}

TEST_F(Booking, noPriceAndNoFeeAsksForTheFee) {
    // An empty price leaves the fee field empty instead of putting a 0 there, which the fee check
    // would let through.
    auto form = openForm("");
    EXPECT_EQ(form->feeField()->text(), "");
    confirm();
    EXPECT_TRUE(ui.shows("请填写愿付费用")) << "请填写愿付费用";
    EXPECT_EQ(bookings(), 0u);
}

TEST_F(Booking, tagsGoInTheOrderChosenAndARetryRebuildsThem) {
    // Replaces the fixture's success with a refusal, so the form stays open and can be sent again
    // with other tags.
    api.route("order/insertOrder", platform::test::Reply::json(R"({"errorCode":3,"errormsg":"对方暂不接单"})"));
    auto form = openForm();
    // The taps run against the order in which the form lists the tags, so "跑步,唱歌" can come only
    // from the order of choosing.
    tapTag(*form, "跑步");
    tapTag(*form, "唱歌");
    confirm();
    EXPECT_EQ(sent("skill"), "跑步,唱歌");
    EXPECT_TRUE(ui.shows("对方暂不接单")) << "对方暂不接单";
    ui.advance(1);
    EXPECT_EQ(ui.top<HomeAppointmentViewController>(), form.get());  // kept

    // A second tap takes a tag back. The skill is built from what is chosen at each press: first
    // "唱歌" alone, then nothing, which falls back to "可以租".
    tapTag(*form, "跑步");
    confirm();
    EXPECT_EQ(sent("skill"), "唱歌");
    ui.advance(1);
    tapTag(*form, "唱歌");
    confirm();
    EXPECT_EQ(sent("skill"), "可以租");
}

TEST_F(Booking, successReturnsToTheRootAndAPressInFlightBooksNothingMore) {
    // The handler below blocks on this future, which keeps the booking under way until release()
    // is called.
    auto held = std::make_shared<HeldReply>();
    auto answer = held->future();
    api.routeHandler("order/insertOrder", [answer](const platform::test::RecordedRequest&) {
        answer.wait();
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"预约成功"})");
    });
    openForm();
    ui.scrollToText("确认预约");
    ui.tap("确认预约");
    // The first request has to have arrived before the second tap; otherwise the tap would not
    // prove anything about a booking in flight.
    waitFor([&] { return bookings() == 1; });
    ui.tap("确认预约");
    // Comes before finishRequests, which would otherwise wait for a reply that is still held.
    held->release();
    finishRequests();
    EXPECT_EQ(bookings(), 1u);
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"预约成功"});
    ui.settle();
    EXPECT_EQ(ui.top<HomeAppointmentViewController>(), nullptr);
    EXPECT_EQ(tabBar().homeNaVC->viewControllers().size(), 1u);
}

TEST_F(Booking, theTagRowIsSizedForThreeButtons) {
    auto form = openForm();
    // The height of an empty text is the font's line height; measuring it keeps the expectation
    // right whatever the font's metrics are.
    const double line14 = platform::textSize("", platform::Font::system(14)).height;
    EXPECT_DOUBLE_EQ(form->tableView()->rectForRow(platform::IndexPath{1, 0}).height(), tagRowHeight(375, line14));
    ASSERT_EQ(form->tagCell()->selectBtnArr().size(), 3u);
    // The 60 points are 20 at each side and two gaps of 10. Each button is 105 wide, so the second
    // one starts at 20 + 105 + 10 = 135.
    const double d = (375 - 60) / 3.0;
    EXPECT_DOUBLE_EQ(form->tagCell()->selectBtnArr()[1]->frame().origin.x, 20 + d + 10);
    EXPECT_EQ(form->tagCell()->bottomLine().frame(), platform::Rect(0, tagRowHeight(375, line14) - 0.5, 375, 0.5))
        << "the separator closes the row at its bottom";
}

TEST_F(Booking, everyRowOfTheFirstSectionEndsInItsSeparatorAndTheFeeCarriesItsUnit) {
    auto form = openForm();
    struct Row {
        int row;
        const char* title;
        platform::Rect line;
    };
    // The lines are inset by 10 on both sides except the last, which spans the full 375 and closes
    // the section.
    const Row rows[] = {
        {0, "预约日期", {10, 47.5, 355, 0.5}},
        {1, "预约时间", {10, 47.5, 355, 0.5}},
        {2, "预约地点", {10, 47.5, 355, 0.5}},
        {3, "联系手机", {10, 47.5, 355, 0.5}},
        {4, "愿付费用", {0, 47.5, 375, 0.5}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        auto* cell = ui.scrollToRow(*form->tableView(), platform::IndexPath{0, row.row});
        ASSERT_TRUE(cell);
        std::vector<platform::Rect> hairlines;
        for (const auto& view : cell->contentView().subviews()) {
            // A separator is recognised by its height of half a point. Comparing the whole list
            // below also catches a row that draws two lines.
            if (view->frame().height() == 0.5) hairlines.push_back(view->frame());
        }
        EXPECT_EQ(hairlines, std::vector<platform::Rect>{row.line});
        EXPECT_TRUE(ui.within(*cell).shows(row.title));
    }
    auto* fee = ui.scrollToRow(*form->tableView(), platform::IndexPath{0, 4});
    const auto& unit = ui.within(*fee).find("元/小时");
    EXPECT_DOUBLE_EQ(unit.frame().maxX(), 375 - 10) << "the unit stands 10 points in from the right edge";
}

TEST_F(Booking, theDateCardReplacesTheDate) {
    auto form = openForm();
    ui.tapRow(*form->tableView(), platform::IndexPath{0, 0});
    ui.settle();
    auto* card = ui.findAll<YCJDatePickerView>().empty() ? nullptr : ui.findAll<YCJDatePickerView>().front();
    ASSERT_NE(card, nullptr);
    // Runs the card's confirm action directly, without touching the wheels, so the card's current
    // date is the one taken over.
    card->transformConfirmBtnAction();
    ui.settle();
    EXPECT_TRUE(ui.findAll<YCJDatePickerView>().empty());
    confirm();
    EXPECT_EQ(sent("reservationdate"), card->currentYear() + "-" + card->currentMonth() + "-" + card->currentDay());
}

}  // namespace
}  // namespace muyou::test
