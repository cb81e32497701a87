// The friends end to end against the stand-in service, in process: signed in as a seeded user
// whose IM client is logged in (to the in-process IM service, where the seeded accounts are
// registered as the real server registers them with its IM provider), the conversation list's
// "租友" opens
// the friends the service keeps, a friend's detail loads from it, and deleting the friend ends
// the friendship on the service and blocks the friend's IM id both ways, so the friend's next
// message fails. A request agreed to shows the new friend in the lists of both people as soon
// as their list is in view again, without opening it anew.

#include <httplib.h>

#include <algorithm>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "chat/FriendDetailViewController.h"
#include "chat/chatListViewController.h"
#include "chat/friendApplicationViewController.h"
#include "chat/friendListViewController.h"
#include "home/HomeUserHeadView.h"
#include "net/UserPersonalInfo.h"
#include "platform/http/HttpClient.h"
#include "platform/kits/IMKit.h"
#include "platform/kits/KitJournal.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "standin/StandinService.h"

namespace muyou::test {
namespace {

namespace kits = platform::kits;
using platform::IndexPath;

// The seeded account the app signs in with. It is user 1 on the service, which is why requests
// made by the other person name "1" as the friend.
constexpr const char* kPhone = "13800000001";

class FriendsAgainstStandin : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        kits::resetAllKits();
        useStandin();
        for (const auto& account : standinService()->accounts()) {
            kits::IMService::shared()->registerAccount(account.personChatId, account.chatpwd);
        }
    }
    void TearDown() override {
        // The friend's client exists only in tests that called friendLogsIn(). It goes first, then
        // requests still under way are cancelled, so that no reply arrives while the kits and the
        // app are being taken down.
        if (friendClient) friendClient->reset();
        platform::http::Client::shared().cancelAll();
        kits::resetAllKits();
        AppFixture::TearDown();
    }

    // Gives the seeded account a password through the stand-in's reset, then signs in on "我的".
    void signIn() {
        httplib::Client client("127.0.0.1", standinService()->port());
        ASSERT_TRUE(client.Post("/muyou/user/getphonecode", httplib::Params{{"phone", kPhone}, {"isSingn", "0"}}));
        // The code exists only once the request above has been answered; at() throws if none was
        // issued for the phone.
        const auto code = standinService()->issuedCodes().at(kPhone).code;
        const auto reset = client.Post("/muyou/user/findPwd", httplib::Params{{"phone", kPhone}, {"phoneCode", code}, {"pwd", "friend123"}});
        ASSERT_TRUE(reset);
        ASSERT_EQ(nlohmann::json::parse(reset->body)["errorCode"], 0);
        launch();
        finishRequests(1);
        ASSERT_TRUE(ui.tapTab("我的"));
        ASSERT_TRUE(ui.settle());
        ASSERT_TRUE(ui.typeInto(ui.find("请输入手机号码"), kPhone));
        ASSERT_TRUE(ui.typeInto(ui.find("请输入6-12位密码"), "friend123"));
        ASSERT_TRUE(ui.tap("登录"));
        finishRequests(3);
        // The IM login is asynchronous and can end after the screen's requests have, so it is
        // awaited separately. Messages and blocks in the tests need it done.
        ASSERT_TRUE(waitFor([] { return kits::IMClient::shared().isLoggedIn(); }));
    }

    // The friend's own IM client, logged in.
    void friendLogsIn(const standin::AccountView& account) {
        // A client of its own instead of IMClient::shared(), which belongs to the app. Both use
        // the same service, so a block set by the app affects what this one can send.
        friendClient = kits::IMClient::make(kits::IMService::shared());
        // The callback writes to this local through a reference, so the function has to wait here
        // until the login has reported back.
        bool done = false;
        friendClient->asyncLogin(account.personChatId, account.chatpwd, [&](const kits::IMLoginInfo&, const std::optional<kits::IMError>& e) {
            EXPECT_FALSE(e.has_value());
            done = true;
        });
        ASSERT_TRUE(waitFor([&] { return done; }));
    }

    kits::IMMessageRef friendSends(const std::string& to, const std::string& text) {
        auto message = std::make_shared<kits::IMMessage>(
            to, kits::IMMessageBodies{std::make_shared<kits::IMTextMessageBody>(kits::IMChatText{text})});
        // Sending changes the state on the returned message itself. The wait ends when it is no
        // longer Delivering, and the caller judges whether that means Delivered or Failed.
        auto sent = friendClient->asyncSendMessage(message);
        EXPECT_TRUE(waitFor([&] { return sent->deliveryState != kits::IMDeliveryState::Delivering; }));
        return sent;
    }

