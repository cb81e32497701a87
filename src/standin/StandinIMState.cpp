// The IM service's messages that wait for an account's next login, the files uploaded to it and
// its block list, in the state's file: a restart of the service loses none of them.

#include "standin/StandinState.h"

#include "platform/core/Log.h"

namespace muyou::standin {

namespace {

constexpr const char* kImBlockTable = R"(
CREATE TABLE IF NOT EXISTS im_blocks(
    owner TEXT NOT NULL,             -- the IM id that blocks
    other TEXT NOT NULL,             -- the IM id blocked
    way INTEGER NOT NULL,            -- 1 its messages are refused, 2 both ways
    PRIMARY KEY(owner, other));
)";

}  // namespace

void StandinState::createImBlockTable() { db_->executeScript(kImBlockTable); }

int StandinState::imBlockWay(const std::string& owner, const std::string& other) const {
    try {
        const auto found = rows("SELECT way FROM im_blocks WHERE owner = ? AND other = ?", {owner, other});
        return found.empty() ? 0 : int(found[0].integer("way").value_or(0));
    } catch (const std::exception& e) {
        platform::logError("standin: the IM block list cannot be read: {}", e.what());
        return 0;
    }
}

bool StandinState::keepImBlock(const std::string& owner, const std::string& other, int way) {
    return transaction([&] {
               if (way == 0) execute("DELETE FROM im_blocks WHERE owner = ? AND other = ?", {owner, other});
               else execute("INSERT OR REPLACE INTO im_blocks(owner, other, way) VALUES(?, ?, ?)",
                            {owner, other, std::int64_t(way)});
               return Outcome::Ok;
           }) == Outcome::Ok;
}

bool StandinState::keepImMessage(const std::string& account, const std::string& message) {
    return transaction([&] {
               execute("INSERT INTO im_waiting(account, message) VALUES(?, ?)", {account, message});
               return Outcome::Ok;
           }) == Outcome::Ok;
}

std::optional<std::vector<std::string>> StandinState::takeImMessages(const std::string& account) {
    std::vector<std::string> messages;
    const auto outcome = transaction([&] {
        for (const auto& row : rows("SELECT message FROM im_waiting WHERE account = ? ORDER BY id", {account})) {
            messages.push_back(row.text("message").value_or(""));
        }
        if (!messages.empty()) execute("DELETE FROM im_waiting WHERE account = ?", {account});
        return Outcome::Ok;
    });
    if (outcome != Outcome::Ok) return std::nullopt;
    return messages;
}

std::size_t StandinState::imMessageCount(const std::string& account) const {
    try {
        const auto found = rows("SELECT count(*) AS n FROM im_waiting WHERE account = ?", {account});
        return found.empty() ? 0 : std::size_t(found[0].integer("n").value_or(0));
    } catch (const std::exception& e) {
        platform::logError("standin: the waiting IM messages cannot be counted: {}", e.what());
        return 0;
    }
}

bool StandinState::keepImFile(const std::string& path, const std::string& bytes) {
    return transaction([&] {
               execute("INSERT OR REPLACE INTO im_files(path, bytes) VALUES(?, ?)",
                       {path, platform::DatabaseBlob(bytes.begin(), bytes.end())});
               return Outcome::Ok;
           }) == Outcome::Ok;
}

std::optional<std::string> StandinState::imFile(const std::string& path) const {
    try {
        const auto found = rows("SELECT bytes FROM im_files WHERE path = ?", {path});
        if (found.empty()) return std::nullopt;
        const auto bytes = found[0].blob("bytes");
        if (!bytes) return std::nullopt;
        return std::string(bytes->begin(), bytes->end());
    } catch (const std::exception& e) {
        platform::logError("standin: an IM file cannot be read: {}", e.what());
        return std::nullopt;
    }
}

}  // namespace muyou::standin
