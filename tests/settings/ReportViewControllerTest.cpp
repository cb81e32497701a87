// The report screen: the reasons toggle, an empty report is refused on the device, the query
// carries its four keys each escaped whole, only an accepted reply closes the screen, and the
// keyboard lifts the list once.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "FormsFixture.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/core/Screen.h"
#include "settings/ReportTableView1Cell.h"
#include "settings/ReportViewController.h"
#include "settings/reportTableViewCell.h"

namespace muyou::test {
namespace {

using platform::IndexPath;
using platform::test::Reply;
using Query = std::vector<std::pair<std::string, std::string>>;

// Drives the report screen through taps and typed text, and checks what it sends, shows and keeps.
// openReport() pushes the screen for a user id, tapReason() and describe() fill it in, and a tap
// on the submit button followed by finishRequests() carries the report through to its reply. Tests
// of the stored report use the fixture's service after signIn(), while tests of the exact query or
// of special replies point the API at a loopback server with a fixed answer. Cases that share a
// test let the toast or mark expire before the next one, as it would otherwise still be on show.
// The last test needs no screen and lays out a single row cell.
class ReportScreen : public FormsFixture {
protected:
    std::shared_ptr<ReportViewController> openReport(std::optional<std::string> userId = "42") {
        auto screen = std::make_shared<ReportViewController>();
        screen->setUserId(std::move(userId));
        return open(screen);
    }

