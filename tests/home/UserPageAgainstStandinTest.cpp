// The user page end to end against the stand-in service: signed in, a seeded person's page from
// the home list with the stand-in's photos, offer and tag names; the head image enlarged; a
// report that reaches the stand-in whole; a seeded friend; and a user without a nickname.

#include <httplib.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "home/HomeUserHeadView.h"
#include "home/HomeViewController1.h"
#include "home/UserHeaderImageView.h"
#include "home/UserViewController.h"
#include "net/UserPersonalInfo.h"
#include "platform/http/HttpClient.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "settings/ReportViewController.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

class UserPageAgainstStandin : public AppFixture {
protected:
    // The service is chosen after the base set-up and before launch(), so the app's first requests
    // already go to it.
    void SetUp() override {
        AppFixture::SetUp();
        useStandin();
    }
    void TearDown() override {
        // Stops requests still under way before the base class takes down what their handlers may
        // use.
        platform::http::Client::shared().cancelAll();
        AppFixture::TearDown();
    }

    HomeViewController1& home() const { return *tabBar().homeVC; }

    void finishPage() {
        // Passes about one second in frames of 1/60 s and waits for the requests before each
        // frame. A request started by one frame, such as a picture or a follow-up load, is thus
        // answered before the clock moves on. A failed ASSERT leaves this helper but does not stop
        // the calling test.
        for (double passed = 0; passed < 1.0; passed += 1.0 / 60) {
            ASSERT_TRUE(waitForRequests());
            advance(1.0 / 60);
        }
        ASSERT_TRUE(ui.settle());
    }

    // An account of the stand-in with this password: a seeded one through the reset, or a new one
    // (no nickname) through the sign-up.
    void givePassword(const std::string& phone, bool newAccount) {
        // Talks to the service directly, without the app's HTTP client, so the preparation leaves
        // no session in the app.
        httplib::Client client("127.0.0.1", standinService()->port());
        ASSERT_TRUE(client.Post("/muyou/user/getphonecode",
                                httplib::Params{{"phone", phone}, {"isSingn", newAccount ? "1" : "0"}}));
        // Reads the code out of the service in place of a text message. It exists only after the
        // request above has succeeded, and at() throws for a phone without one.
        const auto code = standinService()->issuedCodes().at(phone).code;
        const auto done = client.Post(newAccount ? "/muyou/user/signup" : "/muyou/user/findPwd",
                                      httplib::Params{{"phone", phone}, {"phoneCode", code}, {"pwd", "page123"}});
        // The result is empty when the transport fails, so it has to be checked before its body is
        // read.
        ASSERT_TRUE(done);
        ASSERT_EQ(nlohmann::json::parse(done->body)["errorCode"], 0);
    }

    // Launches, signs in on the "我的" tab and comes back to the home list.
    void signIn(const std::string& phone) {
        launch();
        finishPage();
        signInOnMyTab(phone, "page123");
        finishPage();
        // The home list is on the first tab, and openPerson() needs it in front to tap its rows.
        ASSERT_TRUE(ui.tapTab(0));
        finishPage();
    }

    // Taps the home list's row of person `id` and lets the page load.
    UserViewController* openPerson(std::int64_t id) {
        const auto& rows = home().dataSource();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The position in the data source is also the row in section 0, so the index found
            // here can be tapped directly. The id is turned into an integer before it is compared.
            if (HomeViewModel::integer(rows[i]->ID) != id) continue;
            EXPECT_TRUE(ui.tapRow(*home().mainTableView(), {0, static_cast<int>(i)}));
            finishPage();
            return ui.top<UserViewController>();
        }
        // Records the failure and returns null, so callers must check the page before using it.
        ADD_FAILURE() << "person " << id << " is not in the list";
        return nullptr;
    }
};

