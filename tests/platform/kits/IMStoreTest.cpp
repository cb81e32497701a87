// The IM store's preview of each conversation's newest message: right after every kind of change
// (an arrival, a send and its outcome, a fetch, a removal, a rolled-back transaction, a message
// moved), read from the file only when it cannot be known from the message in hand, and a read
// that fails told apart from an empty conversation. Its open, who may read its files, and a
// change on another thread kept out of a transaction under way.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Database.h"
#include "platform/kits/IMStore.h"
#include "platform/testing/Fixture.h"

using namespace platform::kits;

namespace {

IMMessage storedText(const std::string& chatter, const std::string& from, const std::string& id, std::int64_t timestamp,
                     const std::string& words) {
    IMMessage m(from == "me" ? chatter : "me", {std::make_shared<IMTextMessageBody>(IMChatText{words})});
    m.messageId = id;
    m.conversationChatter = chatter;
    m.from = from;
    m.timestamp = timestamp;
    m.deliveryState = from == "me" ? IMDeliveryState::Delivering : IMDeliveryState::Delivered;
    return m;
}

class IMStore_ : public platform::test::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        store = IMStore::open(home() / "im");
        ASSERT_NE(store, nullptr);
    }

    // The preview must be what the newest message, read whole, makes.
    void expectPreviewOfNewest(const std::string& chatter) {
        SCOPED_TRACE(chatter);
        const auto newest = store->latest(chatter);
        const auto preview = store->latestPreview(chatter).preview;
        ASSERT_EQ(preview.has_value(), newest != nullptr);
        if (newest) {
            EXPECT_EQ(*preview, IMStore::previewOf(*newest)) << "newest: " << newest->messageId;
        }
    }

    std::shared_ptr<IMStore> store;
};

}  // namespace

