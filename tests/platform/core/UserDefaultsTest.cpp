#include <cmath>
#include <fstream>

#include <gtest/gtest.h>

#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/Fixture.h"

using namespace platform;
using namespace std::chrono_literals;

namespace {

class UserDefaultsTest : public test::Fixture {
protected:
    static void writeFile(const std::filesystem::path& file, std::string_view bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
};

TEST_F(UserDefaultsTest, everyValueTypeSurvivesReopening) {
    const WallTime date{1700000000s};
    const PlistDictionary notice{{"content", "你好"}, {"count", 2}, {"tags", PlistArray{"a", PlistData{0, 255}}}};
    const std::vector<std::pair<std::string, PlistValue>> values = {
        {"MVArea", "全国 <&> \"quoted\"\t"},
        {"empty", ""},
        {"FilterSex", -1},
        {"big", INT64_MAX},
        {"real", 0.1},
        {"firstLaunch", true},
        {"off", false},
        {"ExpirationDate", date},
        {"data", PlistData{0, 1, 255}},
        {"none", PlistArray{}},
        {"PushInterfaceViewControllerData", PlistArray{"hello2024-01-01", notice}},
        {"dictionary", notice},
    };
    {
        UserDefaults defaults(UserDefaults::standardFile());
        for (const auto& [key, value] : values) defaults.setObject(value, key);
    }

    UserDefaults reopened(UserDefaults::standardFile());
    for (const auto& [key, value] : values) EXPECT_EQ(reopened.objectForKey(key), value) << key;
    const auto dictionary = reopened.dictionaryForKey("dictionary");
    std::vector<std::string> order;
    for (const auto& [key, value] : *dictionary) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"content", "count", "tags"}));
    // Written through a temp file that is renamed into place: nothing else is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Sandbox::preferences()), {}), 1);
}

TEST_F(UserDefaultsTest, datesAreKeptToTheSecond) {
    const WallTime date{1700000000s};
    UserDefaults defaults(UserDefaults::standardFile());
    defaults.setDate(date + 999ms, "d");
    EXPECT_EQ(*defaults.objectForKey("d")->get<WallTime>(), date);
    EXPECT_EQ(*UserDefaults(defaults.file()).objectForKey("d")->get<WallTime>(), date);
}

TEST_F(UserDefaultsTest, readingsOfEveryKind) {
    struct Case {
        std::optional<PlistValue> value;
        std::int64_t integer;
        double real;
        bool flag;
    };
    const Case cases[] = {
        {"1", 1, 1, true},
        {" 23abc", 23, 23, true},
        {"abc", 0, 0, false},
        {"-5", -5, -5, true},
        {"007", 7, 7, true},
        {"1.9", 1, 1.9, true},
        {"YES", 0, 0, true},
        {"no", 0, 0, false},
        {"", 0, 0, false},
        {"99999999999999999999", INT64_MAX, 1e20, true},
        {std::nullopt, 0, 0, false},
        {true, 1, 1, true},
        {false, 0, 0, false},
        {42, 42, 42, true},
        {2.9, 2, 2.9, true},
        {-2.9, -2, -2.9, true},
        {1e300, INT64_MAX, 1e300, true},
        {PlistArray{"1"}, 0, 0, false},
    };
    UserDefaults defaults(UserDefaults::standardFile());
    for (const auto& c : cases) {
        defaults.setObject(c.value, "k");
        const auto* text = c.value ? c.value->get<std::string>() : nullptr;
        SCOPED_TRACE(text ? *text : "not a text");
        EXPECT_EQ(defaults.integerForKey("k"), c.integer);
        EXPECT_DOUBLE_EQ(defaults.doubleForKey("k"), c.real);
        EXPECT_EQ(defaults.boolForKey("k"), c.flag);
        EXPECT_EQ(defaults.stringForKey("k"), text ? std::optional(*text) : std::nullopt);
    }
    defaults.setDouble(NAN, "k");
    EXPECT_EQ(defaults.integerForKey("k"), 0);
}

TEST_F(UserDefaultsTest, settingNoneRemovesTheKey) {
    UserDefaults defaults(UserDefaults::standardFile());
    defaults.setString("13800000000", "kSavingKeyA");
    defaults.setString("secret", "kSavingKeyP");
    defaults.setInteger(1, "bindAccount");
    defaults.setString(std::nullopt, "kSavingKeyA");
    defaults.setObject(std::nullopt, "kSavingKeyP");
    defaults.removeObjectForKey("bindAccount");
    defaults.removeObjectForKey("neverSet");

    for (auto* store : {&defaults, &UserDefaults::standard()}) {
        EXPECT_FALSE(store->objectForKey("kSavingKeyA"));
        EXPECT_FALSE(store->objectForKey("kSavingKeyP"));
        EXPECT_FALSE(store->objectForKey("bindAccount"));
    }
}

TEST_F(UserDefaultsTest, standardFollowsTheHomeFolder) {
    UserDefaults::standard().setString("first home", "MVArea");
    const auto firstHome = home();

    Sandbox::setHome(firstHome / "other");
    EXPECT_FALSE(UserDefaults::standard().stringForKey("MVArea"));
    UserDefaults::standard().setString("second home", "MVArea");

    Sandbox::setHome(firstHome);
    EXPECT_EQ(UserDefaults::standard().stringForKey("MVArea"), "first home");
}

TEST_F(UserDefaultsTest, anUnreadableFileGivesAnEmptyStoreAndIsKeptUntilTheNextChange) {
    const char* damaged[] = {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</str",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>",
        "bplist00\xff\xff",
    };
    const auto file = UserDefaults::standardFile();
    for (const char* bytes : damaged) {
        SCOPED_TRACE(bytes);
        writeFile(file, bytes);
        LogCapture log;
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.objectForKey("a"));
        EXPECT_TRUE(log.contains("defaults.plist"));
        EXPECT_EQ(readWholeFile(file), bytes);

        defaults.setInteger(5, "a");
        EXPECT_EQ(UserDefaults(file).integerForKey("a"), 5);
    }
}

TEST_F(UserDefaultsTest, synchronizeWritesWhatAnEarlierWriteCouldNot) {
    const auto blocker = home() / "blocker";
    writeFile(blocker, "a file where the folder should be");
    LogCapture log;
    UserDefaults defaults(blocker / "defaults.plist");
    defaults.setString("kept", "a");
    EXPECT_TRUE(log.contains("cannot write"));
    EXPECT_FALSE(defaults.synchronize());

    std::filesystem::remove(blocker);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(defaults.file()).stringForKey("a"), "kept");
}

}  // namespace
