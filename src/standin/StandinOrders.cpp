// The stand-in's orders: bookings of one user by another, each seen from both sides, answered,
// cancelled and deleted by the rules below. Every value reaches SQLite bound.

#include <algorithm>
#include <ctime>
#include <fmt/format.h>
#include <iomanip>
#include <set>
#include <sstream>
#include <vector>

#include "standin/StandinState.h"

namespace muyou::standin {

namespace {

using nlohmann::json;

// Each table is created only where it is absent, so a column added here does not reach a database
// that already has the table. An insert leaves out "id" and SQLite assigns it. An order keeps its
// row when one side deletes it: each hidden flag takes it out of one side's list while the other
// side still sees it.
constexpr const char* kOrderTable = R"(
CREATE TABLE IF NOT EXISTS orders(
    id INTEGER PRIMARY KEY,
    booker INTEGER NOT NULL,           -- the account that booked
    booked INTEGER NOT NULL,           -- the account that was booked ("jid")
    offer TEXT NOT NULL,               -- "lenId"
    skill TEXT NOT NULL,
    day TEXT NOT NULL,                 -- "reservationdate", yyyy-MM-dd
    time TEXT NOT NULL,                -- "reservationtime", HH:mm
    place TEXT NOT NULL,
    phone TEXT NOT NULL,               -- the booker's contact phone
    willing INTEGER NOT NULL,          -- fen per hour
    ask TEXT NOT NULL,
    status INTEGER NOT NULL DEFAULT 0, -- 0 pending, 1 agreed, 2 refused
    canceled INTEGER NOT NULL DEFAULT 0,  -- 0 standing, 2 by the booker, 1 by the booked user
    hidden_by_booker INTEGER NOT NULL DEFAULT 0,
    hidden_by_booked INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS meeting_requests(
    id INTEGER PRIMARY KEY,
    asker INTEGER NOT NULL,            -- the account that asks for the meeting
    invited INTEGER NOT NULL,          -- the account asked ("yid")
    day TEXT NOT NULL,                 -- "reservationdate" as the form wrote it (yy年MM月dd日)
    time TEXT NOT NULL,                -- "reservationtime", HH:mm
    place TEXT NOT NULL,
    phone TEXT NOT NULL,
    willing TEXT NOT NULL,
    ask TEXT NOT NULL);
)";

// The columns that findOrder and ordersOf read, and that hasPassed and orderAsSeen then take from
// the row by name, so a column they are to use must be added here. The hidden flags are left out
// because they matter only to the filter of ordersOf and the updates of deleteOrder.
constexpr const char* kOrderColumns =
    "id, booker, booked, offer, skill, day, time, place, phone, willing, ask, status, canceled";

// A field that was not sent and one sent empty both give an empty text, so callers cover both
// cases with one test.
std::string orderField(const StandinState::OrderFields& fields, const char* name) {
    const auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
}

// The moment of a date and time of day in the local zone, none when they are malformed.
std::optional<std::time_t> appointmentTime(const std::string& day, const std::string& time) {
    // Zeroed first, because the format below reads no seconds and they must count as 0.
    std::tm parts{};
    std::istringstream in(day + " " + time);
    in >> std::get_time(&parts, "%Y-%m-%d %H:%M");
    if (in.fail()) return std::nullopt;
    // Lets mktime find out whether summer time applies on that day. Left at 0 it would take the
    // time as standard time and put a summer appointment an hour off.
    parts.tm_isdst = -1;
    const auto when = std::mktime(&parts);
    if (when == -1) return std::nullopt;
    return when;
}

// The appointment's local time becomes seconds since the epoch and is compared with now in the
// same unit. The very second counts as passed: an order for 18:30 is still open at 18:29:59 and
// passed at 18:30:00. One whose day or time can't be read never passes.
bool hasPassed(const platform::DatabaseRow& order, platform::WallTime now) {
    const auto when = appointmentTime(order.text("day").value_or(""), order.text("time").value_or(""));
    const auto nowSeconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    return when && *when <= nowSeconds;
}

// The "skill" of a booking without chosen tags.
constexpr const char* kNoTagChosen = "可以租";

// The pieces of a text joined by ",", empty ones left out.
std::vector<std::string> commaPieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The last piece has no comma after it, so the end of the text stands in for one. "a,,b" gives
    // "a" (0 to 1), skips the empty piece at 2, gives "b" (3 to 4), then start is 5, beyond the
    // size of 4, and the loop ends.
    while (start <= text.size()) {
        const auto comma = std::min(text.find(',', start), text.size());
        if (comma > start) pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return pieces;
}

// A field of an offer as text, as it was sent (a text) or seeded (a text or a number).
std::string offerText(const json& offer, const char* key) {
    const auto it = offer.find(key);
    // An absent key, like a value of another type below, gives an empty text, which commaPieces
    // turns into no pieces, so such an offer simply holds no tags from that key.
    if (it == offer.end()) return {};
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<std::int64_t>());
    return {};
}

// The tags an offer holds: the standard tags its "rentalrange" lists by id, and its own ("skill").
std::set<std::string> offeredTags(const json& offer, const StandinState::TagNames& tagNames) {
    std::set<std::string> tags;
    for (const auto& id : commaPieces(offerText(offer, "rentalrange"))) {
        // An id that is no number or has no name in tagNames is passed over, so it adds no tag and
        // does not spoil the others. With 1 named and 9 not, "1,9" adds just the name of 1.
        const auto number = naturalNumberOf(id);
        const auto named = number ? tagNames.find(*number) : tagNames.end();
        if (named != tagNames.end()) tags.insert(named->second);
    }
    for (auto& own : commaPieces(offerText(offer, "skill"))) tags.insert(std::move(own));
    return tags;
}

// A null in the record counts as absent, so the answer carries the fallback, with the type its
// reader expects, and not null.
json recordValue(const json& record, const char* key, json fallback) {
    const auto it = record.find(key);
    return it == record.end() || it->is_null() ? fallback : *it;
}

}  // namespace

