// The demand order form as a person fills it in: a skill post on "周一" and "周三", the clock on
// Sunday 2016-05-01 10:00 in Shanghai; the date card, the half-hour wheels, the map's address,
// the phone, WeChat and text, and "发布" against the loopback API.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/DateSettings.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/pickers/PickerView.h"
#include "platform/views/screens/NavigationController.h"
#include "posts/RequirementMapViewController.h"
#include "posts/SkillsDetailsModel.h"
#include "posts/publicDemandOrderViewController.h"

namespace muyou::test {

namespace {

using platform::IndexPath;
using platform::test::Reply;

constexpr const char* kApply = "applyRequire.do";
// The two weekdays in datetime limit which dates the form accepts. userId 7 and _id 12 return in
// the order as jid and jlendId, while validity "3" and struts "1" differ from the "7" and "0" the
// order sends, so copying them from the post would show.
constexpr const char* kPost =
    R"({"_id":12,"userId":7,"rentalrange":"唱歌","price":"60","gender":-1,"age":"25","datetime":"周一 周三",
        "timequantum":"10:00~12:00","ask":"陪我唱歌","obtype":"3","validity":"3","struts":"1"})";

// An errorCode of 0 is what the form takes as success; the refusal test answers with 9.
Reply acceptedOrder() { return Reply::json(R"({"errorCode":0,"errormsg":"成功","data":{}})"); }

class DemandOrderForm : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The zone is set through a static call and would outlast this test, so TearDown resets
        // it.
        platform::DateSettings::setTimeZone("Asia/Shanghai");
        launch();
        // pickDay() turns only the day wheel, so the date card has to open on May 2016, and this
        // clock is what puts it there.
        loop().clock().setManualWallTime(platform::test::shanghai(2016, 5, 1, 10, 0));
        UserPersonalInfo::instance()->token = "order-token";
        tabBar().setSelectedIndex(3);
        ui.settle();
    }
    void TearDown() override {
        platform::DateSettings::reset();
        AppFixture::TearDown();
    }
    // The form on the post `record`, pushed as a presenter would.
    void open(const char* record = kPost) {
        // Every call builds a fresh model and form and points `form` at the new one, so a test may
        // open a second post. Keys absent from the record are simply not set.
        auto post = std::make_shared<SkillsDetailsModel>();
        post->setValuesForKeysWithDictionary(platform::Json::parse(record));
        form = std::make_shared<publicDemandOrderViewController>();
        // The post is handed over before the push, so it is in place when the form's view is
        // shown.
        form->skillsModel = post;
        pushOnPersonalTab(form, false);
        ASSERT_TRUE(ui.settle());
    }
    publicDemandTableViewCell& row(int index) {
        // Scrolling comes first, since a row outside the visible part may have no cell. The cast
        // is unchecked and fits section 0 only; the other sections use different cell classes.
        return static_cast<publicDemandTableViewCell&>(*ui.scrollToRow(form->orderTableView(), IndexPath{0, index}));
    }
    std::string value(int index) { return row(index).contentLabel->text(); }
    // Picks the day of May 2016 on the date card and confirms it.
    void pickDay(int day) {
        // A failed ASSERT in this or the other helpers returns from the helper alone; the test
        // that called it carries on.
        ASSERT_TRUE(ui.tapRow(form->orderTableView(), IndexPath{0, 4}));
        ui.settle();
        auto& card = ui.find<YCJDatePickerView>();
        // Wheel 2 holds the days and its rows count from zero, so day 3 is row 2.
        ASSERT_TRUE(ui.spinPicker(card.datePicker(), 2, day - 1));
        ASSERT_TRUE(ui.tap("确定"));
        ui.settle();
    }
    // Spins the two half-hour wheels to "HH:mm" rows and confirms.
    void pickSpan(int startRow, int endRow) {
        ASSERT_TRUE(ui.tapRow(form->orderTableView(), IndexPath{0, 5}));
        ui.settle();
        auto& wheels = ui.find<MVCustomPickerView>();
        // Each row is half an hour from midnight: row 20 is 10:00, row 22 is 11:00 and row 44 is
        // 22:00.
        ASSERT_TRUE(ui.spinPicker(wheels.mainPickerView(), 0, startRow));
        ASSERT_TRUE(ui.spinPicker(wheels.mainPickerView(), 1, endRow));
        ASSERT_TRUE(ui.tap("确定"));
        ui.settle();
    }
    // Opens the map from the address row, types `address` in its search bar and confirms it.
    void pickAddress(const std::string& address) {
        ASSERT_TRUE(ui.tapRow(form->orderTableView(), IndexPath{0, 6}));
        ui.settle();
        // top() is checked for null because the tap may have left another screen in front.
        auto* map = ui.top<RequirementMapViewController>();
        ASSERT_NE(map, nullptr);
        ASSERT_TRUE(ui.typeInSearchBar(map->searchBar(), address));
        ASSERT_TRUE(ui.tap("确定"));
        ui.settle();
        ASSERT_EQ(ui.topController(), form.get()) << "the picker closes with the address";
    }
    void type(int section, int index, const std::string& text) {
        auto* cell = ui.scrollToRow(form->orderTableView(), IndexPath{section, index});
        ASSERT_NE(cell, nullptr);
        // Section 1 holds the one-line fields, phone at row 0 and WeChat at row 1; the other
        // branch is for the text view in section 2. The cast follows the section number, so
        // section 0 must not be passed here.
        if (section == 1) {
            ASSERT_TRUE(ui.replaceText(*static_cast<publicDemandSecondTableViewCell*>(cell)->contentTextField, text));
        } else {
            ASSERT_TRUE(ui.replaceText(*static_cast<publicDemandThirdTableViewCell*>(cell)->contentTextView, text));
        }
        // Ending the edit sends the keyboard away, which lowers the form again before the next
        // step looks for a row.
        form->view()->endEditing(true);
        ui.settle();
    }
    void publish() {
        // The button can lie below the visible part of the form. Nothing is awaited after the tap,
        // so a caller can look at the form while the request is still out.
        ui.scrollToText("发布");
        ASSERT_TRUE(ui.tap("发布"));
    }
    // Publishing stops at `message`, and nothing goes out.
    void expectRefused(const std::string& message) {
        publish();
        // The whole list is compared, so no older toast may still be showing; the advance at the
        // end clears this one for the next call. The check for no requests makes this helper
        // usable only before the first order is sent.
        EXPECT_EQ(ui.toasts(), std::vector<std::string>{message});
        EXPECT_TRUE(api.requestsTo(kApply).empty());
        ui.advance(1);
    }

    std::shared_ptr<publicDemandOrderViewController> form;
};

}  // namespace

