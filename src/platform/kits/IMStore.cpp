#include "platform/kits/IMStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "platform/core/Database.h"
#include "platform/core/Json.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/kits/IMWire.h"

namespace platform::kits {

namespace {

constexpr std::string_view kColumns =
    "id, chatter, sender, receiver, group_sender, chat_type, timestamp, state, is_read, read_acked, "
    "delivered_acked, offline, encrypted, bodies, ext";

// The messages' table as it is made; {} is its name (a rebuild makes it under another name first).
constexpr std::string_view kMessagesTable = R"(
CREATE TABLE IF NOT EXISTS {} (
    seq INTEGER PRIMARY KEY,
    id TEXT NOT NULL,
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
    ext TEXT,
    UNIQUE (sender, id)
);
)";

constexpr std::string_view kSchema = R"(
CREATE TABLE IF NOT EXISTS conversations (
    seq INTEGER PRIMARY KEY,
    chatter TEXT NOT NULL UNIQUE,
    type INTEGER NOT NULL
);
)";

constexpr std::string_view kIndexes = R"(
CREATE INDEX IF NOT EXISTS messages_by_time ON messages (chatter, timestamp, seq);
CREATE INDEX IF NOT EXISTS messages_unread ON messages (chatter) WHERE is_read = 0;
CREATE INDEX IF NOT EXISTS messages_receipts ON messages (read_acked) WHERE read_acked = 2;
CREATE INDEX IF NOT EXISTS messages_delivering ON messages (state) WHERE state = 1;
)";

// A message still delivering at open turns failed. The index of delivering messages is found by
// the condition as it stands in the statement (not bound), so an open does not read every message.
static_assert(static_cast<int>(IMDeliveryState::Delivering) == 1 && static_cast<int>(IMDeliveryState::Failed) == 3);
constexpr std::string_view kDeliveringFails = "UPDATE messages SET state = 3 WHERE state = 1";
constexpr std::string_view kDeliveringFailsBefore = "UPDATE messages SET state = 3 WHERE state = 1 AND timestamp < ?";
constexpr std::string_view kAnyDelivering = "SELECT 1 FROM messages WHERE state = 1 LIMIT 1";

// The user_version of a store whose tables and indexes are those above.
constexpr std::int64_t kStoreVersion = 1;

// A store of an earlier version keyed its messages by id alone ("id TEXT NOT NULL UNIQUE"):
// the table is rebuilt with the key of sender and id, its rows and their order kept.
std::optional<DatabaseError> migrateMessageKey(Database& db) {
    const auto table = db.query("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'messages'");
    if (!table.ok()) return table.error;
    if (table.rows.empty() || table.rows[0].text("sql").value_or("").find("id TEXT NOT NULL UNIQUE") == std::string::npos)
        return std::nullopt;
    logf("im store: the messages are keyed by sender and id from now on");
    const auto columns = fmt::format("seq, {}", kColumns);
    const auto script = fmt::format(
        "BEGIN IMMEDIATE;\n{}\nINSERT OR IGNORE INTO messages_keyed ({}) SELECT {} FROM messages ORDER BY seq;\n"
        "DROP TABLE messages;\nALTER TABLE messages_keyed RENAME TO messages;\nCOMMIT;",
        fmt::format(fmt::runtime(kMessagesTable), "messages_keyed"), columns, columns);
    if (auto error = db.executeScript(script)) {
        db.executeScript("ROLLBACK");
        return error;
    }
    return std::nullopt;
}




// Closes a folder (0700) or a file (0600) of the store to everyone but its owner; nothing when
// it is not there.
void keepPrivate(const std::filesystem::path& path, bool folder) {
    if (::chmod(path.c_str(), folder ? 0700 : 0600) != 0 && errno != ENOENT)
        logWarning("im store: cannot close {} to others: {}", path.string(), std::strerror(errno));
}

// Makes the store's file, empty, readable by its owner alone when it is not there yet (SQLite
// gives its log files the mode of the file), and closes an earlier one and its log files.
void makePrivateFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm"}) keepPrivate(file.string() + suffix, false);
}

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

// The columns of kColumns, by their place in it.
enum Column : int {
    cId, cChatter, cSender, cReceiver, cGroupSender, cChatType, cTimestamp, cState, cRead, cReadAcked, cDeliveredAcked,
    cOffline, cEncrypted, cBodies, cExt, cAfterColumns
};

