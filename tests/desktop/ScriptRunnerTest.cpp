// Scripts: how a line reads (arguments, quotes, limits, mistakes), and the commands run on a small
// screen through the driver on the manual clock, stopping at the first that fails.

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "desktop/ScriptRunner.h"
#include "platform/http/HttpClient.h"
#include "platform/media/Image.h"
#include "platform/testing/LoopbackServer.h"
#include "platform/testing/ui/Driver.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Application.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/overlays/AlertController.h"
#include "platform/views/overlays/ProgressHUD.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/screens/TabBarController.h"

using namespace platform;
using platform::desktop::ScriptCommand;
using platform::desktop::ScriptOutcome;
using platform::desktop::ScriptRunner;
using platform::desktop::ScriptSyntaxError;

namespace {

// Checks the parser with tables of lines, then runs whole scripts against a two-tab app and looks
// at the outcome, the texts written and the state of the screen. commandsOf() links the two
// halves: it unwraps the parser's result, and a syntax error becomes a test failure and an empty
// list. The fixture's run() makes a new ScriptRunner for each call, while the screen and the clock
// carry on from one call to the next within a test. Times are read from the loop's clock, so
// delays can be compared exactly.
std::vector<ScriptCommand> commandsOf(const std::string& text) {
    auto parsed = desktop::parseScript(text);
    if (auto* error = std::get_if<ScriptSyntaxError>(&parsed)) {
        ADD_FAILURE() << "line " << error->line << ": " << error->message;
        return {};
    }
    return std::get<std::vector<ScriptCommand>>(parsed);
}

TEST(ScriptParsing, eachVerbTakesItsArguments) {
    // The seconds stay empty when the line gives none; a default, such as the one second of hold,
    // is not filled in by the parser.
    struct Case {
        std::string line;
        std::string verb;
        std::vector<std::string> args;
        std::optional<double> seconds;
    };
    // Most rows turn on where one argument ends. tap takes the rest of the line, while typeInto
    // splits after its first word or quoted text, so "请输入手机号 138 0000" gives a field and "138
    // 0000". A final number counts as seconds only when the texts the verb needs are already
    // there: "waitFor 登录 5" has a limit of 5, but in "waitForIn 租友 3" the 3 is the text to look
    // for. open always yields two arguments, the second empty when none is written.
    const std::vector<Case> cases{
        {"tap 我的", "tap", {"我的"}, {}},
        {"tap 新用户 注册", "tap", {"新用户 注册"}, {}},  // the rest of the line
        {"  tap   登录  ", "tap", {"登录"}, {}},
        {R"(tap "登录")", "tap", {"登录"}, {}},
        {R"(tap "say \"hi\" \\ now")", "tap", {R"(say "hi" \ now)"}, {}},
        {"tapTab 首页", "tapTab", {"首页"}, {}},
        {"tapImage 添加--默认", "tapImage", {"添加--默认"}, {}},
        {"back", "back", {}, {}},
        {"type 13800000000", "type", {"13800000000"}, {}},
        {R"(type "a\n")", "type", {"a\n"}, {}},
        {"typeInto 请输入手机号 138 0000", "typeInto", {"请输入手机号", "138 0000"}, {}},
        {R"(typeInto "请输入 手机号" 138)", "typeInto", {"请输入 手机号", "138"}, {}},
        {"wait 2.5", "wait", {}, 2.5},
        {"waitFor 登录", "waitFor", {"登录"}, {}},
        {"waitFor 登录 5", "waitFor", {"登录"}, 5},
        {"waitFor 新用户 注册 3", "waitFor", {"新用户 注册"}, 3},
        {"waitFor 2016", "waitFor", {"2016"}, {}},  // a lone number is the text
        {R"(waitFor "共 3" 1)", "waitFor", {"共 3"}, 1},
        {"settle", "settle", {}, {}},
        {"snapshot out/login.png", "snapshot", {"out/login.png"}, {}},
        {"dump", "dump", {}, {}},
        {"dump tree.txt", "dump", {"tree.txt"}, {}},
        {"quit", "quit", {}, {}},
        {"swipe up", "swipe", {"up"}, {}},
        {"scrollTo 第 45 行", "scrollTo", {"第 45 行"}, {}},
        {"hold 按住说话 2.3", "hold", {"按住说话"}, 2.3},
        {"hold 按住说话", "hold", {"按住说话"}, {}},
        {"replace 小柚 小柚二号", "replace", {"小柚", "小柚二号"}, {}},
        {"tapAlert 确定", "tapAlert", {"确定"}, {}},
        {"pull down", "pull", {"down"}, {}},
        {"swipeRow 小柚", "swipeRow", {"小柚"}, {}},
        {"waitGone 正在请求... 5", "waitGone", {"正在请求..."}, 5},
        {"waitForIn 租友 3", "waitForIn", {"租友", "3"}, {}},
        {R"(waitForIn "小 柚" "你好 😊" 30)", "waitForIn", {"小 柚", "你好 😊"}, 30},
        {"tapBar 租友", "tapBar", {"租友"}, {}},
        {"waitForPicture 在吗 messageSendFail 20", "waitForPicture", {"在吗", "messageSendFail"}, 20},
        {"open RequirementMapViewController", "open", {"RequirementMapViewController", ""}, {}},
        {"open SkillsDetailsViewController 12 skill 7", "open", {"SkillsDetailsViewController", "12 skill 7"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto commands = commandsOf(c.line);
        // A line that did not parse leaves the list empty, so this has to stop the test before the
        // first command is read.
        ASSERT_EQ(commands.size(), 1u);
        EXPECT_EQ(commands[0].verb, c.verb);
        EXPECT_EQ(commands[0].args, c.args);
        EXPECT_EQ(commands[0].seconds, c.seconds);
    }
}

TEST(ScriptParsing, commentsAndBlankLinesAreSkippedAndLinesKeepTheirNumbers) {
    const auto commands = commandsOf("# open the app\n\nwaitFor 我的\r\n   # indented comment\ntap 我的\n");
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0].line, 3);
    EXPECT_EQ(commands[0].args, std::vector<std::string>{"我的"});  // the \r of a Windows line end is not part of it
    EXPECT_EQ(commands[1].line, 5);
}

TEST(ScriptParsing, mistakesNameTheirLine) {
    struct Case {
        std::string script;
        int line;
        std::string message;
    };
    const std::vector<Case> cases{
        {"tap 我的\nclick 登录", 2, "unknown command \"click\""},
        {"Tap 我的", 1, "unknown command \"Tap\""},
        {"tap", 1, "tap needs a text"},
        {"tap \"\"", 1, "tap needs a text"},
        {"\n\ntap \"登录", 3, "a quote is not closed"},
        {"tap \"登录\" 注册", 1, "tap: unexpected \"注册\" at the end"},
        {"back now", 1, "back: unexpected \"now\" at the end"},
        {"typeInto 手机号", 1, "typeInto needs a field and a text"},
        {"wait", 1, "wait needs a number of seconds"},
        {"wait soon", 1, "wait needs a number of seconds"},
        {"wait -1", 1, "wait needs a number of seconds"},
        {"wait 1s", 1, "wait needs a number of seconds"},
        {"waitFor", 1, "waitFor needs a text"},
        {"waitFor \"登录\" later", 1, "waitFor: \"later\" is not a number of seconds"},
        {"snapshot", 1, "snapshot needs a text"},
        {"scrollTo", 1, "scrollTo needs a text"},
        {"replace 手机号", 1, "replace needs a field and a text"},
        {"waitGone", 1, "waitGone needs a text"},
        {"waitForIn 租友", 1, "waitForIn needs a place and a text"},
        {"waitForIn 租友 3 soon", 1, "waitForIn: \"soon\" is not a number of seconds"},
        {"waitForIn 租友 3 4 5", 1, "waitForIn: unexpected \"5\" at the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        auto parsed = desktop::parseScript(c.script);
        // Points into the parsed result, which therefore has to stay alive as long as the error is
        // read.
        auto* error = std::get_if<ScriptSyntaxError>(&parsed);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->line, c.line);
        EXPECT_EQ(error->message, c.message);
    }
}

// A small app: two tabs, the first a stack whose root has a phone field, a "登录" button that
// pushes a screen after a second, and a label.
class ScriptRunnerTest : public test::UIFixture {
protected:
    // Builds the state the tests below count on: the stack is tab 0 and "我的" is tab 1, the phone
    // field is empty, and no screen has been pushed yet.
    void SetUp() override {
        UIFixture::SetUp();
        root = ViewController::make();
        root->setTitle("首页");
        field = View::make<TextField>(Rect(20, 100, 335, 40));
        field->setPlaceholder("请输入手机号");
        // The phone pad limits what can be typed; the failure test below relies on it having no
        // letter keys.
        field->setKeyboardType(KeyboardType::PhonePad);
        root->view()->addSubview(field);
        auto button = View::make<Button>(Rect(20, 200, 335, 44), ButtonType::Custom);
        button->setTitle("登录");
        button->setBackgroundColor(Color::rgb(126, 206, 244));
        button->addTarget(ControlEventTouchUpInside, [this](Control&) {
            // Counted at the tap itself and not at the delayed push, so a test can tell at once
            // whether the tap was delivered.
            ++logins;
            // The push is put on the loop one second ahead, so nothing happens until a script lets
            // the clock run. The waiting tests take their numbers from this second.
            loop().postAfter(Duration(1), [this] {
                auto next = ViewController::make();
                next->setTitle("欢迎");
                stack->pushViewController(next, true);
            });
        });
        root->view()->addSubview(button);
        stack = std::make_shared<NavigationController>(root);
        auto other = ViewController::make();
        other->setTitle("我的");
        tabs = std::make_shared<TabBarController>();
        tabs->setViewControllers({stack, other});
        show(tabs);
        // Only named, not created. A snapshot makes the folders it needs, while the test that
        // dumps to a file creates this one first.
        scratch = home() / "out";
    }

