#include "platform/kits/IMStore.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/Database.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/kits/IMWire.h"

namespace platform::kits {

namespace {

constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS conversations (
    seq INTEGER PRIMARY KEY,
    chatter TEXT NOT NULL UNIQUE,
    type INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS messages (
    seq INTEGER PRIMARY KEY,
    id TEXT NOT NULL UNIQUE,
    chatter TEXT NOT NULL,
    sender TEXT NOT NULL,
    receiver TEXT NOT NULL,
    group_sender TEXT NOT NULL,
    chat_type INTEGER NOT NULL,
    timestamp INTEGER NOT NULL,
    state INTEGER NOT NULL,
    is_read INTEGER NOT NULL,
    read_acked INTEGER NOT NULL,
    delivered_acked INTEGER NOT NULL,
    offline INTEGER NOT NULL,
    encrypted INTEGER NOT NULL,
    bodies TEXT NOT NULL,
    ext TEXT
);
CREATE INDEX IF NOT EXISTS messages_by_time ON messages (chatter, timestamp, seq);
CREATE INDEX IF NOT EXISTS messages_unread ON messages (chatter) WHERE is_read = 0;
)";

constexpr std::string_view kColumns =
    "id, chatter, sender, receiver, group_sender, chat_type, timestamp, state, is_read, read_acked, "
    "delivered_acked, offline, encrypted, bodies, ext";

// A folder name of an account name: letters, digits, "-" and "_" as they are, every other byte
// as "%XX", so no name can climb out of the folder or hide in a dot file.
std::string folderName(const std::string& username) {
    std::string out;
    for (unsigned char c : username) {
        if (std::isalnum(c) || c == '-' || c == '_') out += static_cast<char>(c);
        else out += fmt::format("%{:02X}", c);
    }
    return out.empty() ? "%" : out;
}

std::string extText(const IMMessage& message) {
    return message.ext ? message.ext->dump(-1, ' ', false, Json::error_handler_t::replace) : std::string();
}

DatabaseValue extValue(const IMMessage& message) {
    if (!message.ext) return nullptr;
    return extText(message);
}

std::vector<DatabaseValue> rowValues(const IMMessage& m) {
    return {m.messageId,
            m.conversationChatter,
            m.from,
            m.to,
            m.groupSenderName,
            static_cast<std::int64_t>(m.messageType),
            m.timestamp,
            static_cast<std::int64_t>(m.deliveryState),
            std::int64_t(m.isRead),
            std::int64_t(m.isReadAcked),
            std::int64_t(m.isDeliveredAcked),
            std::int64_t(m.isOfflineMessage),
            std::int64_t(m.requireEncryption),
            bodiesToText(m.messageBodies),
            extValue(m)};
}

IMMessageRef messageOf(const DatabaseRow& row) {
    auto m = std::make_shared<IMMessage>();
    m->messageId = row.text("id").value_or("");
    m->conversationChatter = row.text("chatter").value_or("");
    m->from = row.text("sender").value_or("");
    m->to = row.text("receiver").value_or("");
    m->groupSenderName = row.text("group_sender").value_or("");
    m->messageType = static_cast<IMConversationType>(std::clamp<std::int64_t>(row.integer("chat_type").value_or(0), 0, 2));
    m->timestamp = row.integer("timestamp").value_or(0);
    m->deliveryState = static_cast<IMDeliveryState>(std::clamp<std::int64_t>(row.integer("state").value_or(3), 0, 3));
    m->isRead = row.integer("is_read").value_or(0) != 0;
    m->isReadAcked = row.integer("read_acked").value_or(0) != 0;
    m->isDeliveredAcked = row.integer("delivered_acked").value_or(0) != 0;
    m->isOfflineMessage = row.integer("offline").value_or(0) != 0;
    m->requireEncryption = row.integer("encrypted").value_or(0) != 0;
    m->messageBodies = bodiesFromText(row.text("bodies").value_or("[]")).value_or(IMMessageBodies{});
    if (auto ext = row.text("ext")) {
        auto parsed = JSONObject(std::string_view(*ext));
        if (parsed && parsed->is_object()) m->ext = std::make_shared<const Json>(std::move(*parsed));
    }
    return m;
}

IMMessages messagesOf(const DatabaseQuery& query) {
    IMMessages out;
    if (!query.ok()) {
        logWarning("im store: {}", query.error->message);
        return out;
    }
    out.reserve(query.rows.size());
    for (const auto& row : query.rows) out.push_back(messageOf(row));
    return out;
}

bool ok(const std::optional<DatabaseError>& error) {
    if (error) logWarning("im store: {}", error->message);
    return !error;
}

}  // namespace

std::filesystem::path IMStore::folderFor(const std::string& username) {
    return Sandbox::home() / "Library" / "IM" / folderName(username);
}

std::shared_ptr<IMStore> IMStore::open(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder / "files", ec);
    if (ec) return nullptr;
    const auto file = folder / "messages.sqlite";
    auto opening = Database::open(file);
    if (opening.error && opening.error->fileIsDamaged()) {
        // A damaged store is kept aside for a look and a new one begins.
        std::filesystem::rename(file, folder / "messages.sqlite.damaged", ec);
        opening = Database::open(file);
    }
    if (opening.error) {
        logError("im store: cannot open: {}", opening.error->message);
        return nullptr;
    }
    if (!ok(opening.database->executeScript(kSchema))) return nullptr;
    return std::shared_ptr<IMStore>(new IMStore(folder, std::move(opening.database)));
}

IMStore::IMStore(std::filesystem::path folder, std::unique_ptr<Database> db)
    : folder_(std::move(folder)), db_(std::move(db)) {}

IMStore::~IMStore() = default;