// A message of a row selected as kColumns (and maybe more after them), read in place.
IMMessageRef messageAt(const DatabaseCursor& row, std::atomic<std::int64_t>& bodyBytes) {
    auto m = std::make_shared<IMMessage>();
    m->messageId = row.text(cId);
    m->conversationChatter = row.text(cChatter);
    m->from = row.text(cSender);
    m->to = row.text(cReceiver);
    m->groupSenderName = row.text(cGroupSender);
    m->messageType = static_cast<IMConversationType>(std::clamp<std::int64_t>(row.integer(cChatType), 0, 2));
    m->timestamp = row.integer(cTimestamp);
    m->deliveryState = static_cast<IMDeliveryState>(
        std::clamp<std::int64_t>(row.isNull(cState) ? 3 : row.integer(cState), 0, 3));
    m->isRead = row.integer(cRead) != 0;
    m->isReadAcked = row.integer(cReadAcked) != 0;
    m->isDeliveredAcked = row.integer(cDeliveredAcked) != 0;
    m->isOfflineMessage = row.integer(cOffline) != 0;
    m->requireEncryption = row.integer(cEncrypted) != 0;
    const std::string_view bodies = row.text(cBodies);
    bodyBytes += static_cast<std::int64_t>(bodies.size());
    m->messageBodies = bodiesFromText(bodies).value_or(IMMessageBodies{});
    if (!row.isNull(cExt)) {
        auto parsed = JSONObject(row.text(cExt));
        if (parsed && parsed->is_object()) m->ext = std::make_shared<const Json>(std::move(*parsed));
    }
    return m;
}

// The messages of a statement that selects kColumns first, in its order (`alsoRead` reads what
// it selects after them); none when it fails, and `failed` set when given.
IMMessages readMessages(Database& db, std::atomic<std::int64_t>& bodyBytes, std::string_view sql,
                        const std::vector<DatabaseValue>& values,
                        const std::function<void(const DatabaseCursor&)>& alsoRead = {}, bool* failed = nullptr) {
    IMMessages out;
    const auto error = db.forEachRow(sql, values, [&](const DatabaseCursor& row) {
        out.push_back(messageAt(row, bodyBytes));
        if (alsoRead) alsoRead(row);
    });
    if (error) {
        logWarning("im store: {}", error->message);
        out.clear();
    }
    if (failed) *failed = error.has_value();
    return out;
}

bool ok(const std::optional<DatabaseError>& error) {
    if (error) logWarning("im store: {}", error->message);
    return !error;
}

// The folder of every account's folder in the current home.
std::filesystem::path accountsFolder() { return Sandbox::home() / "Library" / "IM"; }

}  // namespace

std::filesystem::path IMStore::folderFor(const std::string& username) { return accountsFolder() / folderName(username); }

