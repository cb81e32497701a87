#pragma once
// The least of an object store on SQLite that the app's stacks need: a model, a coordinator with
// one SQLite store file, and contexts that collect changes and save them.
//
// A model is the schema of its entities as SQL text. A model file ("NAME.mom") holds that text;
// a model folder ("NAME.momd") holds several model files, merged in name order; the merged model
// of a bundle is every "*.mom" file at its top. The app defines no entities, so its models are
// empty; a store opened with a model creates the model's tables that are missing.
//
// A context keeps its changes (statements with bound values) until save(), which writes them all
// in one transaction or none of them, and reports why it failed. A failed save keeps the
// changes. Contexts and coordinators are used from the main thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Database.h"

namespace platform {
class Bundle;
}

namespace muyou {

class ManagedObjectModel {
public:
    explicit ManagedObjectModel(std::string schema = {}) : schema_(std::move(schema)) {}
    // The model in a "*.mom" file or a "*.momd" folder; none when it cannot be read.
    static std::shared_ptr<ManagedObjectModel> fromPath(const std::filesystem::path& path);
    // Every "*.mom" file at the top of the bundle, merged; an empty model when there is none.
    static std::shared_ptr<ManagedObjectModel> mergedFromBundle(const platform::Bundle& bundle);

    const std::string& schema() const { return schema_; }

private:
    std::string schema_;
};

class PersistentStoreCoordinator {
public:
    explicit PersistentStoreCoordinator(std::shared_ptr<ManagedObjectModel> model) : model_(std::move(model)) {}

    // Opens the SQLite store at `file`, creating it when missing, and creates the model's missing
    // tables. The error when the file cannot be opened or is damaged, or the model does not fit it;
    // the coordinator then has no store.
    std::optional<platform::DatabaseError> addSQLiteStore(const std::filesystem::path& file);
    bool hasStore() const { return database_ != nullptr; }
    platform::Database* store() const { return database_.get(); }
    const std::shared_ptr<ManagedObjectModel>& model() const { return model_; }

private:
    std::shared_ptr<ManagedObjectModel> model_;
    std::unique_ptr<platform::Database> database_;
};

class ManagedObjectContext {
public:
    enum class Concurrency { confinement, mainQueue };

    explicit ManagedObjectContext(std::shared_ptr<PersistentStoreCoordinator> coordinator,
                                  Concurrency concurrency = Concurrency::confinement)
        : coordinator_(std::move(coordinator)), concurrency_(concurrency) {}

    const std::shared_ptr<PersistentStoreCoordinator>& coordinator() const { return coordinator_; }
    Concurrency concurrency() const { return concurrency_; }

    // Records a change to write at the next save.
    void registerChange(std::string sql, std::vector<platform::DatabaseValue> values = {});
    bool hasChanges() const { return !changes_.empty(); }

    // Writes the recorded changes in one transaction. Nothing to write is a success; without a
    // store, or when a change fails, the error (and nothing is written, the changes are kept).
    std::optional<platform::DatabaseError> save();

private:
    struct Change {
        std::string sql;
        std::vector<platform::DatabaseValue> values;
    };
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    Concurrency concurrency_;
    std::vector<Change> changes_;
};

}  // namespace muyou
