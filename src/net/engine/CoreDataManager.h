#pragma once
// One shared object-store stack on a fixed file: the merged model of the app's bundle, a
// coordinator with the SQLite store "download.db" in Documents (opened, or created when
// missing), and one context. Each piece is made on its first use and kept; the setters replace
// a piece for every later use. A store that cannot be opened is logged ("新建数据库失败") and
// the stack goes on without one: saves then fail. Used from the main thread.

#include <memory>

#include "ObjectStore.h"

namespace muyou {

class CoreDataManager {
public:
    static constexpr const char* kStoreName = "download.db";

    static CoreDataManager& sharedInstance();
    CoreDataManager() = default;  // a stack of its own (tests); the app uses the shared one

    std::shared_ptr<ManagedObjectModel> getManagedObjectModel();
    std::shared_ptr<PersistentStoreCoordinator> getPersisentStoreCoordinator();
    std::shared_ptr<ManagedObjectContext> managedObjectContext();

    // Saves the context; a failure is logged as "saveChanged error:" with the reason, and
    // returned for callers that want it.
    std::optional<platform::DatabaseError> saveChanged();

    void setManagedObjectContext(std::shared_ptr<ManagedObjectContext> context) { context_ = std::move(context); }
    void setModel(std::shared_ptr<ManagedObjectModel> model) { model_ = std::move(model); }
    void setPersisentStoreCoordinator(std::shared_ptr<PersistentStoreCoordinator> coordinator) {
        coordinator_ = std::move(coordinator);
    }

private:
    std::shared_ptr<ManagedObjectContext> context_;
    std::shared_ptr<ManagedObjectModel> model_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
};

}  // namespace muyou