std::shared_ptr<IMStore> IMStore::open(const std::filesystem::path& folder, std::optional<std::int64_t> resumeSince) {
    std::error_code ec;
    const bool parentWasThere = std::filesystem::is_directory(folder.parent_path(), ec);
    std::filesystem::create_directories(folder / "files", ec);
    if (ec) return nullptr;
    // The chat history is the account's alone: folders only its owner opens, files only it reads,
    // those of a store made before this rule included. The folder of the accounts' folders is
    // closed as well (their names are the accounts'), whoever made it.
    if (!parentWasThere || folder.parent_path() == accountsFolder()) keepPrivate(folder.parent_path(), true);
    keepPrivate(folder, true);
    keepPrivate(folder / "files", true);
    const auto file = folder / "messages.sqlite";
    makePrivateFile(file);
    auto opening = Database::open(file);
    if (opening.error && opening.error->fileIsDamaged()) {
        // A damaged store is kept aside for a look and a new one begins.
        std::filesystem::rename(file, folder / "messages.sqlite.damaged", ec);
        makePrivateFile(file);
        opening = Database::open(file);
    }
    if (opening.error) {
        logError("im store: cannot open: {}", opening.error->message);
        return nullptr;
    }
    auto& db = *opening.database;
    // A store set up by this version says so in its user_version: its tables and indexes are
    // there, and the open writes nothing unless a message is still delivering. Otherwise an
    // earlier store's table is rebuilt first (in a transaction of its own); then the tables and
    // indexes are made where missing, the version is set and the delivering messages fail, in one
    // transaction, so the open takes the file's locks once. A change of the tables or indexes
    // raises kStoreVersion.
    std::optional<std::int64_t> version;
    if (db.forEachRow("PRAGMA user_version", {}, [&version](const DatabaseCursor& row) { version = row.integer(0); })) version.reset();
    // Nothing of this run is on its way yet: a message still delivering was cut off by the end of
    // an earlier run and fails, so its resend button shows; with `resumeSince`, only one older than
    // that, the others being sent again.
    if (version == kStoreVersion) {
        bool delivering = false;
        if (auto error = db.forEachRow(kAnyDelivering, {}, [&delivering](const DatabaseCursor&) { delivering = true; })) {
            ok(error);
            return nullptr;
        }
        if (delivering && !ok(resumeSince ? db.execute(kDeliveringFailsBefore, {*resumeSince}) : db.execute(kDeliveringFails)))
            return nullptr;
    } else {
        if (!ok(migrateMessageKey(db))) return nullptr;
        const auto setUp = fmt::format("BEGIN IMMEDIATE;\n{}\n{}\n{}\n{};\nPRAGMA user_version = {};\nCOMMIT;", kSchema,
                                       fmt::format(fmt::runtime(kMessagesTable), "messages"), kIndexes, kDeliveringFails,
                                       kStoreVersion);
        if (auto error = db.executeScript(setUp)) {
            db.executeScript("ROLLBACK");
            ok(error);
            return nullptr;
        }
    }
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
    const std::lock_guard writing(writeMutex_);
    return ok(db_->execute("INSERT OR IGNORE INTO conversations (chatter, type) VALUES (?, ?)",
                           {chatter, static_cast<std::int64_t>(type)}));
}

bool IMStore::removeConversation(const std::string& chatter, bool withMessages) {
    const std::lock_guard writing(writeMutex_);
    if (withMessages) removeAll(chatter);
    return ok(db_->execute("DELETE FROM conversations WHERE chatter = ?", {chatter}));
}

namespace {

// Runs a statement ending in "RETURNING seq" and counts the rows it touched, in one step of the
// connection (no other thread's statement comes between the change and its count); -1 when it
// fails.
int changedRows(Database& db, std::string_view sql, const std::vector<DatabaseValue>& values) {
    const auto query = db.query(sql, values);
    if (!query.ok()) {
        logWarning("im store: {}", query.error->message);
        return -1;
    }
    return static_cast<int>(query.rows.size());
}

// The rows a statement ending in "RETURNING seq, chatter" touched; none when it fails.
std::optional<std::vector<std::pair<std::int64_t, std::string>>> touchedRows(Database& db, std::string_view sql,
                                                                             const std::vector<DatabaseValue>& values) {
    const auto query = db.query(sql, values);
    if (!query.ok()) {
        logWarning("im store: {}", query.error->message);
        return std::nullopt;
    }
    std::vector<std::pair<std::int64_t, std::string>> rows;
    for (const auto& row : query.rows) rows.emplace_back(row.integer("seq").value_or(0), row.text("chatter").value_or(""));
    return rows;
}

}  // namespace

IMStore::LatestPreview IMStore::previewOf(const IMMessage& message) {
    LatestPreview preview;
    preview.messageId = message.messageId;
    preview.sender = message.from;
    preview.timestamp = message.timestamp;
    if (message.messageBodies.empty() || !message.messageBodies.back()) return preview;
    const IMMessageBody& body = *message.messageBodies.back();
    preview.lastBodyType = body.messageBodyType();
    if (body.messageBodyType() == IMMessageBodyType::Text) {
        const std::string& text = static_cast<const IMTextMessageBody&>(body).text;
        std::size_t end = std::min(text.size(), kPreviewBytes);
        if (end < text.size()) {
            while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        }
        preview.text = text.substr(0, end);
    }
    return preview;
}

