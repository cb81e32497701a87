/*
 * Tests the object store, a stack in which a context collects SQL changes and a coordinator joins
 * a model to an SQLite file. Saving the context writes its pending changes through the
 * coordinator's store, and an empty result means success. The manager builds one such stack on
 * first use and keeps handing it out, while the factory builds a new one per call. Both log a
 * store that cannot be opened and still return a context, whose save then reports the error. The
 * files live in the sandbox folders of the fixture.
 */
#include <fstream>

#include <gtest/gtest.h>

#include "net/engine/CoreDataManager.h"
#include "net/engine/ManageObjectContextFactory.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/testing/Fixture.h"
#include "platform/views/core/Bundle.h"

using namespace platform;
using namespace muyou;

namespace {

class ObjectStoreTest : public test::Fixture {
protected:
    // The place where the manager is expected to keep its store. Tests put a file here beforehand
    // to control what it finds.
    std::filesystem::path downloadDb() const { return Sandbox::documents() / "download.db"; }

    // A bundle folder of the test's own holding the given files.
    Bundle bundleWith(const std::vector<std::pair<std::string, std::string>>& files) {
        const auto folder = home() / "TestBundle";
        for (const auto& [name, text] : files) {
            // Names may contain a folder, such as Model.momd/a.mom, which has to exist before the
            // file can be written.
            std::filesystem::create_directories((folder / name).parent_path());
            // The stream is a temporary and closes at the end of the statement, so the text is on
            // disk before the bundle is read.
            std::ofstream(folder / name, std::ios::binary) << text;
        }
        // Needed when the list of files is empty, since the loop then creates nothing.
        std::filesystem::create_directories(folder);
        return Bundle(folder);
    }

    // Sorted by name, so that the comparisons do not depend on the order in which the tables were
    // created.
    static std::vector<std::string> tables(Database& db) {
        std::vector<std::string> names;
        for (auto& row : db.query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name").rows) {
            names.push_back(row.text("name").value_or(""));
        }
        return names;
    }
};

TEST_F(ObjectStoreTest, managerCreatesDownloadDbInDocumentsAndKeepsOneStack) {
    CoreDataManager manager;
    auto context = manager.managedObjectContext();
    EXPECT_TRUE(std::filesystem::exists(downloadDb()));
    EXPECT_TRUE(context->coordinator()->hasStore());
    // Asking again must give the same objects; a second context would not see changes still
    // pending in the first.
    EXPECT_EQ(manager.managedObjectContext(), context);
    EXPECT_EQ(manager.getPersisentStoreCoordinator(), context->coordinator());
    EXPECT_EQ(manager.getManagedObjectModel(), context->coordinator()->model());
    EXPECT_TRUE(manager.getManagedObjectModel()->schema().empty());  // the app defines no entities
}

TEST_F(ObjectStoreTest, managerOpensAnExistingStoreWithItsData) {
    {
        // The inner block closes this connection before the manager opens the same file.
        auto opening = Database::open(downloadDb());
        ASSERT_FALSE(opening.database->executeScript("CREATE TABLE kept (x); INSERT INTO kept VALUES (1);"));
    }
    CoreDataManager manager;
    // Registering only queues the statement with its bound values; the row reaches the file with
    // the save on the next line.
    manager.managedObjectContext()->registerChange("INSERT INTO kept VALUES (?)", {std::int64_t{2}});
    EXPECT_FALSE(manager.saveChanged());
    auto count = manager.getPersisentStoreCoordinator()->store()->query("SELECT count(*) AS c FROM kept");
    // One row from before and one from this save: an existing file is kept, not created anew.
    EXPECT_EQ(count.rows.at(0).integer("c"), 2);
}

TEST_F(ObjectStoreTest, saveErrorsAreReportedAndLoggedAndChangesKept) {
    CoreDataManager manager;
    auto context = manager.managedObjectContext();
    {
        // Captured in a block of its own, so that the failing save further down is checked against
        // a fresh log.
        LogCapture log;
        EXPECT_FALSE(manager.saveChanged());  // nothing to save: no error, no log line
        EXPECT_TRUE(log.lines().empty());
    }
    ASSERT_FALSE(context->coordinator()->store()->executeScript("CREATE TABLE item (name TEXT NOT NULL UNIQUE)"));
    context->registerChange("INSERT INTO item VALUES (?)", {"a"});
    // Both inserts are accepted here, because the rule is checked only when the save runs them.
    context->registerChange("INSERT INTO item VALUES (?)", {"a"});  // breaks the unique rule
    LogCapture log;
    auto error = manager.saveChanged();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind, DatabaseError::Kind::statement);
    EXPECT_TRUE(log.contains("saveChanged error:"));
    // A failed save keeps the pending changes, so the caller can still decide what to do with
    // them.
    EXPECT_TRUE(context->hasChanges());
    // All or nothing: the first insert was not written either.
    auto count = context->coordinator()->store()->query("SELECT count(*) AS c FROM item");
    EXPECT_EQ(count.rows.at(0).integer("c"), 0);
}

TEST_F(ObjectStoreTest, unopenableStoreIsLoggedAndTheStackGoesOnWithoutOne) {
    // A file of 4096 # characters lacks the header of an SQLite database, so opening it as one
    // fails.
    std::ofstream(downloadDb(), std::ios::binary) << std::string(4096, '#');
    LogCapture log;
    CoreDataManager manager;
    auto context = manager.managedObjectContext();
    EXPECT_TRUE(log.contains("新建数据库失败"));
    EXPECT_FALSE(context->coordinator()->hasStore());
    context->registerChange("INSERT INTO anything VALUES (1)");
    auto error = manager.saveChanged();
    ASSERT_TRUE(error);
    // The kind tells the two failures apart: closed means there is no store to write to, statement
    // that the store refused the SQL.
    EXPECT_EQ(error->kind, DatabaseError::Kind::closed);
    EXPECT_TRUE(log.contains("saveChanged error:"));
}

