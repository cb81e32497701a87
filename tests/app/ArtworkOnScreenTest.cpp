// The app's screens show their artwork: none draws the grey placeholder of a missing picture, and
// the first launch's guide, the home list, the login and the sign-up screens look as their
// reference pictures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "account/LoginViewController.h"
#include "account/RegisterHeadImageViewController.h"
#include "account/RegisterMyBirthdayViewController.h"
#include "account/RegisterMyHeightViewController.h"
#include "account/RegisterMySexViewController.h"
#include "account/RegisterViewController.h"
#include "account/RegusterMyWeightViewController.h"
#include "account/bindAccountViewController.h"
#include "app/BaseTabBarViewController.h"
#include "app/MVUserGuideViewController.h"
#include "app/PushInterfaceViewController.h"
#include "app/testing/AppFixture.h"
#include "home/HomeViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/render/Render.h"
#include "settings/AboutViewController.h"
#include "settings/ReportViewController.h"
#include "settings/SettingViewController1.h"
#include "settings/SideMenuViewController.h"
#include "ui/base/BaseNavigationViewController.h"

using namespace muyou;
using namespace platform;

namespace {

// Draws the app's screens and fails when a drawn picture turns out to be a placeholder. SetUp
// installs an observer that adds each reported name to a set and routes a home list with pictures,
// so the routes stand before a test calls launch(). A test then brings a screen up, lets its
// requests finish and expects placeholdersDrawn() to come back empty; the guide, home, login and
// sign-up tests also compare the window with a reference picture. The observer and
// placeholdersDrawn() share the set under one mutex.
class ArtworkOnScreen : public muyou::test::AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The observer is static and captures this fixture, so TearDown has to take it off again.
        // The lock lets it be called from a thread other than the test's.
        Image::setPlaceholderObserver([this](const std::string& name) {
            std::lock_guard lock(mutex_);
            placeholders_.insert(name);
        });
        routeHomeList();
    }
    void TearDown() override {
        // Taken off before the base class tears the app down, so that nothing drawn on the way out
        // reaches a fixture that is going away.
        Image::setPlaceholderObserver(nullptr);
        AppFixture::TearDown();
    }

    // The names of the placeholders drawn when the window is drawn now.
    std::set<std::string> placeholdersDrawn() {
        // Laying out comes before the clear: a name reported during layout is dropped, and the set
        // then holds what the drawing below reports.
        ui.window().layoutIfNeeded();
        {
            // This lock ends with its block, before the drawing. The observer takes the same
            // mutex, which is not recursive, so holding it across renderToImage would hang when a
            // placeholder is reported on this thread.
            std::lock_guard lock(mutex_);
            placeholders_.clear();
        }
        EXPECT_TRUE(renderToImage(ui.window()));
        std::lock_guard lock(mutex_);
        // The returned copy is made while the lock is still held.
        return placeholders_;
    }

    // The home list's class strip with the stand-in's class icons (served by `api`) and a page of
    // three people: a woman who is accredited, a man, a woman.
    void routeHomeList() {
        const std::filesystem::path photos = Bundle::main().resourcePath() / "standin/photos";
        std::string classes = "[";
        const char* names[] = {"陪聊", "吃饭", "看电影", "运动", "游戏", "唱歌", "旅行", "全部"};
        for (int i = 1; i <= 8; ++i) {
            std::ifstream in(photos / fmt::format("class{}.png", i), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            // This path must stay equal to the end of the imgurl built below, or the list would
            // point at an icon with no route.
            api.route(fmt::format("photos/class{}.png", i), platform::test::Reply::text(bytes.str(), "image/png"));
            if (i > 1) classes += ",";
            // Doubled braces are how fmt writes a literal brace. Ids count from 1 and names from
            // 0, so i = 2 gives _id 2, names[1] "吃饭" and an imgurl ending in photos/class2.png.
            classes += fmt::format(R"({{"_id":{},"classes":"{}","imgurl":"{}photos/class{}.png","type":1}})", i,
                                   names[i - 1], api.baseUrl(), i);
        }
        classes += "]";
        api.route("cacheData/getHomePageSkillClassList", accepted(classes));
        // The people's photos: the app's own head pictures, as a photo server would send them.
        const std::filesystem::path images = Bundle::main().resourcePath() / "images";
        for (const auto& [file, picture] : {std::pair{"woman", "女"}, {"man", "男"}, {"someone", "头像"}}) {
            std::ifstream in(images / (std::string(picture) + "@3x.png"), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            api.route(std::string("photos/") + file + ".png@!p640x", platform::test::Reply::text(bytes.str(), "image/png"));
        }
        // The raw strings are cut where photo() supplies an address, because the base address is
        // known only at run time. Type 2 marks the accredited person; gender 1 is a woman and 2 a
        // man.
        api.route("user/homepage",
                  accepted(R"([{"id":1,"nickname":"小柚","gender":1,"age":22,"area":110100,"type":2,"star":0,)"
                           R"("content":"周末陪你看电影、逛街","personalImage":")" + photo("woman") + R"("},)"
                           R"({"id":2,"nickname":"阿沐","gender":2,"age":25,"area":310100,"type":0,"star":0,)"
                           R"("content":"会打羽毛球，也会做饭","personalImage":")" + photo("man") + R"("},)"
                           R"({"id":3,"nickname":"晴天","gender":1,"age":20,"area":440100,"type":0,"star":0,)"
                           R"("content":"想找人一起去旅行","personalImage":")" + photo("someone") + R"("}])"));
    }
    std::string photo(const std::string& name) const { return api.baseUrl() + "photos/" + name + ".png"; }

    // Whether every image view of the tree under `view` that is meant for a downloaded picture
    // (the class icons and head photos: square and larger than an icon) shows one.
    static bool picturesArrived(const View& view) {
        if (const auto* image = dynamic_cast<const ImageView*>(&view)) {
            // Only square views wider than 40 must have a picture: an empty 50 x 50 view gives
            // false, while an empty 40 x 40 or 60 x 50 one is passed over. Visibility is not
            // looked at, so a hidden view counts too.
            const Size s = image->frame().size;
            if (s.width == s.height && s.width > 40 && !image->image()) return false;
        }
        for (const ViewRef& sub : view.subviews())
            if (!picturesArrived(*sub)) return false;
        return true;
    }

    // Lets the clock run (the downloads start on it) until the downloaded pictures are shown.
    bool picturesShown() {
        // At most 50 rounds of 0.1, so the clock is advanced by 5 in all here, and a picture that
        // never comes ends in false instead of an endless wait.
        for (int i = 0; i < 50; ++i) {
            ui.advance(0.1);
            if (waitFor(
                    [&] {
                        // Each poll lays out first, since picturesArrived judges views by their
                        // frames.
                        ui.window().layoutIfNeeded();
                        return picturesArrived(ui.window());
                    },
                    0.2)) {
                // True therefore needs both the pictures and a screen that came to rest.
                return ui.settle();
            }
        }
        return false;
    }

    // The data goes in unquoted, so it must itself be valid JSON: "[]" gives an answer whose data
    // field is an empty array.
    static platform::test::Reply accepted(const std::string& data) {
        return platform::test::Reply::json(R"({"errorCode":0,"errormsg":"成功","data":)" + data + "}");
    }

    // Pushes `screen` on the home stack as a signed-in user sees it.
    void push(const ViewControllerRef& screen) {
        // Set before the push, so that the push already finds it.
        screen->setHidesBottomBarWhenPushed(true);
        tabBar().homeNaVC->pushViewController(screen, false);
        ui.settle();
        finishRequests();
    }

private:
    // Guards placeholders_, which the observer writes and placeholdersDrawn() clears and reads.
    std::mutex mutex_;
    std::set<std::string> placeholders_;
};

TEST_F(ArtworkOnScreen, theFirstLaunchGuidePagesShowTheirPictures) {
    // Must come before launch(), which then opens the guide instead of the tab bar.
    guideSeen = false;
    launch();
    ui.settle();
    auto* guide = ui.top<MVUserGuideViewController>();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
    EXPECT_TRUE(ui.matchesReference("guide-1"));

    // A negative distance moves the finger left. At 0.6 of the width it passes the halfway point,
    // so the pages come to rest on the second one.
    ui.swipe(*guide->scrollView, -0.6 * Screen::main().points.width, 0);
    ui.settle();
    EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
    EXPECT_TRUE(ui.matchesReference("guide-2"));
}

TEST_F(ArtworkOnScreen, theHomeListShowsItsTabBarTitleFilterClassesAndRows) {
    launch();
    finishRequests();
    // Without this wait the reference comparison could run while icons or head photos are still on
    // their way.
    ASSERT_TRUE(picturesShown());
    ui.settle();
    ASSERT_EQ(ui.top<HomeViewController1>(), tabBar().homeVC.get());
    EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
    EXPECT_TRUE(ui.matchesReference("home"));

    // Further down: the rows' names, sex badges, accreditation and cities.
    TableView& list = *tabBar().homeVC->mainTableView();
    // The finger travels 380 points up (500 to 120). The check for more than 300 leaves room for
    // up to 80 points that do not turn into scrolling.
    ui.dragAndHold({187, 500}, {187, 120});
    ui.settle();
    ASSERT_GT(list.contentOffset().y, 300);
    // Rows that have just scrolled in may still be waiting for their photos, so the wait is
    // repeated.
    ASSERT_TRUE(picturesShown());
    EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
    EXPECT_TRUE(ui.matchesReference("home-rows"));
}

TEST_F(ArtworkOnScreen, theLoginAndSignUpScreensShowTheirFormIcons) {
    launch();
    ui.settle();
    ASSERT_TRUE(ui.tapTab(3));  // signed out: the "我的" tab asks for a login
    ui.advance(1.5);            // its "请先登录" goes
    ui.settle();
    ASSERT_NE(ui.top<LoginViewController>(), nullptr);
    EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
    EXPECT_TRUE(ui.matchesReference("login"));

    ASSERT_TRUE(ui.tap("新用户注册"));
    ui.settle();
    ASSERT_NE(ui.top<RegisterViewController>(), nullptr);
    EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
    EXPECT_TRUE(ui.matchesReference("signup"));
}

TEST_F(ArtworkOnScreen, noScreenDrawsThePlaceholderOfAMissingPicture) {
    launch();
    finishRequests();
    // Signs in by setting the token directly, after the launch and without a login request.
    UserPersonalInfo::instance()->token = "session-1";
    // Factories rather than finished screens: each controller is made just before its push, when
    // the token is already set. Steps that take a value, such as sexStr or imgName, get it before
    // they are pushed.
    const struct {
        const char* name;
        std::function<ViewControllerRef()> make;
    } screens[] = {
        {"sign-up", [] { return std::make_shared<RegisterViewController>(); }},
        {"wizard: sex", [] { return std::make_shared<RegisterMySexViewController>(); }},
        {"wizard: birthday",
         [] {
             auto step = std::make_shared<RegisterMyBirthdayViewController>();
             step->sexStr = "女";
             return step;
         }},
        {"wizard: height",
         [] {
             auto step = std::make_shared<RegisterMyHeightViewController>();
             step->imgName = "男1";
             return step;
         }},
        {"wizard: weight",
         [] {
             auto step = std::make_shared<RegusterMyWeightViewController>();
             step->imgName = "女1";
             return step;
         }},
        {"wizard: head image", [] { return std::make_shared<RegisterHeadImageViewController>(); }},
        {"account binding", [] { return std::make_shared<bindAccountViewController>(); }},
        {"account settings", [] { return std::make_shared<SettingViewController1>(); }},
        {"about", [] { return std::make_shared<AboutViewController>(); }},
        {"report", [] { return std::make_shared<ReportViewController>(); }},
        {"side menu", [] { return std::make_shared<SideMenuViewController>(); }},
        {"notice", [] { return std::make_shared<PushInterfaceViewController>(); }},
    };
    for (const auto& s : screens) {
        SCOPED_TRACE(s.name);
        push(s.make());
        // placeholdersDrawn() empties the set first, so a name found on one screen is not blamed
        // on the next.
        EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
        // Back to the root each time, so every screen is pushed on the same stack and none stays
        // beneath the next.
        tabBar().homeNaVC->popToRootViewController(false);
        ui.settle();
    }

    // The tab bar's menu strip, opened by a signed-in user.
    tabBar().doButtonAction();
    ui.settle();
    EXPECT_EQ(placeholdersDrawn(), std::set<std::string>{});
}

}  // namespace
