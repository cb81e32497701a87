// The followers and followed lists end to end against the stand-in service, in process: signed in
// as the seeded 小柚, whose followers are 晴天 and her friend 阿宁, the friend list of the "租友" tab
// opens the followers list; 阿宁's row opens her page as a friend's, 晴天's by id only. The
// followed list shows whom 小柚 follows.

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "chat/chatListViewController.h"
#include "chat/friendListViewController.h"
#include "home/UserViewController.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/views/controls/Label.h"
#include "profile/FollowListViewController.h"
#include "standin/StandinService.h"
#include "ui/lists/ListTableViewCell1.h"

namespace muyou::test {
namespace {

namespace kits = platform::kits;
using platform::IndexPath;

// SetUp gives this account its password and openFriendList signs in with it, so both have to use
// the same phone and password.
constexpr const char* kFollowPhone = "13800000001";  // 小柚

class FollowListsAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        kits::resetAllKits();
        useStandin();
        // The IM kit gets the service's accounts under their own personChatId and chatpwd, so both
        // sides know the same people. This has to follow resetAllKits, which would otherwise run
        // over the fresh registrations.
        for (const auto& account : standinService()->accounts()) {
            kits::IMService::shared()->registerAccount(account.personChatId, account.chatpwd);
        }
        setStandinPassword(kFollowPhone, "follow123");
    }
    void TearDown() override {
        // Requests still in flight are cancelled first, before the kits and the app that their
        // replies could reach are reset.
        platform::http::Client::shared().cancelAll();
        kits::resetAllKits();
        AppFixture::TearDown();
    }

    // Launches, signs in, then taps "租友" twice, first on the tab bar and then in the chat screen's
    // navigation bar. The finishRequests calls let the replies to one step in before the next. The
    // result is null when the top screen is not the friend list, so the caller asserts it.
    friendListViewController* openFriendList() {
        launch();
        finishRequests(1);
        signInOnMyTab(kFollowPhone, "follow123");
        EXPECT_TRUE(ui.tapTab("租友"));
        finishRequests(1);
        auto& chats = *tabBar()._home;
        // The tab bar carries the same text, so the search is limited to the navigation bar.
        EXPECT_TRUE(ui.within(chats.navigationController()->navigationBar()).tap("租友"));
        finishRequests(1);
        return ui.top<friendListViewController>();
    }

    std::vector<std::string> names(FollowListViewController& list) {
        std::vector<std::string> shown;
        for (int row = 0; row < list.tableView()->numberOfRows(0); ++row) {
            // A row whose cell has another type adds "?", so it shows up as a wrong name in the
            // comparison instead of a null access.
            auto* cell = dynamic_cast<ListTableViewCell1*>(ui.scrollToRow(*list.tableView(), IndexPath{0, row}));
            shown.push_back(cell ? cell->nameLabel()->text() : "?");
        }
        return shown;
    }
};

TEST_F(FollowListsAgainstStandin, aFollowerWhoIsAFriendOpensAsAFriendAndAnyoneElseByIdOnly) {
    auto* friends = openFriendList();
    ASSERT_TRUE(friends);
    ASSERT_EQ(friends->friendIds().size(), 2u);
    // Account 7 is 阿宁. Her personChatId is read from the service rather than written out here, and
    // the page's value is compared with it below.
    std::optional<standin::AccountView> ning;
    for (const auto& account : standinService()->accounts()) {
        if (account.id == 7) ning = account;
    }
    ASSERT_TRUE(ning);

    friends->fansList();
    finishRequests(1);
    auto* followers = ui.top<myFansViewController>();
    ASSERT_TRUE(followers);
    // The order matters: the taps below rely on 晴天 being row 0 and 阿宁 row 1.
    ASSERT_EQ(names(*followers), (std::vector<std::string>{"晴天", "阿宁"}));

    ASSERT_TRUE(ui.tapRow(*followers->tableView(), IndexPath{0, 1}));
    finishRequests(1);
    auto* friendPage = ui.top<UserViewController>();
    ASSERT_TRUE(friendPage);
    EXPECT_EQ(friendPage->userId(), "7");
    EXPECT_TRUE(friendPage->isFriend);
    EXPECT_EQ(friendPage->personChatID, ning->personChatId);
    EXPECT_EQ(friendPage->chatterName, "阿宁");
    ASSERT_TRUE(ui.tapBack());
    finishRequests(1);
    EXPECT_EQ(names(*followers), (std::vector<std::string>{"晴天", "阿宁"})) << "the rows stay on the way back";

    ASSERT_TRUE(ui.tapRow(*followers->tableView(), IndexPath{0, 0}));
    finishRequests(1);
    auto* otherPage = ui.top<UserViewController>();
    ASSERT_TRUE(otherPage);
    EXPECT_EQ(otherPage->userId(), "3");
    EXPECT_FALSE(otherPage->isFriend);
    EXPECT_FALSE(otherPage->personChatID);
    EXPECT_FALSE(otherPage->chatterName);
    // Two steps back, from the page to the followers and from there to the friend list, whose
    // attention() opens the next list.
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());

    friends->attention();
    finishRequests(1);
    auto* followed = ui.top<myAttentionViewController>();
    ASSERT_TRUE(followed);
    EXPECT_EQ(names(*followed), (std::vector<std::string>{"阿杰", "老周", "小满"}));
}

}  // namespace
}  // namespace muyou::test
