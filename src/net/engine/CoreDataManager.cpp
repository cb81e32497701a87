/*
 * Builds an object-store stack lazily from the top down: asking for the context makes the
 * coordinator, which in turn asks for the model. Each getter keeps what it made, so a replacement
 * has to be set before the pieces built on it.
 */
#include "CoreDataManager.h"

#include <mutex>

#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/views/core/Bundle.h"

namespace muyou {

CoreDataManager& CoreDataManager::sharedInstance() {
    static CoreDataManager manager;
    return manager;
}

std::shared_ptr<ManagedObjectModel> CoreDataManager::getManagedObjectModel() {
    if (!model_) model_ = ManagedObjectModel::mergedFromBundle(platform::Bundle::main());
    return model_;
}

std::shared_ptr<PersistentStoreCoordinator> CoreDataManager::getPersisentStoreCoordinator() {
    if (!coordinator_) {
        coordinator_ = std::make_shared<PersistentStoreCoordinator>(getManagedObjectModel());
        // The coordinator is already kept when this fails, so later calls return it without trying
        // the store again.
        if (auto error = coordinator_->addSQLiteStore(platform::Sandbox::documents() / kStoreName)) {
            platform::logf("新建数据库失败 {}", error->message);
        }
    }
    return coordinator_;
}

std::shared_ptr<ManagedObjectContext> CoreDataManager::managedObjectContext() {
    if (!context_) context_ = std::make_shared<ManagedObjectContext>(getPersisentStoreCoordinator());
    return context_;
}

std::optional<platform::DatabaseError> CoreDataManager::saveChanged() {
    // Builds the whole stack first if nothing has used it yet.
    auto error = managedObjectContext()->save();
    if (error) platform::logf("saveChanged error:{}", error->message);
    return error;
}

}  // namespace muyou