void IMStore::checkPreviewsVersion() {
    // The previews follow this store's own writes; a write through another connection to the file
    // (a store opened again by a new login while the old one is still in use) moves the version.
    std::optional<std::int64_t> now;
    if (db_->forEachRow("PRAGMA data_version", {}, [&now](const DatabaseCursor& row) { now = row.integer(0); })) now.reset();
    if (!now || now != previewsVersion_) previews_.clear();
    previewsVersion_ = now;
}

const IMStore::KeptPreview* IMStore::keptPreviewOf(const std::string& chatter) {
    if (const auto kept = previews_.find(chatter); kept != previews_.end()) return &kept->second;
    const auto sql = fmt::format(
        "SELECT {}, seq FROM messages WHERE chatter = ? ORDER BY timestamp DESC, seq DESC LIMIT 1", kColumns);
    KeptPreview kept;
    bool failed = false;
    const auto newest = readMessages(
        *db_, bodyBytesRead_, sql, {chatter}, [&](const DatabaseCursor& row) { kept.seq = row.integer(cAfterColumns); },
        &failed);
    if (failed) return nullptr;  // not kept: the next ask reads again
    if (!newest.empty()) kept.preview = previewOf(*newest.front());
    return &previews_.insert_or_assign(chatter, std::move(kept)).first->second;
}

IMStore::PreviewRead IMStore::previewOfChatter(const std::string& chatter) {
    const KeptPreview* kept = keptPreviewOf(chatter);
    if (!kept) return {std::nullopt, true};
    return {kept->preview, false};
}

IMStore::PreviewRead IMStore::latestPreview(const std::string& chatter) {
    std::lock_guard lock(previewsMutex_);
    checkPreviewsVersion();
    return previewOfChatter(chatter);
}

std::vector<IMStore::PreviewRead> IMStore::latestPreviews(const std::vector<std::string>& chatters) {
    std::lock_guard lock(previewsMutex_);
    checkPreviewsVersion();
    std::vector<PreviewRead> out;
    out.reserve(chatters.size());
    for (const auto& chatter : chatters) out.push_back(previewOfChatter(chatter));
    return out;
}

std::vector<std::optional<std::int64_t>> IMStore::latestTimestamps(const std::vector<std::string>& chatters) {
    std::lock_guard lock(previewsMutex_);
    checkPreviewsVersion();
    std::vector<std::optional<std::int64_t>> out;
    out.reserve(chatters.size());
    for (const auto& chatter : chatters) {
        const KeptPreview* kept = keptPreviewOf(chatter);
        out.push_back(kept && kept->preview ? std::optional(kept->preview->timestamp) : std::nullopt);
    }
    return out;
}

void IMStore::keepPreview(const std::string& chatter, std::int64_t seq, const IMMessage& message, bool bodiesOnly) {
    const auto kept = previews_.find(chatter);
    if (kept == previews_.end()) return;  // never asked for: read when it is
    KeptPreview& shown = kept->second;
    if (shown.preview && shown.seq == seq) {
        // The newest message changed. Later (or the same) it stays the newest; earlier, another may
        // be newer now, and the next ask reads which.
        if (bodiesOnly || message.timestamp >= shown.preview->timestamp) {
            const std::int64_t timestamp = bodiesOnly ? shown.preview->timestamp : message.timestamp;
            shown.preview = previewOf(message);
            shown.preview->timestamp = timestamp;
        } else {
            previews_.erase(kept);
        }
        return;
    }
    if (bodiesOnly) return;  // another message's bodies: the newest stays
    // Newest first by time, then by the order they were stored.
    if (!shown.preview || message.timestamp > shown.preview->timestamp ||
        (message.timestamp == shown.preview->timestamp && seq > shown.seq)) {
        shown.preview = previewOf(message);
        shown.seq = seq;
    }
}

IMStore::Added IMStore::add(const IMMessage& message) {
    const std::lock_guard writing(writeMutex_);
    const auto sql = fmt::format(
        "INSERT OR IGNORE INTO messages ({}) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING seq, chatter",
        kColumns);
    std::lock_guard lock(previewsMutex_);
    const auto rows = touchedRows(*db_, sql, rowValues(message));
    if (!rows) return Added::Failed;
    if (rows->size() != 1) return Added::Repeat;
    keepPreview(rows->front().second, rows->front().first, message, false);
    return Added::Added;
}