void StandinState::createOrderTable() { db_->executeScript(kOrderTable); }

// Besides orders, saveOffer uses this to change a record and store it again, which is why the
// whole account is read and not just the record.
std::optional<Account> StandinState::findById(std::int64_t id) const {
    return oneAccount("SELECT record, salt, hash, iterations FROM accounts WHERE id = ?", {id});
}

// Looks at the id alone: whose order it is, its state and whether a side has hidden it are for the
// caller to check. An id that can't be read as a number is treated like one that no order has.
std::optional<platform::DatabaseRow> StandinState::findOrder(const std::string& orderid) const {
    const auto id = naturalNumberOf(orderid);
    if (!id) return std::nullopt;
    auto found = rows(fmt::format("SELECT {} FROM orders WHERE id = ?", kOrderColumns).c_str(), {*id});
    if (found.empty()) return std::nullopt;
    return std::move(found.front());
}

// Describes an order to one of its two sides; "booker" tells which side is looking, and the
// profile fields are those of the other. For an order by 7 on 9, the booker gets "useid" 9 and the
// booked user "useid" 7, while "jid" is 9 and "yid" is 7 for both.
json StandinState::orderAsSeen(const platform::DatabaseRow& order, bool booker, platform::WallTime now) const {
    const auto bookerId = order.integer("booker").value_or(0);
    const auto bookedId = order.integer("booked").value_or(0);
    const auto other = findById(booker ? bookedId : bookerId);
    // If the other account is gone, the empty record makes each profile field fall back to its
    // default, so the order can still be listed.
    const json record = other ? other->record : json::object();
    const auto canceled = order.integer("canceled").value_or(0);
    const auto offer = order.text("offer").value_or("");
    const auto offerId = naturalNumberOf(offer);
    // The booker sees the booked user's own phone; the booked user the phone the booker gave.
    const json phone = booker ? recordValue(record, "phone", "") : json(order.text("phone").value_or(""));
    // "endtime" is 1 only for an order that still stands and whose time has passed; a cancelled
    // one keeps 0 whatever its date. "status" and "canceled" are separate, so an agreed order that
    // the booker cancelled shows 1 and 2.
    return json{
        {"orderid", order.integer("id").value_or(0)},
        {"status", order.integer("status").value_or(0)},
        {"canceled", canceled},
        {"endtime", canceled == 0 && hasPassed(order, now) ? 1 : 0},
        {"deleted", 0},
        {"type", recordValue(record, "type", 0)},
        {"useid", booker ? bookedId : bookerId},
        {"jid", bookedId},
        {"yid", bookerId},
        {"lenId", offerId ? json(*offerId) : json(offer)},
        {"rentalrange", recordValue(record, "rentalrange", "")},
        {"nickname", recordValue(record, "nickname", "")},
        {"headPhotoUrl", recordValue(record, "headPhotoUrl", "")},
        {"gender", recordValue(record, "gender", 0)},
        {"age", recordValue(record, "age", 0)},
        {"area", recordValue(record, "area", "")},
        {"mivuid", recordValue(record, "mivuid", booker ? bookedId : bookerId)},
        {"friendCount", recordValue(record, "friendCount", 0)},
        {"wechartAccount", recordValue(record, "wechartAccount", "")},
        {"phone", phone},
        {"willing", order.integer("willing").value_or(0)},
        {"skill", order.text("skill").value_or("")},
        {"reservation", order.text("place").value_or("")},
        {"reservationdate", order.text("day").value_or("")},
        {"reservationtime", order.text("time").value_or("")},
        {"ask", order.text("ask").value_or("")},
    };
}

