// A skill post between two devices against one stand-in service (in process), each device the
// app on a home folder of its own, picked up the way its owner would: the app starts again on
// that home and its user is signed in. 阿杰 publishes a skill post through the post form; 晴天
// answers it from its detail with a demand order; 阿杰's detail lists 晴天 under "待确认" and
// opens 晴天's page, then closes the post; 晴天's detail then shows the stamp and no buttons.

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "PostFormFixture.h"
#include "home/UserViewController.h"
#include "platform/core/Sandbox.h"
#include "platform/views/pickers/PickerView.h"
#include "platform/views/controls/SearchBar.h"
#include "standin/StandinService.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/MVCustomPickerView.h"
#include "ui/pickers/YCJDatePickerView.h"
#include "posts/RequirementMapViewController.h"
#include "posts/SkillsDetailsViewController.h"
#include "posts/publicDemandOrderViewController.h"

namespace muyou::test {
namespace {

namespace fs = std::filesystem;
using platform::IndexPath;

constexpr const char* kTwoAppsPassword = "secret1";

struct PostDevice {
    std::string phone;
    std::int64_t userId = 0;
    fs::path home;
    bool signedInOnce = false;
};

class PostTwoApps : public PostFormFixture {
protected:
    PostTwoApps() { againstStandin = true; }
    void SetUp() override {
        PostFormFixture::SetUp();
        owner = {.phone = "13800000002", .userId = 2, .home = home() / "device-ajie"};    // 阿杰
        guest = {.phone = "15800000003", .userId = 3, .home = home() / "device-qingtian"};  // 晴天
        for (const PostDevice* device : {&owner, &guest}) {
            fs::create_directories(device->home);
            setStandinPassword(device->phone, kTwoAppsPassword);
        }
    }
    void TearDown() override {
        platform::http::Client::shared().cancelAll();
        platform::Sandbox::setHome(home());
        PostFormFixture::TearDown();
    }

    // The app starts again on the device's home; its user signs in on the "我的" form the first
    // time and is signed in by the app itself after that.
    void pickUp(PostDevice& device) {
        platform::Sandbox::setHome(device.home);
        useStandin();
        relaunch();
        finishRequests();
        if (!device.signedInOnce) {
            signInOnMyTab(device.phone, kTwoAppsPassword);
            finishRequests();
            device.signedInOnce = true;
        }
        ASSERT_TRUE(waitFor([] { return UserPersonalInfo::instance()->token.has_value(); })) << device.phone;
        ASSERT_EQ(UserPersonalInfo::instance()->_id, device.userId);
    }

    // The detail of post 1 on the third tab's stack, as an opener would push it.
    SkillsDetailsViewController& openDetail(std::optional<std::string> postOwner) {
        tabBar().setSelectedIndex(2);
        auto detail = std::make_shared<SkillsDetailsViewController>();
        detail->_id = "1";
        detail->isSkillDetail = true;
        detail->userId = std::move(postOwner);
        detail->setHidesBottomBarWhenPushed(true);
        tabBar()._messageNaVC->pushViewController(detail, false);
        EXPECT_TRUE(ui.settle());
        finishRequests();
        return *detail;
    }

    PostDevice owner, guest;
};

TEST_F(PostTwoApps, aSkillPostIsAnsweredListedToItsOwnerAndClosedForBoth) {
    // 阿杰 publishes a skill post.
    pickUp(owner);
    platform::UserDefaults::standard().setString(std::string("0"), "gender");
    openForm(true, true, nullptr);
    const auto chosen = chooseTags({0});
    ASSERT_EQ(chosen.size(), 1u);
    const std::string tag = chosen[0].first;
    ASSERT_TRUE(ui.tapRow(table(), {0, 2}));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.typeInSearchBar(ui.top<RequirementMapViewController>()->searchBar(), "外滩"));
    ASSERT_TRUE(ui.tap("确定"));
    ASSERT_TRUE(ui.settle());
    typeIn({0, 1}, "150");
    openRow(5);
    for (int day : {5, 6}) ASSERT_TRUE(ui.tapRow(form().skillWeekPickView->mainTableView(), {0, day}));  // 周六, 周日
    ASSERT_TRUE(ui.within(form().skillWeekPickView->footerView()).tap("确定"));
    openRow(6);
    ASSERT_TRUE(ui.spinPicker(form().pickerView->mainPickerView(), 1, 36));
    ASSERT_TRUE(ui.within(*form().pickerView).tap("确定"));
    ASSERT_TRUE(ui.settle());
    typeIn({1, 1}, "wx-aj");
    ASSERT_TRUE(ui.replaceText(*row<RequirementSkillPublishTextviewCell>({2, 0}).textView, "带你拍外滩"));
    form().view()->endEditing(true);
    save();
    ASSERT_TRUE(standinService()->postOfForm(1)) << "the post is kept; " << ::testing::PrintToString(ui.toasts())
                                                 << ::testing::PrintToString(ui.huds());