TEST_F(DemandOrderForm, showsThePostAndOpensWithNothingChosen) {
    open();
    EXPECT_EQ(form->title(), "发布需求订单");
    // The first row shows whole under the navigation bar, not behind it.
    const platform::TableViewCell* first = form->orderTableView().cellForRow(IndexPath{0, 0});
    ASSERT_NE(first, nullptr);
    const platform::View& bar = form->navigationController()->navigationBar();
    // Both rectangles are converted to the same nullptr target, which makes their edges comparable
    // although the views sit in different parents.
    EXPECT_GE(first->convertRectTo(first->bounds(), nullptr).minY(), bar.convertRectTo(bar.bounds(), nullptr).maxY());
    // Gender -1 reads as "不限" and the price gains its unit. The date row shows its prompt even
    // though the post names weekdays, because those only restrict the choice.
    const std::vector<std::string> values = {"唱歌", "60元/时", "不限", "25", "请选择日期", "10:00~12:00", "点击选择地址"};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(value(i), values[std::size_t(i)]);
        // Rows 0 to 3 repeat the post and have no arrow; rows 4 to 6 are the ones that open the
        // date card, the wheels and the map.
        EXPECT_EQ(row(i).arrowImgView->isHidden(), i < 4);
    }
    // A gender of 2 is shown as the bare number, and an address in the post takes the place of the
    // prompt.
    open(R"({"gender":2,"address":"人民广场"})");
    EXPECT_EQ(value(2), "2");
    EXPECT_EQ(value(6), "人民广场");
}