// Records a request to meet without needing an offer. The day is kept as the form wrote it and not
// parsed, so these rows can't go through appointmentTime the way orders do.
Outcome StandinState::requestMeeting(const std::string& token, const OrderFields& fields, platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        const auto invited = naturalNumberOf(orderField(fields, "yid"));
        if (!invited || *invited == account->id() || !findById(*invited)) return Outcome::BadOrder;
        // "willing" is not in this list, so a request without it is accepted and stored with an
        // empty text.
        for (const char* name : {"reservationdate", "reservationtime", "reservation", "iphone", "ask"}) {
            if (orderField(fields, name).empty()) return Outcome::MissingField;
        }
        execute("INSERT INTO meeting_requests(asker, invited, day, time, place, phone, willing, ask) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, ?)",
                {account->id(), *invited, orderField(fields, "reservationdate"), orderField(fields, "reservationtime"),
                 orderField(fields, "reservation"), orderField(fields, "iphone"), orderField(fields, "willing"),
                 orderField(fields, "ask")});
        return Outcome::Ok;
    });
}

std::int64_t StandinState::meetingRequestCount(std::int64_t invited) const {
    // A count gives one row even when nobody has asked, so at(0) has a row to read and the answer
    // is 0.
    return rows("SELECT count(*) AS n FROM meeting_requests WHERE invited = ?", {invited}).at(0).integer("n").value_or(0);
}

