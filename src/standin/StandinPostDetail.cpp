// The stand-in's detail of a skill or demand post: the post as the form kept it, the orders it
// received (shown to its owner only, since they carry the orderers' phones), and closing it by
// its owner. Posts live in the table "posts" (StandinPosts.cpp), orders in "post_orders"
// (StandinPostOrders.cpp).

#include "standin/StandinState.h"

namespace muyou::standin {

Outcome StandinState::postWithOrders(const std::string& token, const std::string& postId, platform::WallTime now,
                                     std::optional<nlohmann::json>* post, std::vector<nlohmann::json>* users) const {
    const auto account = token.empty() ? std::nullopt : sessionAccount(token, now);
    if (!token.empty() && !account) return Outcome::BadToken;
    users->clear();
    *post = std::nullopt;
    const auto id = wholeNumberOf(postId);
    if (!id) return Outcome::Ok;
    *post = postOfForm(*id);
    if (*post && account && (**post).value("userId", std::int64_t(0)) == *account) *users = ordersOnPost(*id);
    return Outcome::Ok;
}

Outcome StandinState::closePost(const std::string& token, const std::string& postId, platform::WallTime now) {
    return transaction([&] {
        const auto account = sessionAccount(token, now);
        if (!account) return Outcome::BadToken;
        const auto id = wholeNumberOf(postId);
        const auto found = id ? rows("SELECT owner FROM posts WHERE id = ?", {*id}) : std::vector<platform::DatabaseRow>{};
        if (found.empty()) return Outcome::NoSuchSkillPost;
        if (found[0].integer("owner").value_or(0) != *account) return Outcome::NotPostOwner;
        execute("UPDATE posts SET type = 0 WHERE id = ?", {*id});
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