bool IMStore::update(const IMMessage& message) {
    const std::lock_guard writing(writeMutex_);
    auto values = rowValues(message);
    values.push_back(message.from);
    values.push_back(message.messageId);
    // Anything may change, the conversation too: every preview is read again when asked.
    std::lock_guard lock(previewsMutex_);
    previews_.clear();
    return changedRows(*db_,
                       "UPDATE messages SET id = ?, chatter = ?, sender = ?, receiver = ?, group_sender = ?, chat_type = ?, "
                       "timestamp = ?, state = ?, is_read = ?, read_acked = ?, delivered_acked = ?, offline = ?, "
                       "encrypted = ?, bodies = ?, ext = ? WHERE sender = ? AND id = ? RETURNING seq",
                       values) == 1;
}

bool IMStore::updateExt(const IMMessage& message) {
    const std::lock_guard writing(writeMutex_);
    return changedRows(*db_, "UPDATE messages SET ext = ? WHERE sender = ? AND id = ? RETURNING seq",
                       {extValue(message), message.from, message.messageId}) == 1;
}

bool IMStore::updateSent(const IMMessage& message) {
    const std::lock_guard writing(writeMutex_);
    std::lock_guard lock(previewsMutex_);
    const auto rows = touchedRows(
        *db_, "UPDATE messages SET state = ?, timestamp = ?, bodies = ? WHERE sender = ? AND id = ? RETURNING seq, chatter",
        {static_cast<std::int64_t>(message.deliveryState), message.timestamp, bodiesToText(message.messageBodies),
         message.from, message.messageId});
    if (!rows || rows->size() != 1) return false;
    keepPreview(rows->front().second, rows->front().first, message, false);
    return true;
}

bool IMStore::updateBodies(const IMMessage& message) {
    const std::lock_guard writing(writeMutex_);
    std::lock_guard lock(previewsMutex_);
    const auto rows = touchedRows(*db_, "UPDATE messages SET bodies = ? WHERE sender = ? AND id = ? RETURNING seq, chatter",
                                  {bodiesToText(message.messageBodies), message.from, message.messageId});
    if (!rows || rows->size() != 1) return false;
    keepPreview(rows->front().second, rows->front().first, message, true);
    return true;
}

int IMStore::setRead(const std::string& chatter, const std::string& messageId, bool read, const std::string& me) {
    const std::lock_guard writing(writeMutex_);
    return std::max(0, changedRows(*db_,
                                   "UPDATE messages SET is_read = ? WHERE chatter = ? AND id = ? AND is_read <> ? AND "
                                   "sender <> ? RETURNING seq",
                                   {std::int64_t(read), chatter, messageId, std::int64_t(read), me}));
}

int IMStore::setAllRead(const std::string& chatter, bool read, const std::string& me) {
    const std::lock_guard writing(writeMutex_);
    // Marking read, the conversation's unread messages are found through the index of unread
    // ones (its condition must stand in the statement as written, not bound), so opening a chat
    // does not read every message of it; marking unread, rare, reads them all.
    const auto sql = read ? "UPDATE messages SET is_read = 1 WHERE chatter = ? AND is_read = 0 AND sender <> ? RETURNING seq"
                          : "UPDATE messages SET is_read = 0 WHERE chatter = ? AND is_read <> 0 AND sender <> ? RETURNING seq";
    return std::max(0, changedRows(*db_, sql, {chatter, me}));
}

bool IMStore::setReadAcked(const std::string& sender, const std::string& messageId, Receipt receipt) {
    const std::lock_guard writing(writeMutex_);
    return changedRows(*db_, "UPDATE messages SET read_acked = ? WHERE sender = ? AND id = ? RETURNING seq",
                       {static_cast<std::int64_t>(receipt), sender, messageId}) == 1;
}

bool IMStore::setReadBy(const std::string& me, const std::string& messageId, const std::string& reader) {
    const std::lock_guard writing(writeMutex_);
    return changedRows(*db_,
                       "UPDATE messages SET read_acked = ? WHERE sender = ? AND id = ? AND chatter = ? RETURNING seq",
                       {static_cast<std::int64_t>(Receipt::Sent), me, messageId, reader}) == 1 ||
           !holdsMessageOf(me, messageId);
}

