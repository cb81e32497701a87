// The stand-in's orders on skill and demand posts ("applyRequire.do"): a user answers an open
// post with an order, which starts pending (status 0, needAccept 0) and is listed to the post's
// detail with the orderer's public values. The posts themselves are kept by the post form's path
// in the table "posts" (its id, and its type: 0 once closed). Every value reaches SQLite bound.

#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

constexpr const char* kPostOrderTable = R"(
CREATE TABLE IF NOT EXISTS post_orders(
    id INTEGER PRIMARY KEY,
    post_id INTEGER NOT NULL,           -- "jlendId"
    user_id INTEGER NOT NULL,           -- the account that placed the order
    status INTEGER NOT NULL DEFAULT 0,  -- 0 pending, 3 and 4 awaiting, 5 under way, 1 and 2 ended
    need_accept INTEGER NOT NULL DEFAULT 0,
    price TEXT NOT NULL DEFAULT '',
    datetime TEXT NOT NULL DEFAULT '',
    timequantum TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    wechat TEXT NOT NULL DEFAULT '',
    rentalrange TEXT NOT NULL DEFAULT '',
    validity TEXT NOT NULL DEFAULT '',
    gender TEXT NOT NULL DEFAULT '',
    age TEXT NOT NULL DEFAULT '',
    obtype TEXT NOT NULL DEFAULT '',
    ask TEXT NOT NULL DEFAULT '',
    struts TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    jid TEXT NOT NULL DEFAULT '',
    special_date TEXT NOT NULL DEFAULT '',
    special_time TEXT NOT NULL DEFAULT '',
    create_time INTEGER NOT NULL);
CREATE INDEX IF NOT EXISTS post_orders_by_post ON post_orders(post_id, id);
)";

std::string postOrderField(const StandinState::OrderFields& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// An account record's sex (1 female, 2 male) in the coding of a post's orders (0 female, 1
// male); none when it has none of the two.
std::optional<int> orderSex(const json& record) {
    const auto it = record.find("gender");
    if (it == record.end() || !it->is_number_integer()) return std::nullopt;
    switch (it->get<int>()) {
        case 1: return 0;
        case 2: return 1;
        default: return std::nullopt;
    }
}

}  // namespace

void StandinState::createPostOrderTable() { db_->executeScript(kPostOrderTable); }

Outcome StandinState::applyToPost(const std::string& token, const OrderFields& fields, platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        const auto post = wholeNumberOf(postOrderField(fields, "jlendId"));
        if (!post) return Outcome::NoSuchSkillPost;
        const auto found = rows("SELECT type FROM posts WHERE id = ?", {*post});
        if (found.empty()) return Outcome::NoSuchSkillPost;
        if (found[0].integer("type").value_or(1) == 0) return Outcome::SkillPostClosed;
        const auto f = [&](const char* name) { return platform::DatabaseValue(postOrderField(fields, name)); };
        execute("INSERT INTO post_orders(post_id, user_id, price, datetime, timequantum, phone, wechat, rentalrange, "
                "validity, gender, age, obtype, ask, struts, address, jid, special_date, special_time, create_time) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {*post, account->id(), f("price"), f("datetime"), f("timequantum"), f("phone"), f("wechat"),
                 f("rentalrange"), f("validity"), f("gender"), f("age"), f("obtype"), f("ask"), f("struts"),
                 f("address"), f("jid"), f("specialDate"), f("specialTime"),
                 std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()});
        return Outcome::Ok;
    });
}

std::vector<json> StandinState::ordersOnPost(std::int64_t post) const {
    std::vector<json> users;
    for (const auto& order : rows("SELECT id, user_id, status, need_accept FROM post_orders WHERE post_id = ? ORDER BY id",
                                  {post})) {
        const auto userId = order.integer("user_id").value_or(0);
        const auto record = recordOf(userId).value_or(json::object());
        json user = {{"_id", userId}};
        for (const char* key : {"nickname", "headPhotoUrl", "age", "phone", "personChatId", "type"}) {
            if (record.contains(key)) user[key] = record[key];
        }
        if (const auto sex = orderSex(record)) user["gender"] = *sex;
        user["friendCount"] = friendsOf(userId).size();
        user["orderId"] = order.integer("id").value_or(0);
        user["status"] = order.integer("status").value_or(0);
        user["needAccept"] = order.integer("need_accept").value_or(0);
        users.push_back(std::move(user));
    }
    return users;
}

}  // namespace muyou::standin