    nlohmann::json call(const std::string& path, const httplib::Params& fields) {
        httplib::Client client("127.0.0.1", standinService()->port());
        const auto result = client.Post(fmt::format("/muyou/{}", path), fields);
        // No reply gives a null JSON, whose "errorCode" is null and so never equals the 0 the
        // tests expect. Parsing is told not to throw, so a body that is not JSON comes back as a
        // discarded value.
        return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
    }
    // 小满 (user 6, no friend of the signed-in 小柚) signs in on the service from her own phone:
    // her session's record.
    nlohmann::json otherSignsIn() {
        setStandinPassword(kOtherPhone, "other123");
        return call("user/login", {{"phone", kOtherPhone}, {"pwd", "other123"}})["data"];
    }
    // The conversation list's "租友".
    friendListViewController* openFriendList() {
        // EXPECT rather than ASSERT, since gtest's fatal checks need a function that returns void.
        // The tab and the button in the navigation bar carry the same text, so the second tap is
        // confined to the bar. The caller has to check the result for null.
        EXPECT_TRUE(ui.tapTab("租友"));
        finishRequests(1);
        EXPECT_TRUE(ui.within(tabBar()._home->navigationController()->navigationBar()).tap("租友"));
        finishRequests(1);
        return ui.top<friendListViewController>();
    }
    static bool holds(const nlohmann::json& friends, std::int64_t id) {
        // Guards against a failed call(), whose "data" is null and not a list. An entry without
        // "_id" counts as 0, which matches none of the ids asked for.
        return friends.is_array() &&
               std::any_of(friends.begin(), friends.end(), [&](const nlohmann::json& f) { return f.value("_id", 0) == id; });
    }
    static bool lists(const friendListViewController& list, std::int64_t id) {
        // Looks at the friends the list has loaded, not at the rows in view, so it tells whether
        // the app knows of a friend even while another screen covers the list.
        const auto& friends = list.friendIds();
        return std::any_of(friends.begin(), friends.end(), [&](const auto& f) { return f.value("_id", 0) == id; });
    }

    static constexpr const char* kOtherPhone = "13900000006";
    static constexpr std::int64_t kOtherId = 6;

    // Empty until friendLogsIn() makes it; friendSends() must not be called before that.
    std::shared_ptr<kits::IMClient> friendClient;
};

TEST_F(FriendsAgainstStandin, aFriendOfTheServiceOpensAndOnceDeletedCannotWriteAnyMore) {
    signIn();
    const auto me = standinService()->account(kPhone);
    ASSERT_TRUE(me);
    std::optional<standin::AccountView> friendAccount;
    for (const auto& account : standinService()->accounts()) {
        if (account.id == 7) friendAccount = account;
    }
    ASSERT_TRUE(friendAccount);
    friendLogsIn(*friendAccount);
    // The counterpart of the last check in this test: the same send is delivered now, so its
    // failure at the end comes from the deletion.
    EXPECT_EQ(friendSends(me->personChatId, "还在吗")->deliveryState, kits::IMDeliveryState::Delivered) << "friends may write";

    ASSERT_TRUE(ui.tapTab("租友"));
    finishRequests(1);
    auto& chats = *tabBar()._home;
    ASSERT_TRUE(ui.within(chats.navigationController()->navigationBar()).tap("租友"));
    finishRequests(1);
    auto* list = ui.top<friendListViewController>();
    ASSERT_TRUE(list);
    // The seed's friends of user 1: 2 and 7 ("阿宁").
    ASSERT_EQ(list->friendIds().size(), 2u);
    // The section headings are in array() and the records under each heading in allData(), so the
    // position of "A" is the section and the position in its records the row. 阿宁 files under A by
    // its pinyin. Both are kept as numbers because the list reloads later, with the same friends
    // and thus the same places.
    const auto a = std::find(list->array().begin(), list->array().end(), "A");
    ASSERT_NE(a, list->array().end());
    const int section = static_cast<int>(a - list->array().begin());
    const auto& underA = list->allData().at("A");
    const auto ning = std::find_if(underA.begin(), underA.end(), [](const auto& record) { return (*record)["nickname"] == "阿宁"; });
    ASSERT_NE(ning, underA.end());
    const int row = static_cast<int>(ning - underA.begin());
    const auto rowsBefore = list->friendListTableView()->numberOfRows(section);
    // The swipe below also has to block the friend's IM id, so the test first waits until the list
    // has looked up both friends' peers.
    ASSERT_TRUE(waitFor([&] { return list->conversationModels()->snapshot()->size() == 2; }))
        << "the peers of both friends, looked up on the service";

    ASSERT_TRUE(ui.tapRow(*list->friendListTableView(), IndexPath{section, row}));
    finishRequests(1);
    auto* detail = ui.top<FriendDetailViewController>();
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->headerView()->nameLable->text(), "阿宁");
    EXPECT_EQ(detail->nickNameWithChatter(friendAccount->personChatId), "阿宁");
    ASSERT_TRUE(ui.tapBack());
    ASSERT_TRUE(ui.settle());
    // Back in sight, the list reloads its friends: the swipe waits for the reload to land.
    ASSERT_TRUE(waitForRequests());
    ASSERT_TRUE(ui.settle());

    auto* remove = ui.swipeToDelete(*list->friendListTableView(), IndexPath{section, row});
    ASSERT_TRUE(remove);
    ASSERT_TRUE(ui.tap(*remove));
    finishRequests(1);
    EXPECT_EQ(list->friendListTableView()->numberOfRows(section), rowsBefore - 1);
    EXPECT_FALSE(ui.shows("阿宁"));

    httplib::Client client("127.0.0.1", standinService()->port());
    // Asks the service itself with the app's token. The row's disappearance above proves only that
    // the list changed; going from the seeded two friends to one here proves that the deletion was
    // carried out.
    const auto friends = client.Post("/muyou/friendlist/friendList", httplib::Params{{"token", *UserPersonalInfo::instance()->token}});
    ASSERT_TRUE(friends);
    EXPECT_EQ(nlohmann::json::parse(friends->body)["data"].size(), 1u) << "the service no longer lists the friend";
    EXPECT_EQ(friendSends(me->personChatId, "在吗")->deliveryState, kits::IMDeliveryState::Failed) << "blocked both ways";
}

