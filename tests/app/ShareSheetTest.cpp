// The share sheet: the targets and height that follow the installed apps, the fixed tags, the
// "Appdelegate" arming on every tap, the slide up and down, and the older sheet.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/shareWechatMenuView.h"
#include "platform/core/UserDefaults.h"
#include "platform/kits/KitJournal.h"
#include "platform/kits/SocialKits.h"
#include "platform/testing/ui/UIFixture.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"

using namespace muyou;
using namespace platform;
using platform::kits::QQKit;
using platform::kits::WeChatKit;

namespace {

// Checks two share sheets by tapping them and reading back what a recording delegate, the stored
// defaults and the view tree hold afterwards. A test first tells the kits which apps are installed
// and then presents the sheet, since the targets shown depend on what the kits report. present()
// lets the slide finish and forces a layout, so frames can be read straight after it. One delegate
// class answers for both sheets, so a single tag list serves either of them.
class RecordingDelegate : public shareWechatMenuViewDelegate, public shareMenuViewDelegate {
public:
    void shareWechatMenuViewDidClickButtonType(shareWechatMenuView&, int buttonType) override { tags.push_back(buttonType); }
    void shareMenuViewDidClickButtonType(shareMenuView&, int buttonType) override { tags.push_back(buttonType); }
    std::vector<int> tags;
};

// The installed apps as the kits report them.
struct Apps {
    bool wxInstalled, wxSupport, qqInstalled, qqSupport;
};

class ShareSheet : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        kits::resetAllKits();
    }
    // The kit flags are static and outlive a test, so they are reset on both sides: an app
    // installed by one test must not show up in the next.
    void TearDown() override {
        kits::resetAllKits();
        ScreenFixture::TearDown();
    }
    // Sets all four flags on every call, so a case in a loop inherits nothing from the case before
    // it. It must run before present().
    static void install(Apps apps) {
        WeChatKit::setWXAppInstalled(apps.wxInstalled);
        WeChatKit::setWXAppSupportApi(apps.wxSupport);
        QQKit::setQQInstalled(apps.qqInstalled);
        QQKit::setQQSupportApi(apps.qqSupport);
    }
    // Settling first ends the slide up; the layout pass then gives the subviews their final
    // frames.
    std::shared_ptr<ShareSheetPresentation> present() {
        auto presentation = presentShareSheet(delegate);
        ui.settle();
        window().layoutIfNeeded();
        return presentation;
    }
    // The button of the target whose label (or title) reads `title`.
    static Button& buttonFor(shareWechatMenuView& sheet, const std::string& title) {
        const std::pair<Label*, Button*> targets[] = {
            {sheet.wechatLab.get(), sheet.wechatBtn.get()}, {sheet.friendLab.get(), sheet.friendBtn.get()},
            {sheet.QQLab.get(), sheet.QQBtn.get()},         {sheet.QQZoneLab.get(), sheet.QQZoneBtn.get()},
            {sheet.XweiboLab.get(), sheet.XweiboBtn.get()}, {sheet.urlLab.get(), sheet.urlBtn.get()},
        };
        for (const auto& [label, button] : targets) {
            if (label->text() == title) return *button;
        }
        // "取消" has no label in the table and arrives here by matching nothing. Any misspelt title
        // would do the same and report the tag of cancel.
        return *sheet.cancel;
    }
    // An empty result means the key was never stored, which is different from a stored "0".
    static std::optional<PlistValue> armed() { return UserDefaults::standard().objectForKey("Appdelegate"); }

    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(ShareSheet, theTargetsAndHeightFollowTheInstalledApps) {
    struct Case {
        const char* name;
        Apps apps;
        double height;
        std::vector<std::string> shown;  // left to right, top to bottom
    };
    // An app counts only when it is both installed and supports the API: "WeChat only" and "QQ
    // only" each fail one flag of the other app, and "neither" fails one flag of each. Two missing
    // apps give the same 222.6 as one; only both together add the further 80 points.
    const Case cases[] = {
        {"both", {true, true, true, true}, 302.6, {"微信", "朋友圈", "腾讯QQ", "QQ空间", "新浪微博", "复制链接"}},
        {"WeChat only", {true, true, false, true}, 222.6, {"微信", "朋友圈", "新浪微博", "复制链接"}},
        {"QQ only", {true, false, true, true}, 222.6, {"腾讯QQ", "QQ空间", "新浪微博", "复制链接"}},
        {"neither", {false, true, true, false}, 222.6, {"新浪微博", "复制链接"}},
    };
    // Holds "腾讯微博" as well, which is in no case's list, so the loop below also proves that it
    // stays hidden.
    const std::vector<std::string> every = {"微信", "朋友圈", "腾讯QQ", "QQ空间", "新浪微博", "腾讯微博", "复制链接"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.apps);
        const auto presentation = present();
        ASSERT_TRUE(presentation);
        const shareWechatMenuView& sheet = *presentation->sheet;
        EXPECT_DOUBLE_EQ(sheet.frame().height(), c.height);
        const double H = Screen::main().points.height;
        // The sheet reaches 15 points below the screen's bottom edge. On a screen 667 high, the
        // 302.6 sheet starts at 667 - 302.6 + 15 = 379.4.
        EXPECT_DOUBLE_EQ(sheet.frame().minY(), H - c.height + 15);
        EXPECT_TRUE(ui.shows("分享到"));
        EXPECT_TRUE(ui.shows("取消"));
        EXPECT_FALSE(ui.isOnScreen(*sheet.TweiboBtn));
        for (const std::string& target : every) {
            const bool expected = std::find(c.shown.begin(), c.shown.end(), target) != c.shown.end();
            EXPECT_EQ(ui.shows(target), expected) << target;
        }
        // Reading order: rows top down, each left to right.
        std::vector<std::pair<Point, std::string>> placed;
        for (const std::string& target : c.shown) placed.push_back({ui.find(target).frame().origin, target});
        // Tops within one point of each other count as the same row, so a rounding difference
        // can't upset the left to right order.
        std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) {
            return std::abs(a.first.y - b.first.y) > 1 ? a.first.y < b.first.y : a.first.x < b.first.x;
        });
        std::vector<std::string> order;
        for (const auto& p : placed) order.push_back(p.second);
        EXPECT_EQ(order, c.shown);
        // The sheet has to be gone before the next case, or its labels would still be found by
        // title.
        closeShareSheet(presentation);
        ui.settle();
    }
}