    // The radio image each row shows, by its name.
    std::vector<std::string> radios(ReportViewController& screen) {
        std::vector<std::string> names;
        for (int row = 0; row < 5; ++row) {
            auto* cell = dynamic_cast<ReportTableView1Cell*>(screen.reportTableView().cellForRow(IndexPath{0, row}));
            names.push_back(cell && cell->report_ImageView->image() ? cell->report_ImageView->image()->name() : "?");
        }
        return names;
    }
    void tapReason(ReportViewController& screen, const std::string& title) {
        // The search is confined to the table, so the same words elsewhere on the screen can't be
        // tapped by mistake.
        ui.tap(ui.within(screen.reportTableView()).find(title));
    }
    void describe(ReportViewController& screen, const std::string& text) {
        ui.replaceText(*screen.samtextView(), text);
        // Ends editing so that the keyboard goes and the lifted list returns to its place before
        // the next tap.
        screen.view()->endEditing(true);
        ui.settle();
    }
};

TEST_F(ReportScreen, aReasonTappedAgainIsClearedAndAnotherTapMovesTheChoice) {
    auto screen = openReport();
    const std::string off = "report_circle", on = "report-selected";
    struct Step {
        const char* tap;
        // The row expected to be chosen after the tap, or -1 when none is.
        int row;
        std::string title;
    };
    // The steps build on one another: the first tap chooses row 2, the second clears it, the third
    // chooses it again, and the fourth moves the choice to row 0 without a clearing tap in
    // between.
    const Step steps[] = {
        {"暴力", 2, "暴力"},
        {"暴力", -1, ""},
        {"暴力", 2, "暴力"},
        {"色情", 0, "色情"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string("tap ") + step.tap + " -> row " + std::to_string(step.row));
        tapReason(*screen, step.tap);
        EXPECT_EQ(screen->typeRow(), step.row);
        EXPECT_EQ(screen->typeString(), step.title);
        std::vector<std::string> expected(5, off);
        if (step.row >= 0) expected[static_cast<std::size_t>(step.row)] = on;
        EXPECT_EQ(radios(*screen), expected);
        for (int row = 0; row < 5; ++row) {
            // The model's flags are checked beside the images, so a row that is drawn correctly
            // from a wrong model still fails.
            EXPECT_EQ(screen->modelArray()[static_cast<std::size_t>(row)]->isSelected, row == step.row);
        }
        // The table's own selection must not linger after a tap; the choice lives in typeRow() and
        // the models.
        EXPECT_FALSE(screen->reportTableView().indexPathForSelectedRow().has_value());
    }
}

TEST_F(ReportScreen, nothingChosenAndNothingWrittenIsRefusedOnTheDevice) {
    signIn();
    auto screen = openReport();
    tapReason(*screen, "暴力");
    // The second tap takes the choice back, so the report is empty again although a reason was
    // touched.
    tapReason(*screen, "暴力");
    ui.tap("提交");
    EXPECT_EQ(ui.toasts(), std::vector<std::string>{"请完善举报内容"});
    // Lets a request that was wrongly sent reach the service before the list of complaints is
    // read.
    finishRequests();
    EXPECT_TRUE(standin.complaints().empty());
    EXPECT_EQ(ui.top<ReportViewController>(), screen.get());
    advance(1.0);
    ui.settle();
    EXPECT_TRUE(ui.toasts().empty());
}

TEST_F(ReportScreen, theQueryCarriesItsFourKeysEachEscapedOnItsOwn) {
    platform::test::LoopbackServer api;
    api.route("complain/findcomplainsave", Reply::json(R"({"errorCode":0,"errormsg":"","data":null})"));
    pointAPI(api.baseUrl());
    // Holds "&" and "=", which would split the token into two parameters if it were not escaped.
    UserPersonalInfo::instance()->token = "tok&en=1";
    struct Case {
        const char* name;
        std::optional<std::string> userId;
        const char* reason;  // none: no reason tapped
        std::string description;
        Query query;
    };
    // Signs with a meaning in a query: "&" and "=" separate, "#" ends it, "+" can be read as a
    // space, and "%" starts an escape. Each must come back as it was typed.
    const std::string tricky = "他说 a&b=c#d+e 100% 真的?";
    // A query is an ordered list of pairs, so the cases fix the order of the keys as well. An
    // empty description or reason is still sent as an empty value, but without a user the
    // beComplainUser key is left out altogether.
    const Case cases[] = {
        {"reason and a description full of signs", "42", "反动等不良信息", tricky,
         {{"descript", tricky}, {"beComplainUser", "42"}, {"reason", "反动等不良信息"}, {"token", "tok&en=1"}}},
        {"a reason and no text", "42", "暴力", "",
         {{"descript", ""}, {"beComplainUser", "42"}, {"reason", "暴力"}, {"token", "tok&en=1"}}},
        {"text and no reason", "7", nullptr, "骗我钱",
         {{"descript", "骗我钱"}, {"beComplainUser", "7"}, {"reason", ""}, {"token", "tok&en=1"}}},
        {"no user given", std::nullopt, "色情", "",
         {{"descript", ""}, {"reason", "色情"}, {"token", "tok&en=1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests are counted per case, so the record of the case before has to go.
        api.clearRecord();
        auto screen = openReport(c.userId);
        if (c.reason) tapReason(*screen, c.reason);
        if (!c.description.empty()) describe(*screen, c.description);
        ui.tap("提交");
        finishRequests();
        ASSERT_EQ(api.requestsTo("complain/findcomplainsave").size(), 1u);
        const auto sent = api.last("complain/findcomplainsave");
        EXPECT_EQ(sent.method, "GET");
        EXPECT_EQ(sent.query, c.query);
        EXPECT_EQ(ui.huds(), std::vector<std::string>{"提交成功"});
        // An accepted report has popped its screen and left the root on top.
        EXPECT_EQ(ui.top<BaseViewController>(), root.get());
        // Lets the success mark run out, so the next case sees just its own.
        advance(1.0);
        ui.settle();
    }
}

TEST_F(ReportScreen, aReportTheServiceAcceptsIsKeptThereAndClosesTheScreen) {
    signIn();
    auto screen = openReport("42");
    tapReason(*screen, "欺诈骗钱");
    describe(*screen, "先收钱 & 不来=骗子");
    ui.tap("提交");
    finishRequests();
    const auto complaints = standin.complaints();
    ASSERT_EQ(complaints.size(), 1u);
    const auto& kept = complaints[0];
    // The service works out the sender from the token; the report itself carries no sender's id.
    EXPECT_EQ(kept.from, standin.account("15900000001")->id);
    EXPECT_EQ(kept.beComplainUser, "42");
    EXPECT_EQ(kept.reason, "欺诈骗钱");
    EXPECT_EQ(kept.descript, "先收钱 & 不来=骗子");
    EXPECT_EQ(ui.huds(), std::vector<std::string>{"提交成功"});
    EXPECT_EQ(ui.top<BaseViewController>(), root.get());
}

TEST_F(ReportScreen, aRefusalOrALostConnectionShowsWhyAndKeepsTheReport) {
    platform::test::LoopbackServer api;
    api.route("complain/findcomplainsave", Reply::json(R"({"errorCode":3,"errormsg":"今日举报次数已达上限"})"));
    struct Case {
        const char* name;
        std::string baseURL;
        std::string toast;  // empty: none
    };
    // Signing in needs the working service, so it comes before the token is spoilt and the address
    // is moved.
    signIn();
    const Case cases[] = {
        {"the stand-in refuses a stale session", standin.baseURL(), "token错误"},
        {"a refusal with its own words", api.baseUrl(), "今日举报次数已达上限"},
        {"no service", deadAPI(), "当前网络不好，请稍后再试一试"},
        {"a reply that is no envelope", api.baseUrl() + "nothing/", ""},
    };
    // Replaces the valid token, so the first case is refused by the service itself.
    UserPersonalInfo::instance()->token = "stale";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pointAPI(c.baseURL);
        auto screen = openReport();
        tapReason(*screen, "虚假信息");
        describe(*screen, "照片是假的");
        ui.tap("提交");
        finishRequests();
        // The last case expects no toast at all, yet its screen must stay open like the others.
        EXPECT_EQ(ui.toasts(), c.toast.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.toast});
        EXPECT_TRUE(ui.huds().empty());
        EXPECT_EQ(ui.top<ReportViewController>(), screen.get());
        // The chosen reason and the text are still there after the failure, so the user can submit
        // again without filling them in anew.
        EXPECT_EQ(screen->typeString(), "虚假信息");
        EXPECT_EQ(screen->samtextView()->text(), "照片是假的");
        advance(1.0);
        ui.settle();
        // Popped without animation, since a failed report leaves its screen up and the next case
        // has to start from the root.
        stack->popToRootViewController(false);
    }
    EXPECT_TRUE(standin.complaints().empty());
}

TEST_F(ReportScreen, theLogHasThePathAndTheReplyButNeverTheTokenOrTheAddress) {
    platform::test::LoopbackServer api;
    // A reply that echoes the token must not carry it into the log either.
    api.route("complain/findcomplainsave",
              Reply::json(R"({"errorCode":0,"errormsg":"ok","data":{"token":"secret-token-9"}})"));
    pointAPI(api.baseUrl());
    UserPersonalInfo::instance()->token = "secret-token-9";
    auto screen = openReport();
    tapReason(*screen, "暴力");
    // Capturing starts just before the submit, so the lines examined come from sending the report
    // and handling its reply.
    platform::LogCapture log;
    ui.tap("提交");
    finishRequests();
    ASSERT_EQ(api.requestsTo("complain/findcomplainsave").size(), 1u);
    EXPECT_TRUE(log.contains("提交"));
    EXPECT_TRUE(log.contains("complain/findcomplainsave"));
    // The envelope's message is expected in the log, which shows that the reply was logged and
    // that its token was kept out, rather than the whole reply being skipped.
    EXPECT_TRUE(log.contains(R"("errormsg":"ok")"));
    for (const auto& line : log.lines()) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find("secret-token-9"), std::string::npos);
        EXPECT_EQ(line.find(api.baseUrl()), std::string::npos);
        // A key of the query stands for the query as a whole: the path may be logged, the
        // parameters may not.
        EXPECT_EQ(line.find("beComplainUser"), std::string::npos);
    }
}

TEST_F(ReportScreen, theKeyboardLiftsTheListOnceAndHidingPutsItBackAtTheTop) {
    auto screen = openReport();
    auto& table = screen->reportTableView();
    const auto screenSize = platform::Screen::main().bounds().size;
    const platform::Rect resting(0, 0, screenSize.width, screenSize.height);
    ASSERT_EQ(table.frame(), resting);

    ui.typeInto(*screen->samtextView(), "a");
    ui.settle();
    // The list rises by the keyboard's height less 50 points: a keyboard 250 high would move its
    // top to -200.
    const double lift = platform::Keyboard::height() - 50;
    EXPECT_DOUBLE_EQ(table.frame().origin.y, -lift);
    // Counts the show notices since the keyboard was last hidden; the list moves on the first of
    // them.
    EXPECT_EQ(screen->aaa(), 1);

    // The keyboard says again that it will show (another height, say) while still up.
    platform::Json info = {{platform::KeyboardFrameEndUserInfoKey, platform::toJson(platform::Keyboard::frame())},
                           {platform::KeyboardAnimationDurationUserInfoKey, 0.25}};
    platform::NotificationCenter::defaultCenter().post(platform::KeyboardWillShowNotification, nullptr, info);
    ui.settle();
    // A second lift would have doubled the offset.
    EXPECT_DOUBLE_EQ(table.frame().origin.y, -lift);
    EXPECT_EQ(screen->aaa(), 2);

    // A tap on the footer between the description and the button.
    const platform::View* footer = screen->samtextView()->superview()->superview();
    // The point is given in the footer's own coordinates and converted to the window's, where taps
    // are made.
    ui.tapAt(footer->convertPointTo({screenSize.width / 2, 140}, nullptr));
    ui.settle();
    EXPECT_FALSE(screen->samtextView()->isFirstResponder());
    EXPECT_EQ(table.frame(), resting);
    // Hiding resets the count, so the next time the keyboard shows, the list is lifted again.
    EXPECT_EQ(screen->aaa(), 0);
    EXPECT_EQ(screen->samtextView()->text(), "a");
}

TEST_F(ReportScreen, looksAsItsReferencePictureWithOneReasonChosen) {
    auto screen = openReport();
    tapReason(*screen, "暴力");
    ui.settle();
    EXPECT_TRUE(ui.matchesReference("report"));
}

TEST(ReportRowTwin, theLastRowsLineSpansTheRowAndOthersStartTenIn) {
    struct Case {
        bool last;
        double margin;
    };
    // Both states are tried, and the plain one again after the last-row one, each on a new cell.
    for (const Case c : {Case{false, 10}, Case{true, 0}, Case{false, 10}}) {
        SCOPED_TRACE(c.last ? "last" : "not last");
        reportTableViewCell cell;
        cell.setFrame(platform::Rect(0, 0, 320, 48));
        cell.setIsLastCell(c.last);
        cell.layoutIfNeeded();
        EXPECT_EQ(cell.lineLeftMargin(), c.margin);
        // In a content view 320 wide, an ordinary row's line starts at 10 and is 310 wide,
        // reaching the right edge; the last row's starts at 0 and takes all 320.
        EXPECT_EQ(cell.bottomLine().frame(), platform::Rect(c.margin, cell.contentView().bounds().height() - 0.5,
                                                            cell.contentView().bounds().width() - c.margin, 0.5));
        // The cell's members are weak pointers, so these checks show that the views are still held
        // elsewhere before the next line uses one.
        ASSERT_NE(cell.nameLabel.lock(), nullptr);
        ASSERT_NE(cell.report_ImageView.lock(), nullptr);
        EXPECT_EQ(cell.report_ImageView.lock()->frame().maxX(), cell.contentView().bounds().width() - 10);
    }
}

}  // namespace
}  // namespace muyou::test