TEST_F(FriendsAgainstStandin, aRequestAgreedToFromTheListShowsTheNewFriendThereOnTheWayBack) {
    signIn();
    const auto other = otherSignsIn();
    // 小满 asks user 1 before the app opens its list, so the request is already waiting when the
    // requests screen loads.
    ASSERT_EQ(call("addfriendlist/addfriendlistsave", {{"token", other.value("token", "")}, {"friendid", "1"}, {"friendname", "交个朋友"}})["errorCode"], 0);
    auto* list = openFriendList();
    ASSERT_TRUE(list);
    // A pending request is not a friendship yet: the list holds just the two seeded friends until
    // the request is agreed to.
    ASSERT_EQ(list->friendIds().size(), 2u);
    EXPECT_FALSE(ui.shows("小满"));

    ASSERT_TRUE(ui.tap(*list->requestsButton()));
    finishRequests(1);
    ASSERT_TRUE(ui.top<friendApplicationViewController>());
    ASSERT_TRUE(ui.shows("交个朋友"));
    ASSERT_TRUE(ui.tap("同意"));
    finishRequests(1.5);
    EXPECT_TRUE(ui.shows("已同意"));
    ASSERT_TRUE(ui.tapBack());
    finishRequests(1);

    // The same object as before, so the third friend can only have come from the list reloading
    // when it came back into view, not from a new screen.
    ASSERT_EQ(ui.top<friendListViewController>(), list);
    EXPECT_EQ(list->friendIds().size(), 3u);
    EXPECT_TRUE(lists(*list, kOtherId));
    EXPECT_TRUE(ui.shows("小满"));
    // Agreeing has to create the friendship in both directions; this reads 小满's own list with her
    // token and looks for user 1 in it.
    EXPECT_TRUE(holds(call("friendlist/friendList", {{"token", other.value("token", "")}})["data"], 1))
        << "the service lists the friendship for the one who asked too";
}

TEST_F(FriendsAgainstStandin, theOneWhoAskedSeesTheNewFriendWhenItsListIsBackInView) {
    signIn();
    const auto other = otherSignsIn();
    const std::string mine = *UserPersonalInfo::instance()->token;
    // The request goes out through call() with the app's token, so it comes from the signed-in
    // person without any screen of the app having a part in it.
    ASSERT_EQ(call("addfriendlist/addfriendlistsave", {{"token", mine}, {"friendid", std::to_string(kOtherId)}})["errorCode"], 0);
    auto* list = openFriendList();
    ASSERT_TRUE(list);
    ASSERT_FALSE(lists(*list, kOtherId));
    // Any friend will do: the detail is opened just to cover the list, so that going back later
    // makes it appear again.
    ASSERT_TRUE(ui.tapRow(*list->friendListTableView(), IndexPath{0, 0}));
    finishRequests(1);
    ASSERT_TRUE(ui.top<FriendDetailViewController>());

    // 小满 agrees on her own phone while 小柚 looks at a friend's detail.
    const auto received = call("addfriendlist/findfriendList", {{"token", other.value("token", "")}, {"from", "0"}, {"pageSize", "20"}})["data"];
    // Exactly one request, so received[0] below is surely the one sent above.
    ASSERT_EQ(received.size(), 1u);
    // The roles are turned round from the other test: the token and the IM id are 小满's, who
    // answers, and "friendid" is "1", the person who asked. The request's id is converted because
    // form fields are text.
    ASSERT_EQ(call("addfriendlist/addfriendlistupdate", {{"token", other.value("token", "")},
                                                          {"personChatId", other.value("personChatId", "")},
                                                          {"id", std::to_string(received[0].value("_id", 0))},
                                                          {"friendid", "1"},
                                                          {"status", "1"}})["errorCode"],
              0);
    EXPECT_FALSE(lists(*list, kOtherId)) << "nothing told this app yet";

    ASSERT_TRUE(ui.tapBack());
    finishRequests(1);
    // The two seeded friends and 小满. The list was not told of the agreement, so the count can only
    // rise through the reload on its return.
    EXPECT_EQ(list->friendIds().size(), 3u);
    EXPECT_TRUE(lists(*list, kOtherId));
    EXPECT_TRUE(ui.shows("小满"));
}

}  // namespace
}  // namespace muyou::test