    // Both streams are emptied first, so what a test reads afterwards comes from this run alone.
    // The name login.txt is not opened; it is what failure messages put before the line number.
    ScriptOutcome run(const std::string& script, ScriptRunner::Hooks hooks = {}) {
        out.str({});
        err.str({});
        ScriptRunner runner("login.txt", out, err, std::move(hooks));
        return runner.run(commandsOf(script));
    }

    ViewControllerRef root;
    std::shared_ptr<TextField> field;
    std::shared_ptr<NavigationController> stack;
    std::shared_ptr<TabBarController> tabs;
    int logins = 0;
    // out receives a dump that names no file, err the report of a failed command.
    std::ostringstream out, err;
    std::filesystem::path scratch;
};

TEST_F(ScriptRunnerTest, aScriptWorksTheScreenAsAPersonWould) {
    const auto shot = scratch / "shots" / "welcome.png";
    // The limit of 5 seconds leaves room for the push, which is due after one. As the push and the
    // pop are animated, a settle follows each, so that the snapshot and the tab tap meet a screen
    // at rest.
    EXPECT_EQ(run("typeInto 请输入手机号 13800000000\n"
                  "tap 登录\n"
                  "waitFor 欢迎 5\n"
                  "settle\n"
                  "snapshot " + shot.string() + "\n"
                  "back\n"
                  "settle\n"
                  "tapTab 我的\n"
                  "dump\n"),
              ScriptOutcome::Finished)
        << err.str();
    EXPECT_EQ(field->text(), "13800000000");
    EXPECT_EQ(logins, 1);
    EXPECT_EQ(tabs->selectedIndex(), 1u);
    EXPECT_EQ(stack->viewControllers().size(), 1u);  // back popped the pushed screen
    // The snapshot shows the pushed screen, written at the device's scale into a new folder.
    const auto image = Image::fromFile(shot);
    ASSERT_TRUE(image);
    // The screen is 375 points wide, so 750 pixels means a scale of 2.
    EXPECT_EQ(image->pixelWidth(), 750);
    // The tree went to the output, with the tab now selected.
    EXPECT_NE(out.str().find("\"我的\""), std::string::npos) << out.str();
    EXPECT_TRUE(err.str().empty()) << err.str();
}

TEST_F(ScriptRunnerTest, aFieldOfTheScreenUnderThePushedOneIsNotTypedInto) {
    // A screen with the same field as the root's, over a see-through root, pushed at once.
    auto signUp = ViewController::make();
    // With a clear background the root's field of the same placeholder and frame shows through, so
    // the lookup really has two candidates.
    signUp->view()->setBackgroundColor(Color::clear());
    auto signUpField = View::make<TextField>(Rect(20, 100, 335, 40));
    signUpField->setPlaceholder("请输入手机号");
    signUpField->setKeyboardType(KeyboardType::PhonePad);
    signUp->view()->addSubview(signUpField);
    auto open = View::make<Button>(Rect(20, 300, 335, 44), ButtonType::Custom);
    open->setTitle("注册");
    // Captures the local screen by reference, which holds because the script runs within this
    // test.
    open->addTarget(ControlEventTouchUpInside, [&](Control&) { stack->pushViewController(signUp, true); });
    root->view()->addSubview(open);

    // Typed while the new screen still slides in: only it counts.
    EXPECT_EQ(run("tap 注册\ntypeInto 请输入手机号 13900000000\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(signUpField->text(), "13900000000");
    EXPECT_EQ(field->text(), "");
}

TEST_F(ScriptRunnerTest, waitingRunsTheClockForThatLong) {
    const MonoTime start = loop().clock().monotonic();
    EXPECT_EQ(run("tap 登录\nwait 0.5"), ScriptOutcome::Finished);
    EXPECT_EQ(stack->viewControllers().size(), 1u);  // the push is due at 1 s
    // An exact comparison: the tap adds no time of its own, so the whole half second comes from
    // the wait.
    EXPECT_EQ(loop().clock().monotonic() - start, std::chrono::duration_cast<MonoTime::duration>(Duration(0.5)));
    // A second run continues on the same clock. 0.5 and 0.5 add up to the one second at which the
    // push is due, so it has to have happened when the wait returns.
    EXPECT_EQ(run("wait 0.5"), ScriptOutcome::Finished);
    EXPECT_EQ(stack->viewControllers().size(), 2u);
}

TEST_F(ScriptRunnerTest, aTapWaitsWhileASpinnerCoversTheScreen) {
    // A spinning HUD over the window while a list loads: the tap comes when it has gone.
    auto spinner = ProgressHUD::showHUDAddedTo(window(), false);
    // The lambda holds its own reference to the spinner, so it can still be hidden when the two
    // seconds are up.
    loop().postAfter(Duration(2), [spinner] { spinner->hide(false); });
    const MonoTime start = loop().clock().monotonic();
    EXPECT_EQ(run("tap 登录"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(logins, 1);
    // The script contains no wait, so the two seconds can only have passed while the tap was held
    // back.
    EXPECT_GE(std::chrono::duration_cast<Duration>(loop().clock().monotonic() - start).count(), 2.0);
}

TEST_F(ScriptRunnerTest, holdKeepsTheFingerDownForItsSecondsThenLifts) {
    auto talk = View::make<Button>(Rect(20, 400, 335, 44), ButtonType::Custom);
    talk->setTitle("按住说话");
    std::vector<std::pair<std::string, double>> events;
    const MonoTime start = loop().clock().monotonic();
    // Seconds on the loop's clock since the test began, so the gaps between events don't depend on
    // the speed of the machine.
    auto at = [&] { return std::chrono::duration_cast<Duration>(loop().clock().monotonic() - start).count(); };
    talk->addTarget(ControlEventTouchDown, [&](Control&) { events.emplace_back("down", at()); });
    talk->addTarget(ControlEventTouchUpInside, [&](Control&) { events.emplace_back("up", at()); });
    root->view()->addSubview(talk);

    EXPECT_EQ(run("hold 按住说话 2.3\nhold 按住说话"), ScriptOutcome::Finished) << err.str();
    // Two holds with a down and an up each: entries 0 and 1 belong to the first, 2 and 3 to the
    // second.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].first, "down");
    EXPECT_EQ(events[1].first, "up");
    EXPECT_NEAR(events[1].second - events[0].second, 2.3, 1e-6);
    EXPECT_NEAR(events[3].second - events[2].second, 1.0, 1e-6);  // a second unless told
    EXPECT_EQ(run("hold 松开发送"), ScriptOutcome::Failed);  // nothing shows it
}

TEST_F(ScriptRunnerTest, tapsLandWhereAPersonsFingerWould) {
    std::vector<std::string> tapped;
    // Adds a button that logs its name when tapped. The name is copied into the handler because
    // the handler outlives this call, while the log is shared by reference. The button is returned
    // so that the caller can give it a title, label or picture.
    auto button = [&](const std::string& name, Rect frame) {
        auto b = View::make<Button>(frame, ButtonType::Custom);
        b->addTarget(ControlEventTouchUpInside, [&tapped, name](Control&) { tapped.push_back(name); });
        root->view()->addSubview(b);
        return b;
    };
    // A screen's button titled like a tab.
    button("my button", Rect(20, 260, 160, 40))->setTitle("我的");
    // A row's title under a whole-row button labelled the same.
    auto title = View::make<Label>(Rect(80, 320, 200, 30));
    title->setText("好友动态");
    root->view()->addSubview(title);
    // This frame, 310 to 360 points down, covers the label at 320 to 350 across its whole width,
    // so a finger put on the text meets the button.
    button("row", Rect(0, 310, 375, 50))->setAccessibilityLabel("好友动态");
    // Buttons showing only a picture, one as its image and one as its background.
    button("more", Rect(20, 380, 40, 40))->setImage(Image::named("添加--默认"));
    // The same picture 60 points lower; the table expects the upper of the two to be chosen.
    button("lower more", Rect(20, 440, 40, 40))->setImage(Image::named("添加--默认"));
    button("add photo", Rect(80, 380, 40, 40))->setBackgroundImage(Image::named("添加图片"));

    struct Case {
        std::string script;
        std::string tapped;
    };
    const std::vector<Case> cases{
        {"tap 我的", "my button"},
        {"tap 好友动态", "row"},
        {"tapImage 添加--默认", "more"},
        {"tapImage 添加图片", "add photo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        tapped.clear();
        EXPECT_EQ(run(c.script), ScriptOutcome::Finished) << err.str();
        EXPECT_EQ(tapped, std::vector<std::string>{c.tapped});
        // The stack's tab must stay selected: had "tap 我的" gone to the tab bar, the index would be
        // 1.
        EXPECT_EQ(tabs->selectedIndex(), 0u);
    }
    EXPECT_EQ(run("tapImage 语音--默认"), ScriptOutcome::Failed);
    EXPECT_NE(err.str().find("no view on screen shows the image \"语音--默认\""), std::string::npos) << err.str();
}

TEST_F(ScriptRunnerTest, theFirstFailingCommandStopsTheScriptWithItsLineAndTheTree) {
    EXPECT_EQ(run("# a comment\ntap 注册\ntap 登录"), ScriptOutcome::Failed);
    EXPECT_EQ(logins, 0);  // the line after the failure never ran
    const std::string message = err.str();
    EXPECT_NE(message.find("login.txt:2: tap failed\n"), std::string::npos) << message;
    EXPECT_NE(message.find("no view on screen shows \"注册\""), std::string::npos) << message;
    EXPECT_NE(message.find("The view tree:\nWindow (0,0 375x667)"), std::string::npos) << message;
}

TEST_F(ScriptRunnerTest, failuresOfEachKindStopTheScript) {
    struct Case {
        std::string script;
        std::string message;
    };
    // The two write failures use a folder under /proc, where Linux lets nobody create one, so they
    // fail whatever rights the test runs with.
    const std::vector<Case> cases{
        {"typeInto 请输入密码 1", "find(\"请输入密码\"): no view on screen shows \"请输入密码\""},
        {"type 1", "no keyboard is shown to type \"1\""},
        {"typeInto 请输入手机号 abc", "the phone pad has no key \"a\""},
        {"back", "no back button on screen"},
        {"tapTab 消息", "no tab \"消息\" on screen"},
        {"waitFor 欢迎 0.5", "no view showed \"欢迎\" within 0.5 s\nThe view tree:\n"},
        {"snapshot " + (std::filesystem::path("/proc/no-such-folder") / "x.png").string(), "could not write the snapshot"},
        {"dump /proc/no-such-folder/tree.txt", "could not write the tree to /proc/no-such-folder/tree.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // The added tap is a probe: the login count stays at zero only if the script stopped
        // before reaching it.
        EXPECT_EQ(run(c.script + "\ntap 登录"), ScriptOutcome::Failed);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
        EXPECT_EQ(logins, 0);
        // The third row focuses the phone field before it fails. Giving up the focus and the text
        // puts the next row back to a screen without a keyboard and an empty field.
        field->resignFirstResponder();
        field->setText("");
    }
}

TEST_F(ScriptRunnerTest, waitForGivesUpAtItsLimitOnTheClock) {
    const MonoTime start = loop().clock().monotonic();
    EXPECT_EQ(run("waitFor 欢迎 2"), ScriptOutcome::Failed);
    const Duration waited = loop().clock().monotonic() - start;
    EXPECT_GE(waited.count(), 2.0);
    // At most a thirtieth of a second beyond the limit, about 2.033 seconds in all, so the wait
    // may overshoot by less than one such step.
    EXPECT_LT(waited.count(), 2.0 + 1.0 / 30);
}

// A loopback server's reply takes real time, however little time the script gives it on the
// clock: waitFor, wait and the wait before a tap all let it arrive.
TEST_F(ScriptRunnerTest, aReplyUnderWayArrivesWithinAScriptsWaitOnTheClock) {
    test::LoopbackServer server;
    test::Reply late = test::Reply::json(R"({"ok":1})");
    late.delay = Duration(0.3);  // far longer than the wait takes when only the clock moves
    server.route("query", late);
    auto answer = View::make<Label>(Rect(20, 500, 335, 20));
    root->view()->addSubview(answer);
    // Declared out here because the button's handler and both replies reach it by reference, at
    // different times; the same holds for the answer label. The completion and failure handlers
    // both take the spinner away, so that a failed request doesn't leave the screen covered.
    std::shared_ptr<ProgressHUD> spinner;
    auto ask = View::make<Button>(Rect(20, 300, 335, 44), ButtonType::Custom);
    ask->setTitle("查询");
    ask->addTarget(ControlEventTouchUpInside, [&](Control&) {
        spinner = ProgressHUD::showHUDAddedTo(window(), false);
        auto request = http::Request::get(server.baseUrl() + "query");
        request->setCompletion([&](const http::Response&) {
            answer->setText("已回复");
            spinner->hide(false);
        });
        request->setFailure([&](const http::Failure&) {
            // A text of its own, so a request that failed is not mistaken for one that was
            // answered.
            answer->setText("失败");
            spinner->hide(false);
        });
        request->start();
    });
    root->view()->addSubview(ask);

    const char* scripts[] = {
        "tap 查询\nwaitFor 已回复 0.5\n",
        "tap 查询\nwait 0.1\n",
        "tap 查询\ntap 登录\n",  // the second tap waits while the spinner covers the screen
    };
    for (const char* script : scripts) {
        SCOPED_TRACE(script);
        // Cleared for each script, or the answer of the one before would satisfy the check.
        answer->setText("");
        const MonoTime start = loop().clock().monotonic();
        EXPECT_EQ(run(script), ScriptOutcome::Finished) << err.str();
        EXPECT_EQ(answer->text(), "已回复");
        // At most half a second on the clock, although the reply is held back for 0.3 seconds of
        // real time. The clock must therefore not race ahead while a request is under way.
        EXPECT_LE(loop().clock().monotonic() - start, std::chrono::duration_cast<MonoTime::duration>(Duration(0.5)));
    }
    // One request for each of the three scripts. The login count below is 1 because just the last
    // script taps that button.
    EXPECT_EQ(server.requestsTo("query").size(), 3u);
    EXPECT_EQ(logins, 1);
}

TEST_F(ScriptRunnerTest, afterAScriptTheTestsOwnDriverStillFailsTheTest) {
    // A failing script is an outcome to the runner and must not fail the test that asked for it.
    EXPECT_EQ(run("tap 注册"), ScriptOutcome::Failed);
    // Passes only if the statement raises exactly one non-fatal failure with this text, so it
    // shows that the fixture's driver still reports to GoogleTest after a runner has worked on the
    // same screen.
    EXPECT_NONFATAL_FAILURE(ui.tap("注册"), "no view on screen shows \"注册\"");
}

// A driver held by a fixture of its own (not the UI fixtures) reports to GoogleTest as well.
class PlainFixture : public test::Fixture {};

TEST_F(PlainFixture, aDriverOutsideTheUIFixturesStillFailsTheTest) {
    // Leaves the shared application without a window, which is what the expected message is about.
    Application::shared().reset();
    test::Driver ui;
    // The driver reports the failure and may then throw; the exception is caught inside the
    // statement so that it doesn't leave the test.
    EXPECT_NONFATAL_FAILURE(
        try { ui.tap("登录"); } catch (const test::DriverFailure&) {}, "there is no key window");
}

TEST_F(ScriptRunnerTest, quitEndsTheScriptThere) {
    // Quit is an outcome apart from Finished, so the caller can tell a script that asked to end
    // from one that ran out of lines.
    EXPECT_EQ(run("quit\ntap 登录"), ScriptOutcome::Quit);
    EXPECT_EQ(logins, 0);
}

TEST_F(ScriptRunnerTest, anEndRequestedMeanwhileStopsWaitingAndTheScript) {
    bool ended = false;
    loop().postAfter(Duration(1), [&] { ended = true; });
    ScriptRunner::Hooks hooks;
    // The hooks are passed to run() by copy, but this one refers to the local flag, so the runner
    // sees the change made at one second.
    hooks.interrupted = [&] { return ended; };
    const MonoTime start = loop().clock().monotonic();
    EXPECT_EQ(run("waitFor 不会出现 60\ntap 登录", hooks), ScriptOutcome::Failed);
    // The flag turns at 1 second and the wait would last 60, so staying under 2 shows that the
    // hook is asked during a wait and not just between commands.
    EXPECT_LT(loop().clock().monotonic() - start, std::chrono::duration_cast<MonoTime::duration>(Duration(2)));
    EXPECT_NE(err.str().find("the app was told to end"), std::string::npos) << err.str();
    EXPECT_EQ(logins, 0);
}

TEST_F(ScriptRunnerTest, openAsksTheProgramForTheScreenAndFailsWithItsReason) {
    std::vector<std::pair<std::string, std::string>> asked;
    ScriptRunner::Hooks hooks;
    // With no function set in the hook, the command itself fails with a reason of its own.
    EXPECT_EQ(run("open Anything", hooks), ScriptOutcome::Failed);  // a program that opens nothing by name
    EXPECT_NE(err.str().find("opens no screen by name"), std::string::npos) << err.str();
    // The hook answers with an empty string for success and with the reason otherwise, which the
    // runner passes on to the error text.
    hooks.open = [&](const std::string& screen, const std::string& argument) {
        asked.emplace_back(screen, argument);
        return screen == "Known" ? std::string() : "no screen is named \"" + screen + "\"";
    };
    EXPECT_EQ(run("open Known 1 skill", hooks), ScriptOutcome::Finished);
    EXPECT_EQ(run("open Unknown", hooks), ScriptOutcome::Failed);
    EXPECT_NE(err.str().find("no screen is named \"Unknown\""), std::string::npos) << err.str();
    // Everything after the screen's name arrives as one argument, "1 skill", and a missing one
    // arrives as an empty string.
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"Known", "1 skill"}, {"Unknown", ""}}));
}

TEST_F(ScriptRunnerTest, snapshotsGoThroughTheHookWhenThereIsOne) {
    std::vector<std::filesystem::path> asked;
    ScriptRunner::Hooks hooks;
    hooks.snapshot = [&](const std::filesystem::path& file) {
        asked.push_back(file);
        return true;
    };
    EXPECT_EQ(run("snapshot a.png", hooks), ScriptOutcome::Finished);
    // The path reaches the hook as the script wrote it, not made absolute.
    EXPECT_EQ(asked, std::vector<std::filesystem::path>{"a.png"});
    // A hook that returns false fails the command just as a failed write does.
    hooks.snapshot = [](const std::filesystem::path&) { return false; };
    EXPECT_EQ(run("snapshot b.png", hooks), ScriptOutcome::Failed);
}

TEST_F(ScriptRunnerTest, replaceTapAlertAndWaitGoneWorkFieldsAlertsAndWhatGoesAway) {
    field->setText("13800000000");
    auto alert = std::make_shared<AlertController>("提示", "要退出吗", AlertControllerStyle::Alert);
    std::string chosen;
    // Both actions record their title, so the check below also notices if the wrong button was
    // tapped.
    alert->addAction({"取消", AlertActionStyle::Cancel, [&](const AlertAction& a) { chosen = a.title; }});
    alert->addAction({"确定", AlertActionStyle::Default, [&](const AlertAction& a) { chosen = a.title; }});
    auto notice = View::make<Label>(Rect(20, 300, 335, 30));
    notice->setText("正在请求...");
    root->view()->addSubview(notice);
    // Gone after 3 seconds, inside the 5 that waitGone allows.
    loop().postAfter(Duration(3), [&] { notice->removeFromSuperview(); });

    // replace finds the field by the text it holds at that moment, not by its placeholder as the
    // scripts above do.
    EXPECT_EQ(run("replace 13800000000 13900000000\n"
                  "waitGone 正在请求... 5\n"),
              ScriptOutcome::Finished)
        << err.str();
    EXPECT_EQ(field->text(), "13900000000") << "the old text is gone, not added to";
    // Presented after the first script, so that the alert does not lie over the field while it is
    // edited.
    root->presentViewController(alert, false);
    EXPECT_EQ(run("tapAlert 确定\nsettle\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(chosen, "确定");

    struct Case {
        std::string script, message;
    };
    // The first row needs the number that the replace above left in the field: it stays on screen,
    // so the wait has to run out.
    const std::vector<Case> failures{
        {"waitGone 13900000000 1", "\"13900000000\" still showed after 1 s"},
        {"swipeRow 登录", "\"登录\" is not in a row of a list"},
        {"pull sideways", "pull takes \"down\" (refresh) or \"up\" (the next page), not \"sideways\""},
    };
    for (const Case& c : failures) {
        EXPECT_EQ(run(c.script), ScriptOutcome::Failed) << c.script;
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
}

TEST_F(ScriptRunnerTest, tapBarTapsTheNavigationBarsButtonAndNotTheTabOfTheSameTitle) {
    int taps = 0;
    auto mine = BarButtonItem::withTitle("我的");
    mine->setAction([&](BarButtonItem&) { ++taps; });
    // The button carries the title of the second tab, so the text alone doesn't say which of the
    // two is meant.
    root->navigationItem().setRightBarButtonItem(mine);
    EXPECT_EQ(run("tapBar 我的\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(taps, 1);
    // Still the first tab, so the tap did not go to the tab bar as well.
    EXPECT_EQ(tabs->selectedIndex(), 0u);
    EXPECT_EQ(run("tapBar 发现\n"), ScriptOutcome::Failed);
    EXPECT_NE(err.str().find("no navigation bar on screen shows \"发现\""), std::string::npos) << err.str();
}

TEST_F(ScriptRunnerTest, aTextUnderAClearButtonLabelledWithItTapsTheButton) {
    auto text = View::make<Label>(Rect(20, 300, 200, 30));
    text->setText("租友自荐");
    root->view()->addSubview(text);
    int taps = 0;
    // Reaches from 290 to 350 points down and across the full width, and so covers the label
    // completely.
    auto over = View::make<Button>(Rect(0, 290, 375, 60), ButtonType::Custom);
    over->setAccessibilityLabel("租友自荐");
    over->addTarget(ControlEventTouchUpInside, [&](Control&) { ++taps; });
    root->view()->addSubview(over);
    EXPECT_EQ(run("tap 租友自荐\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(taps, 1);
    // Covered by a button of another name, the text is not tapped.
    over->setAccessibilityLabel("其他");
    EXPECT_EQ(run("tap 租友自荐\n"), ScriptOutcome::Failed);
    EXPECT_EQ(taps, 1);
}

TEST_F(ScriptRunnerTest, waitForInLooksOnlyInTheTabShowingThePlace) {
    auto& mine = *tabs->viewControllers()[1];
    // The badge appears at 2 seconds, within the 5 the first script allows, so the wait has to
    // look again and not just once.
    loop().postAfter(Duration(2), [&] { mine.tabBarItem().setBadgeValue("3"); });
    EXPECT_EQ(run("waitForIn 我的 3 5\n"), ScriptOutcome::Finished) << err.str();
    // The "3" is on screen by now, but in the other tab, so finding it anywhere would be wrong.
    EXPECT_EQ(run("waitForIn 首页 3 1\n"), ScriptOutcome::Failed);
    EXPECT_NE(err.str().find("no row or tab showing \"首页\" showed \"3\" within 1 s"), std::string::npos) << err.str();
    // A text outside any row or tab is no place.
    EXPECT_EQ(run("waitForIn 登录 登录 1\n"), ScriptOutcome::Failed);
}

TEST_F(ScriptRunnerTest, dumpWritesTheTreeToAFile) {
    const auto file = scratch / "tree.txt";
    // Needed here because the fixture doesn't create this folder.
    std::filesystem::create_directories(scratch);
    EXPECT_EQ(run("dump " + file.string()), ScriptOutcome::Finished) << err.str();
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(text.str().starts_with("Window (0,0 375x667)\n")) << text.str();
    EXPECT_NE(text.str().find("\"登录\""), std::string::npos);
    // A dump goes to the file or to the output, not to both.
    EXPECT_TRUE(out.str().empty());
}

// Sixty rows in a stack, "第1行" to "第60行", 50 points high: most of them below the fold.
class RowsScreen : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    std::shared_ptr<TableView> table;
    std::vector<int> selected;

    int numberOfRows(TableView&, int) override { return 60; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override {
        // A dequeued cell may have shown another row before, so both its text and its image are
        // set on each call.
        auto cell = t.dequeueReusableCell("row", p);
        cell->textLabel().setText("第" + std::to_string(p.row + 1) + "行");
        // Row index 2 is the one titled "第3行". The others get null explicitly, which clears a
        // picture left from an earlier use of the cell.
        cell->imageView().setImage(p.row == 2 ? Image::named("messageSendFail.png") : nullptr);
        return cell;
    }
    double heightForRow(TableView&, IndexPath) override { return 50; }
    // Stores the number shown in the title, one more than the index, so tests can compare it with
    // the text they tapped.
    void didSelectRow(TableView&, IndexPath p) override { selected.push_back(p.row + 1); }

protected:
    void viewDidLoad() override {
        // Taking shared_from_this() requires the screen to be owned by a shared pointer already,
        // so it has to be made with make_shared and not on the stack.
        auto self = std::static_pointer_cast<RowsScreen>(shared_from_this());
        table = View::make<TableView>(view()->bounds());
        // The identifier must be the one cellForRow() asks for.
        table->registerClass<TableViewCell>("row");
        table->setDataSource(self);
        table->setDelegate(self);
        view()->addSubview(table);
    }
};

class ListScriptTest : public ScriptRunnerTest {
protected:
    // Pushes the list on top of the base fixture's stack without animation and lays it out at
    // once, so the table exists and has its rows before a script or offset() looks at it.
    void SetUp() override {
        ScriptRunnerTest::SetUp();
        rows = std::make_shared<RowsScreen>();
        stack->pushViewController(rows, false);
        window().layoutIfNeeded();
    }
    double offset() const { return rows->table->contentOffset().y; }

    std::shared_ptr<RowsScreen> rows;
};

TEST_F(ListScriptTest, scrollToReachesARowBelowTheFoldAndBackAbove) {
    // Rows are 50 points high, so row 45 begins 2200 points down, far below a window of 667.
    EXPECT_EQ(run("scrollTo 第45行\ntap 第45行\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(rows->selected, std::vector<int>{45});
    EXPECT_GT(offset(), 0);
    // Not below any more: down to the end, then back up to it.
    EXPECT_EQ(run("scrollTo 第2行\ntap 第2行\n"), ScriptOutcome::Finished) << err.str();
    // The list of taps adds up over both scripts, so it also shows that scrolling itself selected
    // no row.
    EXPECT_EQ(rows->selected, (std::vector<int>{45, 2}));
    // Shown already: nothing moves.
    const double before = offset();
    EXPECT_EQ(run("scrollTo 第3行\n"), ScriptOutcome::Finished) << err.str();
    // Exactly equal: after the return to row 2, row 3 lies just under it and is in view already.
    EXPECT_EQ(offset(), before);
}

TEST_F(ListScriptTest, waitForInLooksOnlyInTheRowShowingThePlace) {
    // The text that names the row may also be the text looked for in it.
    EXPECT_EQ(run("waitForIn 第2行 第2行 1\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(run("waitForIn 第2行 第3行 1\n"), ScriptOutcome::Failed) << "another row's text";
    EXPECT_EQ(run("waitForPicture 第3行 messageSendFail 1\n"), ScriptOutcome::Finished) << err.str();
    // The picture is found by its name with or without the ending.
    EXPECT_EQ(run("waitForPicture 第3行 messageSendFail.png 1\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_EQ(run("waitForPicture 第2行 messageSendFail 1\n"), ScriptOutcome::Failed) << "another row's picture";
    EXPECT_NE(err.str().find("no row or tab showing \"第2行\" showed the picture messageSendFail within 1 s"),
              std::string::npos)
        << err.str();
}

TEST_F(ListScriptTest, swipingUpShowsWhatLiesBelowAndDownWhatLiesAbove) {
    EXPECT_EQ(run("swipe up\nsettle\n"), ScriptOutcome::Finished) << err.str();
    const double below = offset();
    // More than two rows of 50 points, so a small nudge of the list would not pass.
    EXPECT_GT(below, 100);
    EXPECT_EQ(run("swipe down\nsettle\n"), ScriptOutcome::Finished) << err.str();
    EXPECT_LT(offset(), below);
}

TEST_F(ListScriptTest, whatNoScrollingShowsAndUnknownDirectionsFail) {
    struct Case {
        std::string script, message;
    };
    const std::vector<Case> cases{
        {"scrollTo 第99行", "scrolling the TableView to its end and back to its top showed no view \"第99行\""},
        {"swipe sideways", "swipe takes \"up\", \"down\", \"left\" or \"right\", not \"sideways\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script), ScriptOutcome::Failed);
        EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
    }
    // Where nothing scrolls up or down, it says so.
    stack->popViewController(false);
    EXPECT_EQ(run("scrollTo 第1行"), ScriptOutcome::Failed);
    EXPECT_NE(err.str().find("nothing on screen scrolls up or down"), std::string::npos) << err.str();
}

}  // namespace
