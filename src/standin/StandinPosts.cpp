// The stand-in's skill and demand posts ("updateRentInfo2.do"): a post is kept as sent, under
// the session's account, open (type 1) from the start. The table "posts" holds one column per
// field of the post form, so the post's detail can answer every field as it was sent; a field the
// form did not send stays NULL. Every value reaches SQLite bound.

#include "standin/StandinState.h"

#include <array>
#include <chrono>

namespace muyou::standin {

namespace {

using nlohmann::json;

constexpr const char* kPostTables = R"(
CREATE TABLE IF NOT EXISTS posts(
    id INTEGER PRIMARY KEY,
    owner INTEGER NOT NULL,            -- the account that posted
    struts INTEGER NOT NULL,           -- 1 a skill post, 0 a demand post
    type INTEGER NOT NULL DEFAULT 1,   -- 1 open, 0 closed
    created INTEGER NOT NULL,          -- Unix milliseconds
    rentalrange TEXT, obtype TEXT, price TEXT, address TEXT, gender TEXT, age TEXT,
    datetime TEXT, timequantum TEXT, validity TEXT, phone TEXT, wechat TEXT, ask TEXT);
)";

// The form's fields, each kept in the column of its name.
constexpr std::array<const char*, 12> kPostFields = {"rentalrange", "obtype",      "price",    "address",
                                                      "gender",      "age",         "datetime", "timequantum",
                                                      "validity",    "phone",       "wechat",   "ask"};

}  // namespace

void StandinState::createPostTables() { db_->executeScript(kPostTables); }

Outcome StandinState::savePostOfForm(const std::string& token, const OrderFields& fields, platform::WallTime now,
                                     std::int64_t* id) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        const auto struts = fields.find("struts");
        if (struts == fields.end() || (struts->second != "0" && struts->second != "1")) return Outcome::MissingField;
        std::vector<platform::DatabaseValue> values{account->id(), std::int64_t(struts->second == "1"),
                                                    std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count()};
        for (const char* name : kPostFields) {
            const auto it = fields.find(name);
            values.push_back(it == fields.end() ? platform::DatabaseValue(nullptr) : platform::DatabaseValue(it->second));
        }
        execute("INSERT INTO posts(owner, struts, created, rentalrange, obtype, price, address, gender, age, datetime, "
                "timequantum, validity, phone, wechat, ask) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                values);
        if (id) *id = rows("SELECT last_insert_rowid() AS id").at(0).integer("id").value_or(0);
        return Outcome::Ok;
    });
}

std::optional<json> StandinState::postOfForm(std::int64_t id) const {
    const auto found = rows("SELECT * FROM posts WHERE id = ?", {id});
    if (found.empty()) return std::nullopt;
    const auto& row = found[0];
    json post{{"_id", id},
              {"userId", row.integer("owner").value_or(0)},
              {"struts", row.integer("struts").value_or(0)},
              {"type", row.integer("type").value_or(0)},
              {"createTime", row.integer("created").value_or(0)}};
    for (const char* name : kPostFields) {
        if (auto text = row.text(name)) post[name] = *text;
    }
    return post;
}

}  // namespace muyou::standin
