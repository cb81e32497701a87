/*
 * Turns model files into SQL text, runs that text on a newly opened SQLite file and later writes a
 * context's queued changes there. A context looks up the store through its coordinator only while
 * saving, so a store added after the context was made is still used.
 */
#include "ObjectStore.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/views/core/Bundle.h"

namespace muyou {

namespace fs = std::filesystem;
using platform::DatabaseError;

namespace {

std::optional<std::string> readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return text.str();
}

// The "*.mom" files directly in `folder`, in name order.
std::vector<fs::path> modelFiles(const fs::path& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".mom" && it->is_regular_file(ec)) files.push_back(it->path());
    }
    // Directory iteration has no guaranteed order; sorting keeps the merged SQL the same from run
    // to run.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> mergedSchema(const std::vector<fs::path>& files) {
    std::string schema;
    for (const auto& file : files) {
        auto text = readText(file);
        // One unreadable file gives up the whole merge, so a schema with missing parts is not
        // returned.
        if (!text) return std::nullopt;
        schema += *text;
        // Keeps a file that ends in a "--" comment without a line break from swallowing the first
        // statement of the next one.
        schema += '\n';
    }
    return schema;
}

}  // namespace

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::fromPath(const fs::path& path) {
    std::error_code ec;
    std::optional<std::string> schema;
    if (fs::is_directory(path, ec)) {
        // A folder without model files gives an empty text, which counts as a valid empty model
        // and not as a failure.
        schema = mergedSchema(modelFiles(path));
    } else {
        schema = readText(path);
    }
    if (!schema) return nullptr;
    return std::make_shared<ManagedObjectModel>(std::move(*schema));
}

std::shared_ptr<ManagedObjectModel> ManagedObjectModel::mergedFromBundle(const platform::Bundle& bundle) {
    auto schema = mergedSchema(modelFiles(bundle.resourcePath()));
    return std::make_shared<ManagedObjectModel>(schema.value_or(""));
}

std::optional<DatabaseError> PersistentStoreCoordinator::addSQLiteStore(const fs::path& file) {
    database_.reset();
    auto opening = platform::Database::open(file);
    if (opening.error) return opening.error;
    if (model_ && !model_->schema().empty()) {
        // Returning here drops the local database, so the member takes only a store whose schema
        // ran through.
        if (auto error = opening.database->executeScript(model_->schema())) return error;
    }
    database_ = std::move(opening.database);
    return std::nullopt;
}

void ManagedObjectContext::registerChange(std::string sql, std::vector<platform::DatabaseValue> values) {
    changes_.push_back({std::move(sql), std::move(values)});
}

std::optional<DatabaseError> ManagedObjectContext::save() {
    if (changes_.empty()) return std::nullopt;
    auto* store = coordinator_ ? coordinator_->store() : nullptr;
    if (!store) return DatabaseError{DatabaseError::Kind::closed, 0, "the context has no store to save to"};
    // IMMEDIATE takes SQLite's write lock at once, so a competing writer shows up here, before a
    // change has run.
    if (auto error = store->executeScript("BEGIN IMMEDIATE")) return error;
    for (const auto& change : changes_) {
        if (auto error = store->execute(change.sql, change.values)) {
            store->executeScript("ROLLBACK");
            return error;
        }
    }
    if (auto error = store->executeScript("COMMIT")) {
        // A failed COMMIT can leave the transaction open, and then the BEGIN of the next save
        // would fail.
        store->executeScript("ROLLBACK");
        return error;
    }
    // Cleared only after the commit, so a failed save can be repeated with the same list.
    changes_.clear();
    return std::nullopt;
}

}  // namespace muyou
