/*
 * Builds a whole storage stack on each call: the context asks for a coordinator, which asks for a
 * model and the Documents folder, and the steps share the names and bundle kept in the members.
 * Nothing built is kept here, so two calls with the same names open the same file twice. A failure
 * on the way does not stop the chain, so callers get a context either way.
 */
#include "ManageObjectContextFactory.h"

#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/views/core/Bundle.h"

namespace muyou {

ManageObjectContextFactory& ManageObjectContextFactory::sharedInstance() {
    static ManageObjectContextFactory factory;
    return factory;
}

std::shared_ptr<ManagedObjectContext> ManageObjectContextFactory::generateManageObjectContext(
    std::string storeName, std::string modelName, const platform::Bundle* bundle) {
    // Set before the build, because the later steps take no arguments and read these members. The
    // bundle is kept as a bare pointer, so it has to outlive later calls that build from it.
    storeName_ = std::move(storeName);
    modelName_ = std::move(modelName);
    bundle_ = bundle;
    return managedObjectContext();
}

std::shared_ptr<ManagedObjectContext> ManageObjectContextFactory::managedObjectContext() {
    return std::make_shared<ManagedObjectContext>(persistentStoreCoordinator(),
                                                  ManagedObjectContext::Concurrency::mainQueue);
}

std::shared_ptr<PersistentStoreCoordinator> ManageObjectContextFactory::persistentStoreCoordinator() {
    auto model = managedObjectModel();
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(model);
    // Checked before the store is touched, so a wrong model name does not leave a new database
    // file behind.
    if (!model) {
        platform::logf("Error : no model named {}\n", modelName_);
        return coordinator;
    }
    const auto documents = applicationDocumentsDirectory();
    // The store's name is one file in Documents, never a path elsewhere.
    if (!documents || storeName_.empty() || storeName_.find('/') != std::string::npos || storeName_ == "." ||
        storeName_ == "..") {
        platform::logf("Error : no store file named \"{}\" in Documents\n", storeName_);
        return coordinator;
    }
    if (auto error = coordinator->addSQLiteStore(*documents / storeName_)) {
        platform::logf("Error : {}\n", error->message);
    }
    return coordinator;
}

std::shared_ptr<ManagedObjectModel> ManageObjectContextFactory::managedObjectModel() {
    const auto& bundle = bundle_ ? *bundle_ : platform::Bundle::main();
    for (const char* type : {"mom", "momd"}) {
        const auto path = bundle.resourcePath() / (modelName_ + "." + type);
        if (modelName_.empty() || modelName_.find("..") != std::string::npos) break;
        std::error_code ec;
        if (!std::filesystem::exists(path, ec)) continue;
        // A "mom" that exists but cannot be read does not end the search; the loop goes on to
        // "momd".
        if (auto model = ManagedObjectModel::fromPath(path)) return model;  // a fresh copy
    }
    return nullptr;
}

std::optional<std::filesystem::path> ManageObjectContextFactory::applicationDocumentsDirectory() const {
    auto documents = platform::Sandbox::documents();
    if (documents.empty()) return std::nullopt;
    return documents;
}

}  // namespace muyou