// Books a person for the session's account. The checks run from the session to the person, the
// offer, the tags and the form's values, and the first that fails decides the outcome. They share
// a transaction with the insert, so the offer checked is the one booked.
Outcome StandinState::insertOrder(const std::string& token, const OrderFields& fields, const TagNames& tagNames,
                                  platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        const auto booked = naturalNumberOf(orderField(fields, "jid"));
        if (!booked || *booked == account->id() || !findById(*booked)) return Outcome::BadOrder;
        // The booking is made on the person's current offer, for tags it holds.
        const auto offer = latestOffer(*booked);
        if (!offer) return Outcome::OfferMissing;
        // Only the newest offer can be booked: if the person has offers 4 and 6 and 6 is the
        // latest, a booking that names 4 is refused. A "lenId" that is no number matches no id and
        // ends here too.
        if (naturalNumberOf(orderField(fields, "lenId")) != offer->value("_id", std::int64_t{0})) return Outcome::UnknownOffer;
        auto skill = orderField(fields, "skill");
        // The fallback is stored in place of an empty choice, and the test below skips the tag
        // check for it, since it need not be among the offer's tags.
        if (skill.empty()) skill = kNoTagChosen;
        if (skill != kNoTagChosen) {
            const auto offered = offeredTags(*offer, tagNames);
            // One tag that the offer lacks refuses the whole booking; nothing is stored for the
            // tags that did match.
            for (const auto& tag : commaPieces(skill)) {
                if (!offered.contains(tag)) return Outcome::TagNotOffered;
            }
        }
        const auto day = orderField(fields, "reservationdate");
        const auto time = orderField(fields, "reservationtime");
        // The moment itself is not kept. The check makes sure that hasPassed can later read the
        // stored texts, as an unreadable date would leave the order open for good.
        if (!appointmentTime(day, time)) return Outcome::BadOrder;
        const auto willing = naturalNumberOf(orderField(fields, "willing"));
        // The limit is exclusive: 499999 fen per hour is the highest accepted.
        if (!willing || *willing >= 500000) return Outcome::BadOrder;
        if (!isPhoneNumber(orderField(fields, "phone"))) return Outcome::BadPhone;
        // The state columns are left to their defaults, so a new order is pending, not cancelled
        // and visible to both sides.
        execute("INSERT INTO orders(booker, booked, offer, skill, day, time, place, phone, willing, ask) "
                "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {account->id(), *booked, orderField(fields, "lenId"), skill, day, time, orderField(fields, "reservation"),
                 orderField(fields, "phone"), *willing, orderField(fields, "ask")});
        return Outcome::Ok;
    });
}

// Lists the orders of one side, newest first, without those that side has deleted. The list is
// written only once the session is known; on a bad token it stays as the caller passed it.
Outcome StandinState::ordersOf(const std::string& token, bool booker, std::int64_t from,
                               std::optional<std::int64_t> pageSize, platform::WallTime now, json* list) {
    const auto account = findBySession(token, now);
    if (!account) return Outcome::BadToken;
    const std::string sql =
        fmt::format("SELECT {} FROM orders WHERE {} ORDER BY id DESC LIMIT ? OFFSET ?", kOrderColumns,
                    booker ? "booker = ? AND hidden_by_booker = 0" : "booked = ? AND hidden_by_booked = 0");
    *list = json::array();
    // SQLite takes a limit of -1 as no limit, which gives the whole list when no page size is set.
    // "from" counts rows to skip, not pages: 20 with a page size of 10 gives the 21st to the 30th
    // order. A negative one starts at the first.
    for (const auto& row : rows(sql.c_str(), {account->id(), pageSize.value_or(-1), std::max<std::int64_t>(from, 0)})) {
        list->push_back(orderAsSeen(row, booker, now));
    }
    return Outcome::Ok;
}

Outcome StandinState::orderDetail(const std::string& token, bool booker, const std::string& orderid,
                                  platform::WallTime now, json* user) {
    const auto account = findBySession(token, now);
    if (!account) return Outcome::BadToken;
    const auto found = findOrder(orderid);
    if (!found) return Outcome::OrderUnknown;
    const auto& order = *found;
    // Someone else's order gets the same outcome as one that doesn't exist, so the answer does not
    // reveal that it does.
    if (order.integer(booker ? "booker" : "booked") != account->id()) return Outcome::OrderUnknown;
    json seen = orderAsSeen(order, booker, now);
    json shown = json::object();
    // Each key here must be one that orderAsSeen sets; another would come out as null.
    for (const char* key : {"headPhotoUrl", "nickname", "age", "phone", "gender", "mivuid", "reservationdate",
                            "reservationtime", "area", "wechartAccount", "willing", "reservation", "ask", "skill",
                            "friendCount", "useid", "type", "status"}) {
        shown[key] = seen[key];
    }
    if (!booker) {
        shown["orderid"] = seen["orderid"];
        shown["canceled"] = seen["canceled"];
    }
    *user = std::move(shown);
    return Outcome::Ok;
}