TEST_F(ShareSheet, withNeitherAppTheTwoTargetsStandSymmetricallyAboutTheCentre) {
    install({false, false, false, false});
    const auto presentation = present();
    const double W = Screen::main().points.width;
    const Rect weibo = presentation->sheet->XweiboBtn->frame(), link = presentation->sheet->urlBtn->frame();
    // Two centres that add up to the width lie equally far from the middle: on a width of 320, 100
    // and 220 would do.
    EXPECT_DOUBLE_EQ(weibo.midX() + link.midX(), W);
    EXPECT_DOUBLE_EQ(weibo.midY(), link.midY());
}

TEST_F(ShareSheet, everyTapArmsTheWeChatAnswerAndReportsItsFixedTag) {
    struct Case {
        const char* name;
        Apps apps;
        std::vector<std::pair<std::string, int>> taps;
    };
    // Tag 4 is missing because it belongs to "腾讯微博", which this sheet doesn't show. The tags don't
    // close up when targets are hidden: "新浪微博" is 5 in both cases.
    const Case cases[] = {
        {"both", {true, true, true, true},
         {{"微信", 0}, {"朋友圈", 1}, {"腾讯QQ", 2}, {"QQ空间", 3}, {"新浪微博", 5}, {"复制链接", 6}, {"取消", 7}}},
        {"neither", {false, false, false, false}, {{"新浪微博", 5}, {"复制链接", 6}, {"取消", 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.apps);
        const auto presentation = present();
        for (const auto& [title, tag] : c.taps) {
            SCOPED_TRACE(title);
            // Stores "1" before each tap, so the "0" found afterwards must come from that very tap
            // and not from an earlier one.
            UserDefaults::standard().setObject(PlistValue("1"), "Appdelegate");
            delegate->tags.clear();
            ui.tap(buttonFor(*presentation->sheet, title));
            // Comparing the whole list also catches a tap that reports twice.
            EXPECT_EQ(delegate->tags, std::vector<int>{tag});
            EXPECT_EQ(armed(), std::optional<PlistValue>("0"));
        }
        closeShareSheet(presentation);
        ui.settle();
    }
}

TEST_F(ShareSheet, aTapOnTheCoverSlidesTheSheetDownAndRemovesBoth) {
    install({true, true, true, true});
    const auto presentation = present();
    // These references keep both views alive after their removal, so their superview can still be
    // asked for.
    const ViewRef cover = presentation->cover;
    const ViewRef sheet = presentation->sheet;
    EXPECT_DOUBLE_EQ(cover->alpha(), 0.7);
    // The point lies above the top of the sheet, so the cover takes the tap.
    ui.tapAt({20, 100});
    ui.advance(0.25);
    // The frame takes its end value as soon as the slide starts, while the view stays in the tree
    // until the slide is over. Position alone therefore doesn't tell that the sheet has gone.
    EXPECT_DOUBLE_EQ(sheet->frame().minY(), Screen::main().points.height);  // its model value
    EXPECT_NE(sheet->superview(), nullptr);                                 // still sliding
    ui.settle();
    EXPECT_EQ(sheet->superview(), nullptr);
    EXPECT_EQ(cover->superview(), nullptr);
    EXPECT_FALSE(ui.shows("分享到"));
    EXPECT_TRUE(delegate->tags.empty());
}

TEST_F(ShareSheet, aDelegateThatDoesNotAnswerGetsNothingAndTheSheetStays) {
    install({false, false, false, false});
    // The plain base class overrides nothing, so its callback does nothing.
    auto silent = std::make_shared<shareWechatMenuViewDelegate>();
    const auto presentation = presentShareSheet(silent);
    ui.settle();
    ui.tap(ui.find<Button>("取消"));
    ui.settle();
    EXPECT_TRUE(ui.shows("分享到"));
    // The sheet itself stores the "0", whatever its delegate does. Closing, by contrast, is left
    // to the delegate, even for "取消".
    EXPECT_EQ(armed(), std::optional<PlistValue>("0"));
}

TEST_F(ShareSheet, theOlderSheetShowsAllSevenTargetsAndStoresNothing) {
    // This sheet is added directly as a view with a fixed frame, without a cover or a
    // presentation.
    auto sheet = add(View::make<shareMenuView>(Rect(0, 300, 320, 260)));
    sheet->setDelegate(delegate);
    window().layoutIfNeeded();
    for (const char* target : {"微信", "朋友圈", "腾讯QQ", "QQ空间", "腾讯微博", "新浪微博", "复制链接"}) {
        EXPECT_TRUE(ui.shows(target)) << target;
    }
    EXPECT_EQ(sheet->QQBtn->currentImage()->name(), "qq");
    // "腾讯微博" opens the second row, 20 points below the WeChat label.
    EXPECT_EQ(sheet->TweiboBtn->frame(), Rect(20, sheet->wechatLab->frame().maxY() + 20, 40, 40));
    ui.tap(*sheet->TweiboBtn);
    ui.tap(*sheet->cancel);
    EXPECT_EQ(delegate->tags, (std::vector<int>{4, 7}));
    // Checks that the key is absent, not that it holds "0": the older sheet doesn't arm anything.
    EXPECT_FALSE(armed());
}

}  // namespace
