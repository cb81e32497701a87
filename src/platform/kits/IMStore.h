#pragma once
// The messages of one IM account on this device: one SQLite file per account in the home
// folder (Library/IM/<account>/messages.sqlite, the account's name escaped so it is one plain
// folder name), beside the folder of its attachment files (files/, named by the kit from message
// ids). The folders are opened by their owner alone (0700) and the database's files read by it
// alone (0600), an earlier store's closed so when it opens. Every value reaches SQLite bound,
// never pasted into a statement. Messages keep their
// states, flags, bodies and extensions across restarts. A page of messages before a time is read
// through an index on (conversation, time), so it costs the same however many are stored.
//
// A message is known by its sender and its id together: the same id from two senders is two
// messages, so nobody can make another's message look like a repeat. A store written when the id
// alone was the key is rebuilt with the new key when it opens. A message of mine left delivering
// by an earlier run (the app ended, crashed or signed out while it was on its way) turns failed
// when the store opens, so it can be sent again; an opener that sends such messages again (the IM
// client) keeps the recent ones delivering and fails only those stamped before a time it gives
// (found through an index of delivering messages, so an open costs the same however many messages
// are stored).
//
// A conversation list shows each conversation's newest message in one line: the store keeps a
// preview of it (its id, time and kind, and a text's first kilobyte) for every conversation it
// was asked about, and every change of a message keeps the preview right (from the message in
// hand where it can, else by reading the newest message once more), so a list's refresh reads
// and parses no message, however long the newest one is.
//
// Thread-safe: the database connection serialises its use, so the chat screen's worker reads
// pages while the main thread stores arrivals; a change waits for a transaction under way on
// another thread to end, so it is never undone with that one.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/kits/IMMessage.h"

namespace platform {
class Database;
}

namespace platform::kits {

class IMStore {
public:
    // The account's folder in the current home.
    static std::filesystem::path folderFor(const std::string& username);
    // Opens or makes the store in `folder`; a damaged file is set aside and made anew. None
    // when the folder cannot be made or the file opened. Messages left delivering fail, all of
    // them, or with `resumeSince` (Unix ms) those stamped before it: the others stay delivering
    // for the opener to send (delivering()).
    static std::shared_ptr<IMStore> open(const std::filesystem::path& folder,
                                         std::optional<std::int64_t> resumeSince = std::nullopt);
    ~IMStore();

    const std::filesystem::path& folder() const { return folder_; }
    // Where attachment files are kept (made when opened).
    std::filesystem::path filesFolder() const { return folder_ / "files"; }

    struct StoredConversation {
        std::string chatter;
        IMConversationType type = IMConversationType::Chat;
    };
    // Every conversation, in the order they were made.
    std::vector<StoredConversation> conversations();
    // Records a conversation; nothing when it exists.
    bool saveConversation(const std::string& chatter, IMConversationType type);
    bool removeConversation(const std::string& chatter, bool withMessages);

    enum class Added { Added, Repeat, Failed };
    // Adds a message in one step with its outcome: Repeat when one of its sender and id is
    // stored already (nothing changes), Failed when it cannot be written.
    Added add(const IMMessage& message);
    // add() == Added.
    bool insert(const IMMessage& message) { return add(message) == Added::Added; }
    // Writes everything of a stored message again (states, flags, bodies, extension).
    bool update(const IMMessage& message);
    bool updateExt(const IMMessage& message);
    // What a send's outcome changes: the delivery state, the time and the bodies (remote paths);
    // flags set meanwhile (read marks, receipts) stay as they are.
    bool updateSent(const IMMessage& message);
    // What a fetch changes: the bodies (local paths, download states) alone.
    bool updateBodies(const IMMessage& message);
    // Sets the read flag of one message of a conversation, or of every message of it; returns how
    // many received messages (sender not `me`) turned read (or unread).
    int setRead(const std::string& chatter, const std::string& messageId, bool read, const std::string& me);
    int setAllRead(const std::string& chatter, bool read, const std::string& me);
    // The read receipt of one message: Sent once the service took it (a receipt of the peer's
    // message, or the peer's receipt of mine), Wanted while the one I send waits for the service.
    enum class Receipt { None = 0, Sent = 1, Wanted = 2 };
    bool setReadAcked(const std::string& sender, const std::string& messageId, Receipt receipt = Receipt::Sent);
    // Marks my message `messageId` read by `reader`, only where it was sent to them; false when I
    // keep a message of that id sent to someone else (or the store cannot tell).
    bool setReadBy(const std::string& me, const std::string& messageId, const std::string& reader);
    bool holdsMessageOf(const std::string& sender, const std::string& messageId);
    // Received messages whose read receipt still waits for the service, oldest first.
    IMMessages receiptsWanted();
    // Messages still delivering, in the order they were sent (by time, then as stored).
    IMMessages delivering();
    // Received messages not read, in one conversation.
    int unreadCount(const std::string& chatter, const std::string& me);

