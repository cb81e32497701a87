// The whole-app fixture itself: a launch against the stand-in service, and a second app on a
// fresh home folder in the same process.

#include <gtest/gtest.h>

#include <filesystem>

#include "app/AppDelegate.h"
#include "net/ReferenceLists.h"
#include "app/BaseTabBarViewController.h"
#include "app/testing/AppFixture.h"
#include "platform/core/PlistFile.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "standin/StandinService.h"

using namespace muyou;
using namespace platform;

namespace {

namespace fs = std::filesystem;

class WholeApp : public muyou::test::AppFixture {
protected:
    // The requests for the four reference lists (the home screen asks for its own data too).
    std::size_t referenceListRequests() const {
        std::size_t count = 0;
        for (const char* path : {"city/findcitylist", "cacheData/getIndustryList", "cacheData/getHoroscopeList",
                                 "cacheData/getSkillTagList"}) {
            count += api.requestsTo(path).size();
        }
        return count;
    }
};

TEST_F(WholeApp, againstTheStandinTheReferenceListsAreWrittenFromItsSeed) {
    useStandin();
    launch();
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(api.requestCount(), 0u);
    for (const auto& file : {ReferenceLists::cityFilePath(), ReferenceLists::vocationFilePath(),
                             ReferenceLists::vocationWholeFilePath(), ReferenceLists::horoscopeFilePath(),
                             ReferenceLists::rentalrangeFilePath()}) {
        SCOPED_TRACE(file.filename().string());
        const auto value = readPlistFile(file);
        ASSERT_TRUE(value.has_value());
        EXPECT_FALSE(jsonFromPlist(*value).empty());
    }
    EXPECT_TRUE(ui.shows("我的"));
}

TEST_F(WholeApp, relaunchOnAFreshHomeStartsFromNothing) {
    launch();
    ASSERT_TRUE(waitForRequests());
    const fs::path firstHome = Sandbox::home();
    UserDefaults::standard().setString("13800000000", "kSavingKeyA");
    api.clearRecord();

    relaunch(true);
    ASSERT_TRUE(waitForRequests());
    EXPECT_NE(Sandbox::home(), firstHome);
    EXPECT_EQ(UserDefaults::standard().stringForKey("kSavingKeyA"), std::nullopt);
    EXPECT_EQ(referenceListRequests(), 4u);  // the new home has no lists yet
    EXPECT_TRUE(fs::exists(ReferenceLists::cityFilePath()));
    EXPECT_EQ(app().window()->rootViewController(), app().baseTabBarVC());

    api.clearRecord();
    relaunch();  // the same home again: nothing to fetch
    ASSERT_TRUE(waitForRequests());
    EXPECT_EQ(referenceListRequests(), 0u);
}

}  // namespace
