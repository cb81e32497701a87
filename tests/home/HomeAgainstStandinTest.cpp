// The home list end to end against the stand-in service: the seeded people page by page, the
// filter panel and the class strip narrowing them, and the automatic sign-in after a restart.

#include <httplib.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "account/StoredCredentials.h"
#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "home/HomeViewCell.h"
#include "home/HomeViewController1.h"
#include "platform/views/controls/ImageView.h"
#include "net/UserPersonalInfo.h"
#include "platform/http/HttpClient.h"
#include "platform/views/controls/Button.h"
#include "platform/views/lists/RefreshView.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

using nlohmann::json;

constexpr const char* kPhone = "13800000001";  // seeded without a password
constexpr const char* kPassword = "home123";

class HomeAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        useStandin();
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    HomeViewController1& home() const { return *tabBar().homeVC; }

    // A second of the clock, frame by frame, each frame after the requests under way (and those
    // their replies start) have run; then the screen settles.
    void finishRequests() {
        for (double passed = 0; passed < 1.0; passed += 1.0 / 60) {
            ASSERT_TRUE(waitForRequests());
            advance(1.0 / 60);
        }
        ASSERT_TRUE(ui.settle());
    }

    std::vector<std::int64_t> shownIds() const {
        std::vector<std::int64_t> ids;
        for (const auto& row : home().dataSource()) ids.push_back(HomeViewModel::integer(row->ID).value_or(-1));
        return ids;
    }

    // The seeded people that a query for this sex and class gives, in the stand-in's order.
    static std::vector<std::int64_t> seeded(int gender, int skillClass) {
        std::ifstream in(standin::StandinOptions::defaultSeedDir() / "users.json");
        const json users = json::parse(in);
        std::vector<std::int64_t> starred, others;
        for (const auto& user : users) {
            if (user["gender"] != gender || user.value("skillClass", 0) != skillClass) continue;
            (user.value("star", 0) >= 1 ? starred : others).push_back(user["_id"].get<std::int64_t>());
        }
        starred.insert(starred.end(), others.begin(), others.end());
        return starred;
    }

    // Gives the seeded account a password through the service's own reset, as "找回密码" would.
    void setPassword() {
        httplib::Client client("127.0.0.1", standinService()->port());
        ASSERT_TRUE(client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", kPhone}}));
        const auto code = standinService()->issuedCodes().at(kPhone).code;
        const auto reset = client.Post("/muyou/user/findPwd",
                                       httplib::Params{{"phone", kPhone}, {"phoneCode", code}, {"pwd", kPassword}});
        ASSERT_TRUE(reset);
        ASSERT_EQ(json::parse(reset->body)["errorCode"], 0);
    }
};

TEST_F(HomeAgainstStandin, theSeededPeopleComePageByPageAndNarrowToOneSexAndOneClass) {
    launch();
    finishRequests();
    EXPECT_EQ(home().cityButton()->currentTitle(), "全国");
    ASSERT_EQ(home().dataSource().size(), 10u);

    // The head images come in their thumbnail form from the stand-in.
    ASSERT_TRUE(waitFor([&] {
        auto* cell = dynamic_cast<HomeViewCell*>(ui.scrollToRow(*home().mainTableView(), {0, 0}));
        return cell && cell->headImageView().image() != nullptr;
    }));
    home().mainTableView()->setContentOffset({0, 0});
    if (const char* dir = std::getenv("MUYOU_SNAPSHOT_DIR")) {  // to look at by hand
        ASSERT_TRUE(ui.snapshot(std::filesystem::path(dir) / "home_list_375x667.png"));
        ui.scrollToRow(*home().mainTableView(), {0, 1});
        ASSERT_TRUE(ui.snapshot(std::filesystem::path(dir) / "home_list_rows_375x667.png"));
        home().mainTableView()->setContentOffset({0, 0});
    }

    auto& table = *home().mainTableView();
    for (std::size_t pages = 2; pages <= 3; ++pages) {
        ASSERT_TRUE(ui.pullToLoadMore(table));
        finishRequests();
        ASSERT_EQ(home().dataSource().size(), pages * 10);
    }
    const auto ids = shownIds();
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), ids.size());  // no one twice

    const auto filterButtons = ui.findAll([](const platform::View& view) {
        const auto* button = dynamic_cast<const platform::Button*>(&view);
        const auto image = button ? button->imageForState(platform::ControlStateNormal) : nullptr;
        return image && image->name() == "筛选-4";
    });
    ASSERT_EQ(filterButtons.size(), 1u);
    ASSERT_TRUE(ui.tap(*filterButtons[0]));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tap("男生"));
    ASSERT_TRUE(ui.tap("确定"));
    finishRequests();
    for (const auto& row : home().dataSource()) EXPECT_EQ(HomeViewModel::integer(row->gender), 2);

    ASSERT_TRUE(ui.tap("吃饭"));  // class 2 on the strip
    finishRequests();
    EXPECT_EQ(shownIds(), seeded(2, 2));
    EXPECT_FALSE(shownIds().empty());
}

TEST_F(HomeAgainstStandin, afterASignInARestartOnTheSameHomeSignsInByItself) {
    setPassword();
    launch();
    finishRequests();
    ASSERT_TRUE(ui.tapTab("我的"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kPhone));
    ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), kPassword));
    ASSERT_TRUE(ui.tap("登录"));
    finishRequests();
    ASSERT_TRUE(UserPersonalInfo::instance()->token.has_value());

    relaunch();  // a new process on the same home folder: no session, the stored values are there
    finishRequests();
    EXPECT_TRUE(UserPersonalInfo::instance()->token.has_value());
    EXPECT_EQ(UserPersonalInfo::instance()->_id, 1);
    EXPECT_EQ(StoredCredentials::phone(), kPhone);
    EXPECT_EQ(ui.topController(), &home());
}

}  // namespace
}  // namespace muyou::test