    // Up to `count` messages of `chatter` stamped before `before` (ms), oldest first.
    IMMessages page(const std::string& chatter, std::int64_t before, int count);
    IMMessages all(const std::string& chatter);
    IMMessageRef latest(const std::string& chatter);

    // What a list shows of a conversation's newest message.
    static constexpr std::size_t kPreviewBytes = 1024;
    struct LatestPreview {
        std::string messageId;
        std::string sender;
        std::int64_t timestamp = 0;
        std::optional<IMMessageBodyType> lastBodyType;  // the kind of its last body; none without one
        std::string text;  // a text last body's first kPreviewBytes bytes, cut before a character
        bool operator==(const LatestPreview&) const = default;
    };
    static LatestPreview previewOf(const IMMessage& message);
    // What is known of a conversation's newest message: its preview, none when the conversation
    // has no message; or that it could not be read (`failed`: whether it has one is unknown).
    struct PreviewRead {
        std::optional<LatestPreview> preview;
        bool failed = false;
    };
    // The preview of the newest message of `chatter` (as latest() would give it). The first ask
    // of a conversation reads its newest message; later asks read nothing while the file changes
    // only through this store (another store on the same file, or another process, writing to it
    // makes every preview be read again).
    PreviewRead latestPreview(const std::string& chatter);
    // The same for several conversations at once, in their order: whether the file changed is
    // asked once for all of them.
    std::vector<PreviewRead> latestPreviews(const std::vector<std::string>& chatters);
    // The time (ms) of each conversation's newest message, in their order, as latestPreviews()
    // would give it, without copying the previews; none when a conversation has no message or
    // its newest could not be read.
    std::vector<std::optional<std::int64_t>> latestTimestamps(const std::vector<std::string>& chatters);
    IMMessageRef message(const std::string& sender, const std::string& messageId);
    // A message of a conversation by its id alone (mine first when the peer used the same id).
    IMMessageRef messageIn(const std::string& chatter, const std::string& messageId);
    bool remove(const std::string& sender, const std::string& messageId);
    void removeAll(const std::string& chatter);
    // How many messages are stored (all conversations).
    std::int64_t count();

    // Runs `work` in one transaction (many inserts at once).
    bool inTransaction(const std::function<bool()>& work);

    // How many bytes of stored bodies this store has read back into messages since it opened:
    // what its reads cost, for tests and benchmarks.
    std::int64_t bodyBytesRead() const { return bodyBytesRead_; }

private:
    IMStore(std::filesystem::path folder, std::unique_ptr<Database> db);

    // A kept preview: none when the conversation has no message; `seq` of the message it shows.
    struct KeptPreview {
        std::optional<LatestPreview> preview;
        std::int64_t seq = 0;
    };
    // Where a change of one message leaves the kept preview of its conversation: the message
    // (seq `seq`, in `chatter`) as it is stored now, `bodiesOnly` when its time stayed. Under
    // previewsMutex_.
    void keepPreview(const std::string& chatter, std::int64_t seq, const IMMessage& message, bool bodiesOnly);
    // Drops every kept preview when another connection has written the file since they were
    // known. Under previewsMutex_.
    void checkPreviewsVersion();
    // The kept preview of `chatter`, read now when it is not kept; null when it could not be read
    // (then nothing is kept, and the next ask reads again). Under previewsMutex_.
    const KeptPreview* keptPreviewOf(const std::string& chatter);
    // The same as a copy. Under previewsMutex_.
    PreviewRead previewOfChatter(const std::string& chatter);

    std::filesystem::path folder_;
    std::unique_ptr<Database> db_;
    std::atomic<std::int64_t> bodyBytesRead_{0};
    // Held by every change of the file, and across a transaction: a change made on another thread
    // (the chat screen's worker marking a message read) never lands inside another's transaction
    // on the shared connection. Taken before previewsMutex_.
    std::recursive_mutex writeMutex_;
    // Held across a change of messages and its preview's, so a preview read meanwhile is never kept.
    std::mutex previewsMutex_;
    std::unordered_map<std::string, KeptPreview> previews_;
    // The file's version of changes made by other connections (SQLite's data_version) when the
    // previews were last known right; none: unknown, the previews are dropped at the next ask.
    std::optional<std::int64_t> previewsVersion_;
};

}  // namespace platform::kits
