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

namespace {

// Lays out a small install tree below the test's home: the program in bin, with the installed
// resources reached by going up from bin to share. These methods only build paths; each test
// creates the folders it wants found.
class ResourceFolderLookUp : public test::Fixture {
protected:
    std::filesystem::path root() const { return home() / "tree"; }
    std::filesystem::path program() const { return root() / "bin"; }
    std::filesystem::path installed() const { return root() / "share" / "muyou" / "resources"; }
    std::filesystem::path beside() const { return program() / "resources"; }
    std::filesystem::path compiledIn() const { return root() / "source" / "resources"; }
};

TEST_F(ResourceFolderLookUp, theFirstFolderThatIsThereWins) {
    struct Case {
        const char* name;
        std::vector<std::filesystem::path> folders;  // relative to the tree
        std::vector<std::filesystem::path> files;    // files where a folder is looked for
        std::filesystem::path expected;              // relative to the tree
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
        // Clears what the case before created; a leftover share/muyou/resources would win over the
        // later choices.
        std::filesystem::remove_all(root());
        std::filesystem::create_directories(program());
        for (const std::filesystem::path& folder : c.folders) std::filesystem::create_directories(root() / folder);
        // Puts a plain file where a folder is looked for. A check for mere existence would accept
        // it, so these cases tell the two kinds of check apart.
        for (const std::filesystem::path& file : c.files) {
            std::filesystem::create_directories((root() / file).parent_path());
            std::ofstream(root() / file) << "not a folder";
        }
        // Paths compare by their elements and not by what they point at, so a result spelled
        // bin/../share/muyou/resources would not be equal. In the cases that end at
        // source/resources that folder does not exist: the last choice is returned without a
        // check.
        EXPECT_EQ(findResourceFolder(program(), compiledIn()), (root() / c.expected).lexically_normal());
    }
}

// An empty path stands for a program folder that is not known. Joined with "resources" it would
// become a relative path, which depends on the working directory, so the compiled-in path has to
// be returned directly.
TEST_F(ResourceFolderLookUp, aProgramFolderThatIsNotKnownGivesTheCompiledInPath) {
    std::filesystem::create_directories(beside());
    EXPECT_EQ(findResourceFolder(std::filesystem::path(), compiledIn()), compiledIn());
}

// Uses the real program and not the tree above, so it needs the app's resources to be in one of
// the places searched from where the test runs.
TEST_F(ResourceFolderLookUp, theRunningProgramFindsTheAppsResources) {
    ASSERT_FALSE(programFolder().empty());
    EXPECT_TRUE(std::filesystem::is_directory(programFolder()));
    EXPECT_TRUE(std::filesystem::exists(resourceFolder() / "strings.json"));
    EXPECT_TRUE(std::filesystem::is_directory(resourceFolder() / "images"));
    EXPECT_TRUE(std::filesystem::is_directory(resourceFolder() / "standin"));
}

}  // namespace