TEST_F(DemandOrderForm, aDateCountsOnlyOnThePostsWeekdays) {
    open();
    pickDay(3);  // Tuesday
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"请选择与对方档期相对应的日期"});
    // The toast must outlive the first 1.4 seconds and be gone after 0.8 more, at 2.2 in all,
    // which brackets its two seconds.
    ui.advance(1.4);
    EXPECT_EQ(ui.toasts().size(), 1u) << "two seconds";
    ui.advance(0.8);
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_EQ(value(4), "请选择日期");
    EXPECT_TRUE(ui.findAll<YCJDatePickerView>().empty()) << "the card closes either way";

    pickDay(2);  // Monday
    EXPECT_EQ(value(4), "2016-05-02 周一");
    EXPECT_EQ(form->datetime, "2016-05-02");

    pickDay(9);  // the next Monday: any of the post's weekdays, however far ahead
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_EQ(value(4), "2016-05-09 周一");
}

TEST_F(DemandOrderForm, aSpanEndingBeforeItStartsIsRefusedAndEqualEndsPass) {
    open();
    pickSpan(44, 20);  // 22:00 to 10:00
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"开始时间不得晚于结束时间"});
    // The refused span leaves the post's own hours in the row.
    EXPECT_EQ(value(5), "10:00~12:00");
    // The first toast has to be gone before the empty list below can say anything about the second
    // span.
    ui.advance(1);
    pickSpan(20, 20);
    EXPECT_TRUE(ui.toasts().empty());
    EXPECT_EQ(value(5), "10:00~10:00");
}

TEST_F(DemandOrderForm, aTapOnTheDimmingClosesTheCardAndChangesNothing) {
    open();
    ASSERT_TRUE(ui.tapRow(form->orderTableView(), IndexPath{0, 5}));
    ui.settle();
    ASSERT_NE(form->backCover, nullptr);
    EXPECT_DOUBLE_EQ(form->backCover->alpha(), 0.7);
    // Finding the card before the tap gives its absence afterwards a meaning.
    ui.find<MVCustomPickerView>();
    ui.tapAt(platform::Point{20, 60});  // on the dimming, beside the card
    ui.settle();
    EXPECT_TRUE(ui.findAll<MVCustomPickerView>(true).empty());
    // The dimming view is released, not just hidden.
    EXPECT_EQ(form->backCover, nullptr);
    EXPECT_EQ(value(5), "10:00~12:00");
}

TEST_F(DemandOrderForm, theKeyboardLiftsTheFormOnceAndItsGoingPutsItBack) {
    open();
    // This is a copy of the frame, so it keeps the resting position while the table moves.
    const auto rest = form->orderTableView().frame();
    auto* phone = static_cast<publicDemandSecondTableViewCell*>(ui.scrollToRow(form->orderTableView(), IndexPath{1, 0}));
    ASSERT_TRUE(ui.tap(*phone->contentTextField));
    ui.settle();
    EXPECT_EQ(form->orderTableView().frame().minY(), rest.minY() - platform::Keyboard::height());
    auto* wechat = static_cast<publicDemandSecondTableViewCell*>(ui.scrollToRow(form->orderTableView(), IndexPath{1, 1}));
    ASSERT_TRUE(ui.tap(*wechat->contentTextField));  // the keyboard stays up: no second lift
    ui.settle();
    EXPECT_EQ(form->orderTableView().frame().minY(), rest.minY() - platform::Keyboard::height());
    ASSERT_TRUE(ui.pressReturn());
    ui.settle();
    EXPECT_EQ(form->orderTableView().frame(), rest);
    // With the form back down, aaa must read 0 again as well as the frame matching.
    EXPECT_EQ(form->aaa, 0);
}