bool IMStore::holdsMessageOf(const std::string& sender, const std::string& messageId) {
    const auto query = db_->query("SELECT 1 AS n FROM messages WHERE sender = ? AND id = ? LIMIT 1", {sender, messageId});
    return !query.ok() || !query.rows.empty();
}

IMMessages IMStore::receiptsWanted() {
    const auto sql = fmt::format("SELECT {} FROM messages WHERE read_acked = 2 ORDER BY seq", kColumns);
    return readMessages(*db_, bodyBytesRead_, sql, {});
}

IMMessages IMStore::delivering() {
    // Through the index of delivering messages: the condition stands in the statement, not bound.
    const auto sql = fmt::format("SELECT {} FROM messages WHERE state = 1 ORDER BY timestamp, seq", kColumns);
    return readMessages(*db_, bodyBytesRead_, sql, {});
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
    auto out = readMessages(*db_, bodyBytesRead_, sql, {chatter, before, std::int64_t(count)});
    std::reverse(out.begin(), out.end());
    return out;
}

IMMessages IMStore::all(const std::string& chatter) {
    const auto sql = fmt::format("SELECT {} FROM messages WHERE chatter = ? ORDER BY timestamp, seq", kColumns);
    return readMessages(*db_, bodyBytesRead_, sql, {chatter});
}

IMMessageRef IMStore::latest(const std::string& chatter) {
    const auto sql =
        fmt::format("SELECT {} FROM messages WHERE chatter = ? ORDER BY timestamp DESC, seq DESC LIMIT 1", kColumns);
    auto out = readMessages(*db_, bodyBytesRead_, sql, {chatter});
    return out.empty() ? nullptr : out.front();
}

IMMessageRef IMStore::message(const std::string& sender, const std::string& messageId) {
    const auto sql = fmt::format("SELECT {} FROM messages WHERE sender = ? AND id = ?", kColumns);
    auto out = readMessages(*db_, bodyBytesRead_, sql, {sender, messageId});
    return out.empty() ? nullptr : out.front();
}

IMMessageRef IMStore::messageIn(const std::string& chatter, const std::string& messageId) {
    const auto sql = fmt::format("SELECT {} FROM messages WHERE chatter = ? AND id = ? ORDER BY sender = ? LIMIT 1",
                                 kColumns);
    auto out = readMessages(*db_, bodyBytesRead_, sql, {chatter, messageId, chatter});
    return out.empty() ? nullptr : out.front();
}

bool IMStore::remove(const std::string& sender, const std::string& messageId) {
    const std::lock_guard writing(writeMutex_);
    std::lock_guard lock(previewsMutex_);
    const auto rows =
        touchedRows(*db_, "DELETE FROM messages WHERE sender = ? AND id = ? RETURNING seq, chatter", {sender, messageId});
    if (!rows || rows->size() != 1) return false;
    // The newest gone, the next ask reads which is newest now.
    const auto& [seq, chatter] = rows->front();
    if (const auto kept = previews_.find(chatter); kept != previews_.end() && kept->second.seq == seq) previews_.erase(kept);
    return true;
}

void IMStore::removeAll(const std::string& chatter) {
    const std::lock_guard writing(writeMutex_);
    std::lock_guard lock(previewsMutex_);
    if (ok(db_->execute("DELETE FROM messages WHERE chatter = ?", {chatter}))) previews_[chatter] = KeptPreview{};
    else previews_.erase(chatter);
}

std::int64_t IMStore::count() {
    const auto query = db_->query("SELECT COUNT(*) AS n FROM messages");
    return query.ok() && !query.rows.empty() ? query.rows[0].integer("n").value_or(0) : 0;
}

bool IMStore::inTransaction(const std::function<bool()>& work) {
    // Another thread's change waits for the transaction's end: on the shared connection it would
    // become part of it, and be undone with it when it does not commit.
    const std::lock_guard writing(writeMutex_);
    if (!ok(db_->execute("BEGIN IMMEDIATE"))) return work();
    if (!work() || !ok(db_->execute("COMMIT"))) {
        // What the work changed is undone, and with it what the previews took from it.
        ok(db_->execute("ROLLBACK"));
        std::lock_guard lock(previewsMutex_);
        previews_.clear();
        return false;
    }
    return true;
}

}  // namespace platform::kits
