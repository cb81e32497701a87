#pragma once
// The friend list and a friend's detail on the app's navigation stack, against the loopback
// server `api`, signed in as user 1 ("我") with the reference lists in Documents (the user page's
// fixture, whose pieces these screens share). openList() opens the list on a friends reply,
// openDetail() a friend's detail on a record reply; both let the replies arrive.

#include <memory>
#include <string>
#include <vector>

#include "../home/UserPageFixture.h"
#include "chat/FriendDetailViewController.h"
#include "chat/friendListViewController.h"

namespace muyou::test {

class FriendsFixture : public UserPageFixture {
protected:
    // One friend as "friendlist/friendList" lists it; `id` goes in as JSON (a number or a text).
    static std::string friendEntry(const std::string& id, const std::string& nickname, const std::string& imId = "") {
        return R"({"_id":)" + id + R"(,"nickname":")" + nickname + R"(","headPhotoUrl":"","personChatId":")" +
               (imId.empty() ? "im" + id : imId) + R"("})";
    }
    static std::string friendsOf(const std::vector<std::string>& entries) {
        std::string joined;
        for (const auto& entry : entries) joined += (joined.empty() ? "" : ",") + entry;
        return "[" + joined + "]";
    }

    // Opens the list.
    std::shared_ptr<friendListViewController> openList(const std::string& friendsJson) {
        api.route("friendlist/friendList", ok(friendsJson));
        auto list = std::make_shared<friendListViewController>();
        list->setHidesBottomBarWhenPushed(true);
        stack->pushViewController(list, true);
        finishRequests();
        return list;
    }

    std::shared_ptr<FriendDetailViewController> openDetail(const std::string& userId, const platform::Json& person,
                                                           platform::test::Reply reply) {
        api.route("user/queryUserInfoByUser", std::move(reply));
        auto detail = std::make_shared<FriendDetailViewController>();
        detail->setUserId(userId);
        detail->person = person;
        detail->setHidesBottomBarWhenPushed(true);
        stack->pushViewController(detail, true);
        finishRequests();
        return detail;
    }

    // The IM blocks asked of the kit: "id, both ways".
    static std::vector<std::string> blocked() {
        std::vector<std::string> calls;
        for (const auto& call : platform::kits::KitJournal::shared().callsNamed("im.blockUser")) {
            calls.push_back(call.args.at(0) + (call.args.at(1) == "true" ? ", both ways" : ", one way"));
        }
        return calls;
    }
};

}  // namespace muyou::test