TEST_F(UserPageAgainstStandin, aSeededPersonsPageShowsTheStandinsOfferAndAReportArrivesWhole) {
    givePassword("13800000001", false);
    signIn("13800000001");
    auto* page = openPerson(6);
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->imagesArray());
    ASSERT_EQ(page->imagesArray()->size(), 5u);
    // Compares the end of the address because the host and port in front of it depend on the
    // running service.
    EXPECT_TRUE(page->imagesArray()->front().ends_with("/standin/photos/user6.jpg"));
    ASSERT_TRUE(page->rowValues());
    EXPECT_EQ((*page->rowValues())[0], "60元/小时");
    EXPECT_EQ((*page->rowValues())[1], "09:00-21:45");
    EXPECT_EQ(page->tagNames(), (std::vector<std::string>{"跑步", "看电影", "陪跑"}));
    EXPECT_EQ(page->headView()->nameLable->text(), "小满");
    EXPECT_EQ(page->bottomButtons().size(), 2u) << "not a friend of user 1";

    // The picture loads on its own schedule, so the tap waits until there is something to enlarge.
    ASSERT_TRUE(waitFor([&] { return page->headView()->imageView->image() != nullptr; }));
    ASSERT_TRUE(ui.tap(*page->headView()->imageView));
    ASSERT_TRUE(ui.settle());
    EXPECT_TRUE(UserHeaderImageView::shared()->headImgView().superview());
    // The shared viewer must be gone before the menu is opened, or it would still lie over the
    // page.
    UserHeaderImageView::shared()->dismiss();
    ASSERT_TRUE(ui.settle());

    page->MenuShowAndMiss1();
    ASSERT_TRUE(ui.settle());
    ASSERT_TRUE(ui.tap("举报"));
    ASSERT_TRUE(ui.settle());
    auto* report = ui.top<ReportViewController>();
    ASSERT_TRUE(report);
    ASSERT_TRUE(ui.tap(ui.within(report->reportTableView()).find("暴力")));
    // The text contains & and =, which separate fields in a form body. Sent unescaped, it would be
    // cut to 骂人 at the first sign, so the comparison with the stored complaint proves the
    // escaping.
    ASSERT_TRUE(ui.replaceText(*report->samtextView(), "骂人&威胁=不可以"));
    report->view()->endEditing(true);
    ASSERT_TRUE(ui.tap("提交"));
    finishPage();
    const auto complaints = standinService()->complaints();
    ASSERT_EQ(complaints.size(), 1u);
    // The sender is the signed-in user 1 and the target is person 6, so a mix-up of the two would
    // show.
    EXPECT_EQ(complaints[0].from, 1);
    EXPECT_EQ(complaints[0].beComplainUser, "6");
    EXPECT_EQ(complaints[0].reason, "暴力");
    EXPECT_EQ(complaints[0].descript, "骂人&威胁=不可以");
}

TEST_F(UserPageAgainstStandin, theChatPeerLookUpNamesTheStandinsPeople) {
    givePassword("13800000001", false);
    signIn("13800000001");
    auto* page = openPerson(6);
    ASSERT_TRUE(page);
    // A chat password that sign-in has already set is kept; the fixed text fills in only when
    // there is none.
    if (!UserPersonalInfo::instance()->chatpwd) UserPersonalInfo::instance()->chatpwd = "im-password";
    // Two people are asked for in one call, so the checks show that names and pictures are matched
    // to the right id. The answers arrive later, hence the wait before reading them.
    page->loadHeaderImagesAndNickName({"muyou6", "muyou7"});
    finishPage();
    EXPECT_EQ(page->nickNameWithChatter("muyou6"), "小满");
    EXPECT_EQ(page->nickNameWithChatter("muyou7"), "阿宁");
    const auto avatar = page->avatarWithChatter("muyou7");
    ASSERT_TRUE(avatar);
    EXPECT_TRUE(avatar->ends_with("/standin/photos/user7.jpg"));
}

TEST_F(UserPageAgainstStandin, aSeededFriendIsOfferedOnlyTheBooking) {
    givePassword("13800000001", false);
    signIn("13800000001");
    auto* page = openPerson(7);
    ASSERT_TRUE(page);
    // Person 6 gets two buttons in the first test; a friend gets the booking alone.
    ASSERT_EQ(page->bottomButtons().size(), 1u);
    EXPECT_EQ(page->bottomButtons()[0]->currentTitle(), "我要预约");
    // A start at midnight is a real time and is shown as 00:00, not treated as missing.
    EXPECT_EQ((*page->rowValues())[1], "00:00-00:05");
}

TEST_F(UserPageAgainstStandin, aUserWithoutANicknameIsAskedToCompleteTheProfile) {
    // The sign-up sets a phone and a password but no nickname, which is the state this test needs.
    givePassword("15912340000", true);
    signIn("15912340000");
    auto* page = openPerson(6);
    ASSERT_TRUE(page);
    ASSERT_TRUE(ui.tap("我要预约"));
    ASSERT_TRUE(ui.settle());
    // Exactly one alert is expected, so the tap must neither pass silently nor ask twice.
    ASSERT_EQ(ui.alerts().size(), 1u);
    EXPECT_EQ(ui.alerts()[0].title, "请完善个人资料");
}

}  // namespace
}  // namespace muyou::test