Outcome StandinState::answerOrder(const std::string& token, const std::string& status, const std::string& orderid,
                                  const std::string& sendId, platform::WallTime now) {
    return transaction([&] {
        const auto account = findBySession(token, now);
        if (!account) return Outcome::BadToken;
        // "1" agrees and "2" refuses, the same numbers the status column holds. Any other text is
        // turned down before the order is looked up.
        if (status != "1" && status != "2") return Outcome::BadOrder;
        const auto found = findOrder(orderid);
        if (!found) return Outcome::OrderUnknown;
        const auto& order = *found;
        const auto id = order.integer("id").value_or(0);
        if (order.integer("booked") != account->id()) return Outcome::OrderWrongSide;
        // "sendId" is optional, but when given it must name the booker of this very order.
        if (!sendId.empty() && naturalNumberOf(sendId) != order.integer("booker")) return Outcome::OrderWrongSide;
        // An answer is final: only a pending order that is neither cancelled nor past can take
        // one, so an agreed order can't be refused later, only cancelled.
        if (order.integer("status") != 0 || order.integer("canceled") != 0 || hasPassed(order, now)) {
            return Outcome::OrderWrongState;
        }
        execute("UPDATE orders SET status = ? WHERE id = ?", {std::int64_t{status == "1" ? 1 : 2}, id});
        return Outcome::Ok;
    });
}

// The shared first step of cancelOrder and deleteOrder: it finds the session, reads the side from
// "type" ("2" the booker, "1" the booked user) and makes sure the account is on that side. The
// order is set only when the outcome is Ok, so callers must test the outcome before they use it.
StandinState::SideOrder StandinState::orderOfSide(const std::string& token, const std::string& type,
                                                  const std::string& orderid, platform::WallTime now) const {
    const auto account = findBySession(token, now);
    const auto refusal = [](Outcome outcome) {
        SideOrder side;
        side.outcome = outcome;
        return side;
    };
    if (!account) return refusal(Outcome::BadToken);
    if (type != "1" && type != "2") return refusal(Outcome::BadOrder);
    const bool byBooker = type == "2";
    auto found = findOrder(orderid);
    if (!found) return refusal(Outcome::OrderUnknown);
    if (found->integer(byBooker ? "booker" : "booked") != account->id()) return refusal(Outcome::OrderWrongSide);
    return {.outcome = Outcome::Ok, .order = std::move(found), .byBooker = byBooker};
}

Outcome StandinState::cancelOrder(const std::string& token, const std::string& orderid, const std::string& type,
                                  platform::WallTime now) {
    return transaction([&] {
        const auto side = orderOfSide(token, type, orderid, now);
        if (side.outcome != Outcome::Ok) return side.outcome;
        const auto& order = *side.order;
        const auto status = order.integer("status").value_or(0);
        // The booker may withdraw while the order is pending or agreed. The booked user can cancel
        // only what they agreed to; a pending order they turn down through answerOrder.
        const bool cancellable = side.byBooker ? (status == 0 || status == 1) : status == 1;
        if (!cancellable || order.integer("canceled") != 0 || hasPassed(order, now)) return Outcome::OrderWrongState;
        // The status stays as it was; only this column tells who cancelled, with the same numbers
        // as "type".
        execute("UPDATE orders SET canceled = ? WHERE id = ?",
                {std::int64_t{side.byBooker ? 2 : 1}, order.integer("id").value_or(0)});
        return Outcome::Ok;
    });
}

Outcome StandinState::deleteOrder(const std::string& token, const std::string& type, const std::string& orderid,
                                  platform::WallTime now) {
    return transaction([&] {
        const auto side = orderOfSide(token, type, orderid, now);
        if (side.outcome != Outcome::Ok) return side.outcome;
        const auto& order = *side.order;
        // A pending order becomes deletable once its time has passed, even though nobody answered
        // it. One that is still ahead must be refused or cancelled first.
        const bool finished = order.integer("status") == 2 || order.integer("canceled") != 0 || hasPassed(order, now);
        if (!finished) return Outcome::OrderWrongState;
        // Only the flag of the side that asks is set, so the other side's list does not change.
        execute(side.byBooker ? "UPDATE orders SET hidden_by_booker = 1 WHERE id = ?"
                              : "UPDATE orders SET hidden_by_booked = 1 WHERE id = ?",
                {order.integer("id").value_or(0)});
        return Outcome::Ok;
    });
}

}  // namespace muyou::standin