TEST_F(ObjectStoreTest, settersReplaceThePiecesForLaterUse) {
    CoreDataManager manager;
    // A model is an SQL script that is run when the store is opened, which is how the table gets
    // there.
    auto model = std::make_shared<ManagedObjectModel>("CREATE TABLE IF NOT EXISTS replaced (x);");
    // Set before the coordinator is first asked for, so that the coordinator is built from this
    // model.
    manager.setModel(model);
    EXPECT_EQ(manager.getPersisentStoreCoordinator()->model(), model);
    EXPECT_EQ(tables(*manager.getPersisentStoreCoordinator()->store()), std::vector<std::string>{"replaced"});
    auto context = std::make_shared<ManagedObjectContext>(nullptr);
    manager.setManagedObjectContext(context);
    EXPECT_EQ(manager.managedObjectContext(), context);
}

TEST_F(ObjectStoreTest, factoryHandsOutANewContextAndCoordinatorEachTime) {
    auto bundle = bundleWith({{"Downloads.mom", "CREATE TABLE IF NOT EXISTS task (url TEXT);"}});
    ManageObjectContextFactory factory;
    auto first = factory.generateManageObjectContext("tasks.db", "Downloads", &bundle);
    // Takes no names, yet reaches the same store and model: the factory goes by those of the call
    // before.
    auto second = factory.managedObjectContext();
    EXPECT_NE(first, second);
    EXPECT_NE(first->coordinator(), second->coordinator());
    EXPECT_NE(first->coordinator()->model(), second->coordinator()->model());  // each its own copy
    EXPECT_EQ(first->concurrency(), ManagedObjectContext::Concurrency::mainQueue);
    ASSERT_TRUE(first->coordinator()->hasStore());
    EXPECT_EQ(first->coordinator()->store()->path(), Sandbox::documents() / "tasks.db");
    EXPECT_EQ(tables(*first->coordinator()->store()), std::vector<std::string>{"task"});

    first->registerChange("INSERT INTO task VALUES (?)", {"http://127.0.0.1/x"});
    EXPECT_FALSE(first->save());
    EXPECT_FALSE(first->hasChanges());
    // The contexts share nothing but the file, so the row shows up in the second one because the
    // first has saved it.
    auto seen = second->coordinator()->store()->query("SELECT url FROM task");
    ASSERT_EQ(seen.rows.size(), 1u);
}

TEST_F(ObjectStoreTest, factoryPrefersTheMomFileOverTheMomdFolder) {
    // Where both exist, the single file wins and the folder is ignored, so neither fromMomdA nor
    // fromMomdB is created. Without the single file, the models in the folder are combined, giving
    // onlyA and onlyB.
    auto bundle = bundleWith({
        {"Model.mom", "CREATE TABLE IF NOT EXISTS fromMom (x);"},
        {"Model.momd/b.mom", "CREATE TABLE IF NOT EXISTS fromMomdB (x);"},
        {"Model.momd/a.mom", "CREATE TABLE IF NOT EXISTS fromMomdA (x);"},
        {"Only.momd/a.mom", "CREATE TABLE IF NOT EXISTS onlyA (x);"},
        {"Only.momd/b.mom", "CREATE TABLE IF NOT EXISTS onlyB (x);"},
    });
    ManageObjectContextFactory factory;
    auto fromMom = factory.generateManageObjectContext("one.db", "Model", &bundle);
    EXPECT_EQ(tables(*fromMom->coordinator()->store()), std::vector<std::string>{"fromMom"});
    auto fromMomd = factory.generateManageObjectContext("two.db", "Only", &bundle);
    EXPECT_EQ(tables(*fromMomd->coordinator()->store()), (std::vector<std::string>{"onlyA", "onlyB"}));
}

TEST_F(ObjectStoreTest, factoryLogsAMissingModelOrAStoreItCannotOpen) {
    // An empty model is valid, so in the rows that use it the store alone is the cause of the
    // failure.
    auto bundle = bundleWith({{"Model.mom", ""}});
    std::ofstream(Sandbox::documents() / "broken.db", std::ios::binary) << std::string(4096, '#');
    struct Case {
        const char* name;
        // The logged text is matched as a part of the output, since the rest of the message can
        // vary.
        std::string store, model, logged;
    };
    const std::vector<Case> cases = {
        {"no such model", "fine.db", "Missing", "Error : no model named Missing"},
        {"damaged store", "broken.db", "Model", "Error : "},
        {"a path for a name", "../elsewhere.db", "Model", "Error : no store file named"},
    };
    ManageObjectContextFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto context = factory.generateManageObjectContext(c.store, c.model, &bundle);
        // Callers get a context even on failure and must check for the store or the result of a
        // save.
        ASSERT_TRUE(context);
        EXPECT_FALSE(context->coordinator()->hasStore());
        EXPECT_TRUE(log.contains(c.logged));
        context->registerChange("SELECT 1");
        // True here means that an error came back. The statement itself is valid SQL, so the
        // missing store is what fails.
        EXPECT_TRUE(context->save());
    }
    // The name with ../ must be turned down before anything is opened, leaving no file outside the
    // documents folder.
    EXPECT_FALSE(std::filesystem::exists(Sandbox::home() / "elsewhere.db"));
}

}  // namespace