TEST_F(IMStore_, thePreviewFollowsTheNewestMessageThroughEveryChange) {
    IMMessage sent = storedText("ann", "me", "s1", 1'500, "on its way");
    IMMessage moved = storedText("ann", "ann", "m1", 400, "moves to bob");
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"nothing stored", [] {}},
        {"an arrival", [&] { store->add(storedText("ann", "ann", "a1", 1'000, "first")); }},
        {"an older arrival", [&] { store->add(storedText("ann", "ann", "a0", 500, "older")); }},
        {"an arrival of the same time", [&] { store->add(storedText("ann", "ann", "a2", 1'000, "same time, later")); }},
        {"a repeat", [&] { store->add(storedText("ann", "ann", "a2", 9'000, "repeat")); }},
        {"another conversation's arrival", [&] { store->add(storedText("bob", "bob", "b1", 5'000, "bob's")); }},
        {"a send", [&] { store->add(sent); }},
        {"its outcome stamps it later", [&] {
             sent.deliveryState = IMDeliveryState::Delivered;
             sent.timestamp = 2'000;
             store->updateSent(sent);
         }},
        {"a fetch changes its bodies", [&] {
             sent.messageBodies = {std::make_shared<IMImageMessageBody>()};
             store->updateBodies(sent);
         }},
        {"a fetch of an older message", [&] {
             IMMessage older = storedText("ann", "ann", "a1", 1'000, "first, fetched");
             store->updateBodies(older);
         }},
        {"the service stamps the newest earlier", [&] {
             sent.timestamp = 700;
             store->updateSent(sent);
         }},
        {"an older message's outcome stamps it newest", [&] {
             IMMessage older = storedText("ann", "ann", "a0", 3'000, "older, now newest");
             store->updateSent(older);
         }},
        {"the newest removed", [&] { store->remove("ann", "a0"); }},
        {"an older one removed", [&] { store->remove("ann", "a1"); }},
        {"an arrival undone by its transaction", [&] {
             store->inTransaction([&] {
                 store->add(storedText("ann", "ann", "undone", 8'000, "never kept"));
                 return false;
             });
         }},
        {"an arrival kept by its transaction", [&] {
             store->inTransaction([&] { return store->add(storedText("ann", "ann", "kept", 6'000, "kept")) == IMStore::Added::Added; });
         }},
        {"a message written whole into another conversation", [&] {
             store->add(moved);
             moved.conversationChatter = "bob";
             moved.timestamp = 9'000;
             store->update(moved);
         }},
        {"the conversation emptied", [&] { store->removeAll("ann"); }},
        {"an arrival after it", [&] { store->add(storedText("ann", "ann", "a9", 100, "again")); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        expectPreviewOfNewest("ann");
        expectPreviewOfNewest("bob");
    }
}

TEST_F(IMStore_, aPreviewFollowsWritesThroughAnotherStoreOnTheSameFile) {
    // A new login opens the account's store again while the old one may still be writing.
    const auto other = IMStore::open(home() / "im");
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(store->latestPreview("ann").preview) << "no message yet";
    ASSERT_EQ(other->add(storedText("ann", "ann", "a1", 1'000, "你好")), IMStore::Added::Added);
    auto preview = store->latestPreview("ann").preview;
    ASSERT_TRUE(preview) << "the conversation is not taken for an empty one";
    EXPECT_EQ(preview->text, "你好");
    ASSERT_EQ(other->add(storedText("ann", "ann", "a2", 2'000, "在吗")), IMStore::Added::Added);
    preview = store->latestPreview("ann").preview;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->messageId, "a2");
}

TEST_F(IMStore_, aPreviewIsReadOnceAndThenKeptFromTheMessagesInHand) {
    const std::string huge(4 << 20, 'x');
    const auto bytes = [&] { return store->bodyBytesRead(); };
    ASSERT_EQ(store->add(storedText("ann", "ann", "a1", 1'000, "short")), IMStore::Added::Added);
    ASSERT_EQ(store->add(storedText("ann", "ann", "a2", 2'000, huge)), IMStore::Added::Added);
    store = IMStore::open(home() / "im");   // as a new run finds it
    ASSERT_NE(store, nullptr);

    auto preview = store->latestPreview("ann").preview;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->text, huge.substr(0, IMStore::kPreviewBytes));
    const auto afterFirst = bytes();
    EXPECT_GE(afterFirst, std::int64_t(huge.size())) << "the first ask reads the newest message";
    for (int i = 0; i < 3; ++i) store->latestPreview("ann");
    EXPECT_EQ(bytes(), afterFirst) << "later asks read nothing";

    IMMessage mine = storedText("ann", "me", "s1", 3'000, huge + "!");
    store->add(mine);
    mine.timestamp = 4'000;
    mine.deliveryState = IMDeliveryState::Delivered;
    store->updateSent(mine);
    store->add(storedText("ann", "ann", "a3", 3'500, huge));
    preview = store->latestPreview("ann").preview;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->messageId, "s1");
    EXPECT_EQ(preview->timestamp, 4'000);
    EXPECT_EQ(bytes(), afterFirst) << "a send and an arrival are kept from the message in hand";

    store->remove("me", "s1");
    preview = store->latestPreview("ann").preview;
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->messageId, "a3");
    const auto afterRemoval = bytes();
    EXPECT_LE(afterRemoval - afterFirst, std::int64_t(2 * huge.size())) << "the newest is read once after a removal";
    store->latestPreview("ann");
    EXPECT_EQ(bytes(), afterRemoval);
}

namespace {

// Another connection to the store's file, as another process would have.
std::unique_ptr<platform::Database> otherConnection(const std::filesystem::path& folder) {
    auto opening = platform::Database::open(folder / "messages.sqlite");
    EXPECT_FALSE(opening.error);
    return std::move(opening.database);
}

}  // namespace

// A read that fails is told apart from a conversation without a message.
TEST_F(IMStore_, aPreviewThatCannotBeReadIsAFailureNotAnEmptyConversation) {
    ASSERT_EQ(store->add(storedText("ann", "ann", "a1", 1'000, "你好")), IMStore::Added::Added);
    auto other = otherConnection(home() / "im");
    ASSERT_FALSE(other->execute("ALTER TABLE messages RENAME TO messages_aside"));
    const auto one = store->latestPreview("ann");
    EXPECT_TRUE(one.failed);
    EXPECT_FALSE(one.preview);
    const auto many = store->latestPreviews({"ann", "bob"});
    ASSERT_EQ(many.size(), 2u);
    EXPECT_TRUE(many[0].failed);
    EXPECT_TRUE(many[1].failed);

    ASSERT_FALSE(other->execute("ALTER TABLE messages_aside RENAME TO messages"));
    const auto again = store->latestPreviews({"ann", "bob"});
    ASSERT_EQ(again.size(), 2u);
    EXPECT_FALSE(again[0].failed);
    ASSERT_TRUE(again[0].preview);
    EXPECT_EQ(again[0].preview->text, "你好");
    EXPECT_FALSE(again[1].failed);
    EXPECT_FALSE(again[1].preview) << "known to have no message";
}

// A message left delivering turns failed at the next open, found through an index of delivering
// messages that a store made before it gets when it opens; a store of this version, set up at an
// earlier open, fails its delivering messages too.
TEST_F(IMStore_, aStoreOpensWithoutReadingEveryMessageAnEarlierStoreIncluded) {
    for (bool earlier : {true, false}) {
        SCOPED_TRACE(earlier ? "a store made before the index" : "a store of this version");
        const auto id = std::string(earlier ? "s1" : "s2");
        ASSERT_EQ(store->add(storedText("ann", "me", id, 1'000, "on its way")), IMStore::Added::Added);
        ASSERT_EQ(store->add(storedText("ann", "ann", "a" + id, 2'000, "arrived")), IMStore::Added::Added);
        store.reset();
        if (earlier) {   // as an earlier version left it
            ASSERT_FALSE(otherConnection(home() / "im")->executeScript("DROP INDEX IF EXISTS messages_delivering; PRAGMA user_version = 0;"));
        }

        store = IMStore::open(home() / "im");
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->message("me", id)->deliveryState, IMDeliveryState::Failed);
        EXPECT_EQ(store->message("ann", "a" + id)->deliveryState, IMDeliveryState::Delivered);
        std::string plan;
        ASSERT_FALSE(otherConnection(home() / "im")->forEachRow("EXPLAIN QUERY PLAN UPDATE messages SET state = 3 WHERE state = 1", {},
                                       [&](const platform::DatabaseCursor& row) { plan += std::string(row.text(3)) + "\n"; }));
        EXPECT_NE(plan.find("messages_delivering"), std::string::npos) << plan;
    }
}

// The chat history is its owner's alone: the folders 0700 (the folder of the accounts' folders,
// whose names are the accounts', too), the database and its log files 0600, a store made with
// looser modes closed when it opens.
TEST_F(IMStore_, theStoresFoldersAndFilesAreClosedToOtherUsers) {
    namespace fs = std::filesystem;
    const auto mode = [](const fs::path& path) {
        return static_cast<unsigned>(fs::status(path).permissions() & fs::perms::mask);
    };
    const auto folder = IMStore::folderFor("private user");
    std::vector<std::shared_ptr<IMStore>> open;   // the log files stay while a connection does
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier ? "a store made with looser modes" : "a new store");
        if (earlier) {
            for (const auto& path : {folder.parent_path(), folder, folder / "files"}) fs::permissions(path, fs::perms(0755));
            for (const char* name : {"messages.sqlite", "messages.sqlite-wal", "messages.sqlite-shm"})
                fs::permissions(folder / name, fs::perms(0644));
        }
        auto opened = IMStore::open(folder);
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(opened->add(storedText("ann", "ann", earlier ? "a2" : "a1", 1'000, "私密")), IMStore::Added::Added);
        open.push_back(opened);
        EXPECT_EQ(mode(folder.parent_path()), 0700u);
        EXPECT_EQ(mode(folder), 0700u);
        EXPECT_EQ(mode(folder / "files"), 0700u);
        for (const char* name : {"messages.sqlite", "messages.sqlite-wal", "messages.sqlite-shm"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(folder / name));
            EXPECT_EQ(mode(folder / name), 0600u);
        }
    }
}

// The chat screen's worker marks a message read while the main loop stores a batch of arrivals in
// one transaction on the same connection, and the batch is undone: the read mark, which was no
// part of it, stays.
TEST_F(IMStore_, aChangeOnAnotherThreadIsNotUndoneWithATransactionUnderWay) {
    ASSERT_EQ(store->add(storedText("ann", "ann", "a1", 1'000, "read me")), IMStore::Added::Added);
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false, marked = false;
    std::thread worker;
    const bool kept = store->inTransaction([&] {
        EXPECT_EQ(store->add(storedText("ann", "ann", "a2", 2'000, "undone")), IMStore::Added::Added);
        worker = std::thread([&] {
            {
                std::lock_guard lock(mutex);
                started = true;
            }
            changed.notify_all();
            EXPECT_EQ(store->setRead("ann", "a1", true, "me"), 1);
            {
                std::lock_guard lock(mutex);
                marked = true;
            }
            changed.notify_all();
        });
        // The worker's change, given a while to land inside the transaction (it must not).
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return started; });
        changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return marked; });
        return false;   // the batch fails: what it wrote is undone
    });
    worker.join();
    EXPECT_FALSE(kept);
    EXPECT_EQ(store->message("ann", "a2"), nullptr) << "the batch was undone";
    const auto read = store->message("ann", "a1");
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isRead) << "the read mark is no part of the batch";
}