TEST_F(DemandOrderForm, checksRunInRowOrderAndTheOrderGoesOutInTheServicesFieldOrder) {
    api.route(kApply, acceptedOrder());
    open();
    // From here each step repairs just the fault last reported, so the next message shows which
    // check comes next: date, address, phone, WeChat, text.
    expectRefused("请选择日期");
    pickDay(4);  // Wednesday
    expectRefused("请选择地址");
    // The surrounding spaces are deliberate: they must survive unchanged in the row and in the
    // request.
    pickAddress("  徐家汇 ");
    EXPECT_EQ(value(6), "  徐家汇 ");
    expectRefused("请填入手机号");
    // Ten digits are one short of the eleven that pass two steps later.
    type(1, 0, "1380000000");
    expectRefused("手机号长度不符合规范");
    type(1, 0, "13800000000");
    type(1, 1, "abcd");
    expectRefused("微信号长度不符合规范");
    // Four characters were too few and these seventeen are too many.
    type(1, 1, "abcdefghijklmnopq");
    expectRefused("微信号长度不符合规范");
    // An empty WeChat name passes, since its length is checked only when something is typed. The
    // next message is therefore about the text.
    type(1, 1, "");
    // The text row starts with the post's ask, so it has to be emptied before its check can fail.
    type(2, 0, "");
    expectRefused("请填入具体内容");
    type(2, 0, "一起唱歌");
    pickSpan(20, 22);

    publish();
    finishRequests();
    const auto sent = api.requestsTo(kApply);
    ASSERT_EQ(sent.size(), 1u);
    // A vector of pairs compares order as well as content. The chosen date and span each go out
    // twice, as datetime and timequantum and again as specialDate and specialTime.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"token", "order-token"}, {"price", "60"},         {"datetime", "2016-05-04"}, {"timequantum", "10:00~11:00"},
        {"phone", "13800000000"}, {"rentalrange", "唱歌"}, {"validity", "7"},          {"gender", "-1"},
        {"age", "25"},            {"obtype", "3"},         {"ask", "一起唱歌"},        {"struts", "0"},
        {"jid", "7"},             {"jlendId", "12"},       {"specialDate", "2016-05-04"},
        {"specialTime", "10:00~11:00"}, {"address", "  徐家汇 "}};
    EXPECT_EQ(sent[0].form, expected) << "no \"wechat\" while it is empty; \"address\" last";
    EXPECT_NE(ui.topController(), form.get()) << "success closes the form";
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"发布成功"});
}

TEST_F(DemandOrderForm, aRefusalKeepsTheFormAndTapsWhileSendingSendNothingMore) {
    // This post brings its own address and text, so only a date and a phone number are needed
    // before publishing.
    open(R"({"_id":12,"userId":7,"datetime":"周一","address":"人民广场","ask":"陪我"})");
    pickDay(2);
    type(1, 0, "13800000000");
    type(1, 1, "wx_12345");
    // The first reply is a refusal held back until release(); the accepted one is left for the
    // second attempt.
    auto held = holdNext(kApply, Reply::json(R"({"errorCode":9,"errormsg":"token错误"})"), acceptedOrder());
    publish();
    // The request must have reached the server before the second tap, or that tap would not fall
    // within the sending.
    ASSERT_TRUE(waitFor([&] { return api.inFlight() == 1; }));
    // The tap itself succeeds, so the button still responds and it is the form that ignores it
    // while isPublishing() is true.
    ASSERT_TRUE(ui.tap("发布"));
    EXPECT_TRUE(form->isPublishing());
    held->release();
    finishRequests(0);
    ASSERT_EQ(api.requestsTo(kApply).size(), 1u);
    EXPECT_EQ(api.requestsTo(kApply)[0].field("wechat"), "wx_12345");
    // The service's own message "token错误" is not shown; the form puts its own wording in its
    // place.
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"请重新登录"});
    EXPECT_EQ(ui.topController(), form.get());
    EXPECT_EQ(value(4), "2016-05-02 周一");

    ui.advance(1);
    publish();  // the refusal let the form send again
    finishRequests();
    // One request from each accepted publish makes two; the tap during sending added none.
    EXPECT_EQ(api.requestsTo(kApply).size(), 2u);
    EXPECT_NE(ui.topController(), form.get());
}

}  // namespace muyou::test