std::vector<IMStore::StoredConversation> IMStore::conversations() {
    std::vector<StoredConversation> out;
    const auto query = db_->query("SELECT chatter, type FROM conversations ORDER BY seq");
    for (const auto& row : query.rows) {
        out.push_back({row.text("chatter").value_or(""),
                       static_cast<IMConversationType>(std::clamp<std::int64_t>(row.integer("type").value_or(0), 0, 2))});
    }
    return out;
}

bool IMStore::saveConversation(const std::string& chatter, IMConversationType type) {
    return ok(db_->execute("INSERT OR IGNORE INTO conversations (chatter, type) VALUES (?, ?)",
                           {chatter, static_cast<std::int64_t>(type)}));
}

bool IMStore::removeConversation(const std::string& chatter, bool withMessages) {
    if (withMessages) removeAll(chatter);
    return ok(db_->execute("DELETE FROM conversations WHERE chatter = ?", {chatter}));
}

bool IMStore::insert(const IMMessage& message) {
    const auto sql = fmt::format("INSERT OR IGNORE INTO messages ({}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                                 kColumns);
    return ok(db_->execute(sql, rowValues(message))) && db_->changes() == 1;
}

bool IMStore::update(const IMMessage& message) {
    auto values = rowValues(message);
    values.push_back(message.messageId);
    const bool done = ok(db_->execute(
        "UPDATE messages SET id = ?, chatter = ?, sender = ?, receiver = ?, group_sender = ?, chat_type = ?, "
        "timestamp = ?, state = ?, is_read = ?, read_acked = ?, delivered_acked = ?, offline = ?, encrypted = ?, "
        "bodies = ?, ext = ? WHERE id = ?",
        values));
    return done && db_->changes() == 1;
}

bool IMStore::updateExt(const IMMessage& message) {
    return ok(db_->execute("UPDATE messages SET ext = ? WHERE id = ?", {extValue(message), message.messageId})) &&
           db_->changes() == 1;
}

int IMStore::setRead(const std::string& messageId, bool read, const std::string& me) {
    if (!ok(db_->execute("UPDATE messages SET is_read = ? WHERE id = ? AND is_read <> ? AND sender <> ?",
                         {std::int64_t(read), messageId, std::int64_t(read), me})))
        return 0;
    return static_cast<int>(db_->changes());
}

int IMStore::setAllRead(const std::string& chatter, bool read, const std::string& me) {
    // Marking read, the conversation's unread messages are found through the index of unread
    // ones (its condition must stand in the statement as written, not bound), so opening a chat
    // does not read every message of it; marking unread, rare, reads them all.
    const auto sql = read ? "UPDATE messages SET is_read = 1 WHERE chatter = ? AND is_read = 0 AND sender <> ?"
                          : "UPDATE messages SET is_read = 0 WHERE chatter = ? AND is_read <> 0 AND sender <> ?";
    if (!ok(db_->execute(sql, {chatter, me}))) return 0;
    return static_cast<int>(db_->changes());
}

bool IMStore::setReadAcked(const std::string& messageId) {
    return ok(db_->execute("UPDATE messages SET read_acked = 1 WHERE id = ?", {messageId})) && db_->changes() == 1;
}

int IMStore::unreadCount(const std::string& chatter, const std::string& me) {
    const auto query =
        db_->query("SELECT COUNT(*) AS n FROM messages WHERE chatter = ? AND is_read = 0 AND sender <> ?", {chatter, me});
    return query.ok() && !query.rows.empty() ? static_cast<int>(query.rows[0].integer("n").value_or(0)) : 0;
}

IMMessages IMStore::page(const std::string& chatter, std::int64_t before, int count) {
    // The newest `count` before the time, read backwards along the index, then turned oldest first.
    const auto sql = fmt::format(
        "SELECT {} FROM messages WHERE chatter = ? AND timestamp < ? ORDER BY timestamp DESC, seq DESC LIMIT ?", kColumns);
    auto out = messagesOf(db_->query(sql, {chatter, before, std::int64_t(count)}));
    std::reverse(out.begin(), out.end());
    return out;
}

IMMessages IMStore::all(const std::string& chatter) {
    const auto sql = fmt::format("SELECT {} FROM messages WHERE chatter = ? ORDER BY timestamp, seq", kColumns);
    return messagesOf(db_->query(sql, {chatter}));
}

IMMessageRef IMStore::latest(const std::string& chatter) {
    const auto sql =
        fmt::format("SELECT {} FROM messages WHERE chatter = ? ORDER BY timestamp DESC, seq DESC LIMIT 1", kColumns);
    auto out = messagesOf(db_->query(sql, {chatter}));
    return out.empty() ? nullptr : out.front();
}

IMMessageRef IMStore::message(const std::string& messageId) {
    const auto sql = fmt::format("SELECT {} FROM messages WHERE id = ?", kColumns);
    auto out = messagesOf(db_->query(sql, {messageId}));
    return out.empty() ? nullptr : out.front();
}

bool IMStore::remove(const std::string& messageId) {
    return ok(db_->execute("DELETE FROM messages WHERE id = ?", {messageId})) && db_->changes() == 1;
}

void IMStore::removeAll(const std::string& chatter) { ok(db_->execute("DELETE FROM messages WHERE chatter = ?", {chatter})); }

std::int64_t IMStore::count() {
    const auto query = db_->query("SELECT COUNT(*) AS n FROM messages");
    return query.ok() && !query.rows.empty() ? query.rows[0].integer("n").value_or(0) : 0;
}

bool IMStore::inTransaction(const std::function<bool()>& work) {
    if (!ok(db_->execute("BEGIN IMMEDIATE"))) return work();
    if (!work()) {
        ok(db_->execute("ROLLBACK"));
        return false;
    }
    return ok(db_->execute("COMMIT"));
}

}  // namespace platform::kits
