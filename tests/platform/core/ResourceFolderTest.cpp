// The resource folder's look-up: an installed prefix first, a folder beside the program next,
// the compiled-in source path last; what is not a folder does not count.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/ResourceFolder.h"
#include "platform/testing/Fixture.h"

using namespace platform;
namespace fs = std::filesystem;

namespace {

class ResourceFolderLookUp : public test::Fixture {
protected:
    fs::path root() const { return home() / "tree"; }
    fs::path program() const { return root() / "bin"; }
    fs::path installed() const { return root() / "share" / "muyou" / "resources"; }
    fs::path beside() const { return program() / "resources"; }
    fs::path compiledIn() const { return root() / "source" / "resources"; }
};

TEST_F(ResourceFolderLookUp, theFirstFolderThatIsThereWins) {
    struct Case {
        const char* name;
        std::vector<fs::path> folders;  // relative to the tree
        std::vector<fs::path> files;    // files where a folder is looked for
        fs::path expected;              // relative to the tree
    };
    const Case cases[] = {
        {"an installed prefix", {"share/muyou/resources"}, {}, "share/muyou/resources"},
        {"a folder beside the program", {"bin/resources"}, {}, "bin/resources"},
        {"both: the installed prefix", {"share/muyou/resources", "bin/resources"}, {}, "share/muyou/resources"},
        {"neither: the compiled-in path", {}, {}, "source/resources"},
        {"files named like the folders do not count", {}, {"share/muyou/resources", "bin/resources"},
         "source/resources"},
        {"a file at the prefix, a folder beside", {"bin/resources"}, {"share/muyou/resources"}, "bin/resources"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root());
        fs::create_directories(program());
        for (const fs::path& folder : c.folders) fs::create_directories(root() / folder);
        for (const fs::path& file : c.files) {
            fs::create_directories((root() / file).parent_path());
            std::ofstream(root() / file) << "not a folder";
        }
        EXPECT_EQ(findResourceFolder(program(), compiledIn()), (root() / c.expected).lexically_normal());
    }
}

TEST_F(ResourceFolderLookUp, aProgramFolderThatIsNotKnownGivesTheCompiledInPath) {
    fs::create_directories(beside());
    EXPECT_EQ(findResourceFolder(fs::path(), compiledIn()), compiledIn());
}

TEST_F(ResourceFolderLookUp, theRunningProgramFindsTheAppsResources) {
    ASSERT_FALSE(programFolder().empty());
    EXPECT_TRUE(fs::is_directory(programFolder()));
    EXPECT_TRUE(fs::exists(resourceFolder() / "strings.json"));
    EXPECT_TRUE(fs::is_directory(resourceFolder() / "images"));
    EXPECT_TRUE(fs::is_directory(resourceFolder() / "standin"));
}

}  // namespace
