#pragma once
// Opens a named store with a named model on request: every context it hands out comes with a
// coordinator and store connection of its own (the caller owns them), on the file `storeName`
// in Documents and the model `modelName` ("mom" file first, else "momd" folder) of the given
// bundle. Keeps only the last names and bundle given. A model that cannot be found, or a store
// that cannot be opened, is logged ("Error : ...") and the context comes without a store, so
// its saves fail. Used from the main thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "ObjectStore.h"

namespace platform {
class Bundle;
}

namespace muyou {

class ManageObjectContextFactory {
public:
    static ManageObjectContextFactory& sharedInstance();
    ManageObjectContextFactory() = default;

    // Keeps the three, then returns managedObjectContext(). No bundle: the app's own.
    std::shared_ptr<ManagedObjectContext> generateManageObjectContext(std::string storeName, std::string modelName,
                                                                      const platform::Bundle* bundle = nullptr);
    // A new main-queue context on a new coordinator.
    std::shared_ptr<ManagedObjectContext> managedObjectContext();
    // A new coordinator for managedObjectModel() with the store Documents/storeName.
    std::shared_ptr<PersistentStoreCoordinator> persistentStoreCoordinator();
    // A copy of the model `modelName` of the bundle; none when neither "mom" nor "momd" exists.
    std::shared_ptr<ManagedObjectModel> managedObjectModel();
    std::optional<std::filesystem::path> applicationDocumentsDirectory() const;

    const std::string& storeName() const { return storeName_; }
    const std::string& modelName() const { return modelName_; }

private:
    std::string storeName_;
    std::string modelName_;
    const platform::Bundle* bundle_ = nullptr;
};

}  // namespace muyou