    // 晴天 answers it from its detail with a demand order for Saturday.
    pickUp(guest);
    auto& offered = openDetail(std::to_string(owner.userId));
    EXPECT_EQ(offered.conterArray().at(0), tag);
    EXPECT_EQ(offered.conterArray().at(4), "周六 周日");
    ASSERT_TRUE(ui.tap("邀请TA"));
    ASSERT_TRUE(ui.settle());
    auto* order = ui.top<publicDemandOrderViewController>();
    ASSERT_NE(order, nullptr);
    auto& rows = order->orderTableView();
    ASSERT_TRUE(ui.tapRow(rows, IndexPath{0, 4}));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.spinPicker(ui.find<YCJDatePickerView>().datePicker(), 2, 6));  // 2016-05-07, a Saturday
    ASSERT_TRUE(ui.tap("确定"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapRow(rows, IndexPath{0, 5}));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.spinPicker(ui.find<MVCustomPickerView>().mainPickerView(), 1, 4));
    ASSERT_TRUE(ui.tap("确定"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapRow(rows, IndexPath{0, 6}));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.typeInSearchBar(ui.top<RequirementMapViewController>()->searchBar(), "外滩"));
    ASSERT_TRUE(ui.tap("确定"));
    ASSERT_TRUE(ui.settle());
    auto* phone = dynamic_cast<publicDemandSecondTableViewCell*>(ui.scrollToRow(rows, IndexPath{1, 0}));
    ASSERT_TRUE(phone && ui.replaceText(*phone->contentTextField, guest.phone));
    auto* text = dynamic_cast<publicDemandThirdTableViewCell*>(ui.scrollToRow(rows, IndexPath{2, 0}));
    ASSERT_TRUE(text && ui.replaceText(*text->contentTextView, "周六下午一起去外滩"));
    order->view()->endEditing(true);
    ASSERT_TRUE(ui.scrollToText("发布"));
    ASSERT_TRUE(ui.tap("发布"));
    finishRequests();
    ASSERT_EQ(ui.topController(), &offered) << "the order went out and its form closed";

    // 阿杰's detail lists 晴天 under "待确认" and opens 晴天's page.
    pickUp(owner);
    auto& mine = openDetail(std::nullopt);
    ASSERT_EQ(mine.waitForConfirmOrder().size(), 1u);
    EXPECT_EQ(mine.waitForConfirmOrder()[0]->nickname, "晴天");
    EXPECT_TRUE(ui.shows("晴天"));
    EXPECT_TRUE(ui.shows("待确认"));
    ASSERT_TRUE(ui.tapRow(*mine.tableView(), IndexPath{1, 0}));
    ASSERT_TRUE(ui.settle());
    auto* page = ui.top<UserViewController>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->userId(), std::to_string(guest.userId));
    tabBar()._messageNaVC->popViewController(false);
    ASSERT_TRUE(ui.settle());
    finishRequests();

    // 阿杰 closes the post.
    ASSERT_TRUE(ui.tap("关闭"));
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tapAlertButton("确定"));
    finishRequests();
    EXPECT_EQ((*standinService()->postOfForm(1))["type"], 0);
    EXPECT_FALSE(mine.stateImg()->isHidden());

    // 晴天 sees the stamp and no buttons.
    pickUp(guest);
    auto& closed = openDetail(std::to_string(owner.userId));
    EXPECT_FALSE(closed.stateImg()->isHidden());
    EXPECT_FALSE(ui.shows("邀请TA"));
    EXPECT_FALSE(ui.shows("加为租友"));
}

}  // namespace
}  // namespace muyou::test
