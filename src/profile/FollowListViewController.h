#pragma once
// The two lists of people around the signed-in user: "我的关注" (myAttentionViewController, the
// users the user follows, "attention.do") and "我的粉丝" (myFansViewController, the users who
// follow the user, "attentionlist.do"). One screen, FollowListViewController, with what differs
// between the two as parameters.
//
// Each time a list comes into view it asks for its rows again with the session's token: the
// followed list empties first, the followers list keeps its rows until the reply. A refusal or a
// failure shows "请重新登录" for an expired session ("token错误"), otherwise the service's text,
// for 0.5 s at the centre; the followers list then keeps its rows, the followed list stays empty.
// Only the reply to the latest request counts, so a list that comes into view again before the
// earlier reply lists each person once.
//
// A row is a ListTableViewCell1 of the person's record. A tap opens the person's page
// (UserViewController) with the record's "_id"; a person among the friends the opener handed in
// opens as a friend, with the friend's IM account and nickname.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/NamedRequests.h"
#include "platform/core/Json.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/screens/ViewController.h"

namespace muyou {

// --- Rules of the two lists, apart from the screen ---

// The followed users of an "attention.do" reply's data: the first element of each "atten"
// entry's "user" list, in order. Entries without such an element give no row; data without
// "atten" gives none.
std::vector<platform::Json> followedUsersOf(const std::optional<platform::Json>& data);
// The followers of an "attentionlist.do" reply's data: its "friendIds" list (objects only).
std::vector<platform::Json> followersOf(const std::optional<platform::Json>& data);

// How a row opens the person's page: the person's id as text and, for a friend, the friend's
// IM account and nickname. A friend is a friend record whose "_id" as text equals the id.
struct PersonPageOpening {
    std::string userId;
    bool isFriend = false;
    std::optional<std::string> personChatID, chatterName;
    bool operator==(const PersonPageOpening&) const = default;
};
PersonPageOpening personPageOpening(const platform::Json& record, const std::vector<platform::Json>& friends);

// --- The screen ---

class FollowListViewController : public platform::ViewController,
                                 public platform::TableViewDataSource,
                                 public platform::TableViewDelegate {
public:
    static constexpr double kRowHeight = 60;
    static constexpr double kToastSeconds = 0.5;

    ~FollowListViewController() override;

    platform::TableView* tableView() const { return tableView_.get(); }
    // The people shown, one row each.
    const std::vector<platform::Json>& rows() const { return rows_; }

    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    // What tells the two lists apart.
    struct Kind {
        bool titleOnNavigationItemOnly;  // the followed list titles its navigation item alone
        std::string title;
        bool keepsRowsUntilReply;
        void (NamedRequests::*request)(NamedRequests::Text token, CommonRequestHandle handle);
        std::vector<platform::Json> (*rowsOf)(const std::optional<platform::Json>& data);
    };
    explicit FollowListViewController(Kind kind) : kind_(std::move(kind)) {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The opener's friend records.
    std::vector<platform::Json> friends_;

private:
    void loadRows();

    Kind kind_;
    std::shared_ptr<platform::TableView> tableView_;
    std::vector<platform::Json> rows_;
    std::uint64_t latestRequest_ = 0;
};

class myAttentionViewController : public FollowListViewController {
public:
    myAttentionViewController();
    std::string className() const override { return "myAttentionViewController"; }

    const std::vector<platform::Json>& attentions() const { return rows(); }
    const std::vector<platform::Json>& friends() const { return friends_; }
    void setFriends(std::vector<platform::Json> friends) { friends_ = std::move(friends); }
};

class myFansViewController : public FollowListViewController {
public:
    myFansViewController();
    std::string className() const override { return "myFansViewController"; }

    const std::vector<platform::Json>& fans() const { return rows(); }
    const std::vector<platform::Json>& myfriends() const { return friends_; }
    void setMyfriends(std::vector<platform::Json> friends) { friends_ = std::move(friends); }
};

}  // namespace muyou
