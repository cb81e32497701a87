#include <cmath>
#include <fstream>

#include <gtest/gtest.h>
#include <plist/plist.h>

#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/Fixture.h"

using namespace platform;
using namespace std::chrono_literals;
using namespace std::string_view_literals;

namespace {

class UserDefaultsTest : public test::Fixture {
protected:
    static void writeFile(const std::filesystem::path& file, std::string_view bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // The text under `key` in `file` as libplist reads it on its own; none when the file does not
    // parse or holds no such text.
    static std::optional<std::string> textReadByLibplist(const std::filesystem::path& file, const char* key) {
        const auto bytes = readWholeFile(file);
        if (!bytes) return std::nullopt;
        plist_t root = nullptr;
        plist_from_memory(bytes->data(), std::uint32_t(bytes->size()), &root);
        if (!root) return std::nullopt;
        std::optional<std::string> text;
        if (plist_t node = plist_dict_get_item(root, key); node && plist_get_node_type(node) == PLIST_STRING) {
            std::uint64_t length = 0;
            const char* chars = plist_get_string_ptr(node, &length);
            text.emplace(chars, length);
        }
        plist_free(root);
        return text;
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

// Texts an XML writer would mangle: line ends it normalises, control characters XML 1.0 cannot
// hold at all (a file with them is refused by other readers), and texts outside the BMP.
TEST_F(UserDefaultsTest, everyTextReadsBackExactlyFromTheFileHereAndInOtherReaders) {
    const std::pair<const char*, std::string> texts[] = {
        {"carriage return", "line one\rline two"},
        {"CR LF", "a\r\nb\r\n"},
        {"lone CR at the end", "end\r"},
        {"control characters", std::string("\x01\x02\x08\x0b\x0c\x1b\x1f\x7f", 8)},
        {"markup", "<key>&amp;</key> ]]>"},
        {"blanks only", " \t\n "},
        {"Chinese and an emoji", "全国 \xF0\x9F\x98\x80 ok"},
    };
    const auto file = UserDefaults::standardFile();
    {
        UserDefaults defaults(file);
        for (const auto& [name, text] : texts) defaults.setString(text, name);
    }
    const auto bytes = readWholeFile(file);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->starts_with("bplist00"));
    UserDefaults reopened(file);
    for (const auto& [name, text] : texts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reopened.stringForKey(name), text);
        EXPECT_EQ(textReadByLibplist(file, name), text);
    }
}

TEST_F(UserDefaultsTest, aTextOrKeyThatIsNotUtf8CostsNoOtherValueOfTheStore) {
    // Each case leaves a text or key that is not UTF-8 in the store, set by code or read from an
    // XML file (which does not check), then changes the store so that it is written.
    struct Case {
        const char* name;
        std::string setKey, setText;  // set by code when the key is not empty
        std::string xmlFile;          // the file the store opens, when not empty
        std::string key, text;        // then read back after reopening
    };
    const std::string bad = "\xa0ndustry";
    const Case cases[] = {
        {"a text set", "name", "x\xa2", "", "name", "x\xef\xbf\xbd"},
        {"a key set", bad, "softwares", "", "\xef\xbf\xbdndustry", "softwares"},
        {"a key read from XML", "", "", "<plist><dict><key>" + bad + "</key><string>softwares</string></dict></plist>",
         "\xef\xbf\xbdndustry", "softwares"},
    };
    const auto file = UserDefaults::standardFile();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(file);
        if (!c.xmlFile.empty()) writeFile(file, c.xmlFile);
        {
            UserDefaults defaults(file);
            if (!c.setKey.empty()) defaults.setString(c.setText, c.setKey);
            defaults.setString("kept", "other");
        }
        UserDefaults reopened(file);
        EXPECT_EQ(reopened.stringForKey("other"), "kept");
        EXPECT_EQ(reopened.stringForKey(c.key), c.text);
    }
}

// The binary format reads 1-, 2- and 4-byte integers as unsigned and 8-byte ones as signed: a
// negative value must be written in 8 bytes, two's complement.
TEST_F(UserDefaultsTest, negativeIntegersAreStoredAsSignedIntegers) {
    const std::pair<const char*, std::int64_t> integers[] = {
        {"minus one", -1}, {"FilterSex", -2}, {"int32 min", INT32_MIN}, {"int64 min", INT64_MIN},
        {"zero", 0},       {"uint32 max", UINT32_MAX}, {"int64 max", INT64_MAX},
    };
    const auto file = UserDefaults::standardFile();
    {
        UserDefaults defaults(file);
        for (const auto& [name, integer] : integers) defaults.setInteger(integer, name);
    }
    UserDefaults reopened(file);
    for (const auto& [name, integer] : integers) {
        SCOPED_TRACE(name);
        EXPECT_EQ(reopened.objectForKey(name), PlistValue(integer));
    }
    const auto bytes = *readWholeFile(file);
    EXPECT_NE(bytes.find("\x13\xff\xff\xff\xff\xff\xff\xff\xff"sv), std::string::npos) << "-1 as 8 signed bytes";
    EXPECT_NE(bytes.find("\x13\x80\0\0\0\0\0\0\0"sv), std::string::npos) << "INT64_MIN as 8 signed bytes";
}

TEST_F(UserDefaultsTest, anXmlStoreIsStillRead) {
    const auto file = UserDefaults::standardFile();
    writeFile(file, R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0"><dict>
<key>MVArea</key><string>全国</string>
<key>FilterSex</key><integer>-1</integer>
<key>firstLaunch</key><true/>
<key>list</key><array><string>a</string><real>0.5</real></array>
</dict></plist>)");
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.stringForKey("MVArea"), "全国");
    EXPECT_EQ(defaults.integerForKey("FilterSex"), -1);
    EXPECT_TRUE(defaults.boolForKey("firstLaunch"));
    EXPECT_EQ(defaults.arrayForKey("list"), (PlistArray{"a", 0.5}));

    defaults.setString("北京", "MVArea");
    loop().runUntilIdle();
    EXPECT_TRUE(readWholeFile(file)->starts_with("bplist00")) << "the next write turns the file binary";
    EXPECT_EQ(UserDefaults(file).integerForKey("FilterSex"), -1);
}

TEST_F(UserDefaultsTest, theChangesOfOneTurnAreWrittenOnceAtItsEnd) {
    const auto file = UserDefaults::standardFile();
    UserDefaults defaults(file);
    for (int i = 0; i < 40; ++i) defaults.setInteger(i, "key" + std::to_string(i));
    defaults.removeObjectForKey("key39");
    EXPECT_EQ(defaults.writeCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(file)) << "nothing is written within the turn";

    loop().runUntilIdle();
    EXPECT_EQ(defaults.writeCount(), 1u);
    UserDefaults reader(file);
    for (int i = 0; i < 39; ++i) EXPECT_EQ(reader.integerForKey("key" + std::to_string(i)), i) << i;
    EXPECT_FALSE(reader.objectForKey("key39"));

    // A turn without changes writes nothing; the next change is the next turn's one write.
    loop().runUntilIdle();
    defaults.removeObjectForKey("neverSet");
    loop().runUntilIdle();
    EXPECT_EQ(defaults.writeCount(), 1u);
    defaults.setBool(true, "late");
    loop().runUntilIdle();
    EXPECT_EQ(defaults.writeCount(), 2u);
    EXPECT_TRUE(UserDefaults(file).boolForKey("late"));
}

TEST_F(UserDefaultsTest, synchronizeWritesAtOnceAndLeavesTheTurnNothingToWrite) {
    const auto file = UserDefaults::standardFile();
    UserDefaults defaults(file);
    defaults.setString("now", "a");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(defaults.writeCount(), 1u);
    EXPECT_EQ(UserDefaults(file).stringForKey("a"), "now");
    EXPECT_TRUE(defaults.synchronize());
    loop().runUntilIdle();
    EXPECT_EQ(defaults.writeCount(), 1u);
}

// A store that goes away, or a queue that is dropped, before the turn ends loses nothing.
TEST_F(UserDefaultsTest, whatIsPendingIsWrittenWhenTheStoreGoesAwayOrTheQueueIsDropped) {
    const auto file = UserDefaults::standardFile();
    {
        UserDefaults defaults(file);
        defaults.setString("kept", "a");
    }
    EXPECT_EQ(UserDefaults(file).stringForKey("a"), "kept");
    loop().runUntilIdle();  // the queued write finds its store gone (run under ASan)

    UserDefaults defaults(file);
    defaults.setString("first", "b");
    loop().reset();
    defaults.setString("second", "c");
    loop().runUntilIdle();
    UserDefaults reader(file);
    EXPECT_EQ(reader.stringForKey("b"), "first");
    EXPECT_EQ(reader.stringForKey("c"), "second");

    UserDefaults::standard().setString("standard", "d");
    EXPECT_TRUE(UserDefaults::synchronizeStandard());
    EXPECT_EQ(UserDefaults(file).stringForKey("d"), "standard");
}

TEST_F(UserDefaultsTest, datesAreKeptToTheSecond) {
    const WallTime date{1700000000s};
    UserDefaults defaults(UserDefaults::standardFile());
    defaults.setDate(date + 999ms, "d");
    EXPECT_EQ(*defaults.objectForKey("d")->get<WallTime>(), date);
    loop().runUntilIdle();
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

// Many keys, set, replaced and removed in turn: every key is found under its own value, and the
// keys keep the order they were first set in, here and in the file.
TEST_F(UserDefaultsTest, manyKeysKeepTheirValuesAndTheirOrder) {
    const auto key = [](int i) { return "key" + std::to_string(i); };
    std::vector<std::string> expected;
    UserDefaults defaults(UserDefaults::standardFile());
    for (int i = 0; i < 400; ++i) {
        defaults.setInteger(i, key(i));
        expected.push_back(key(i));
    }
    for (int i = 0; i < 400; i += 3) defaults.setString("replaced " + std::to_string(i), key(i));  // in place
    // Removed from the front, the middle and the end, down to a handful, then one set again.
    for (int i : {0, 1, 200, 399, 398}) defaults.removeObjectForKey(key(i));
    for (int i = 2; i < 390; ++i) {
        if (i != 200 && i % 7 != 0) defaults.removeObjectForKey(key(i));
    }
    defaults.setInteger(-1, key(1));
    std::erase_if(expected, [&](const std::string& k) {
        const int i = std::stoi(k.substr(3));
        return i == 0 || i == 1 || i == 200 || i >= 398 || (i < 390 && i % 7 != 0);
    });
    expected.push_back(key(1));

    auto check = [&](const UserDefaults& store) {
        for (int i = 0; i < 400; ++i) {
            SCOPED_TRACE(key(i));
            const bool kept = std::ranges::find(expected, key(i)) != expected.end();
            ASSERT_EQ(store.objectForKey(key(i)).has_value(), kept);
            if (!kept) continue;
            if (i == 1) {
                EXPECT_EQ(store.integerForKey(key(i)), -1);
            } else if (i % 3 == 0) {
                EXPECT_EQ(store.stringForKey(key(i)), "replaced " + std::to_string(i));
            } else {
                EXPECT_EQ(store.integerForKey(key(i)), i);
            }
        }
    };
    check(defaults);
    loop().runUntilIdle();
    const UserDefaults reopened(defaults.file());
    check(reopened);
    const auto bytes = readWholeFile(defaults.file());
    ASSERT_TRUE(bytes);
    const auto stored = decodePlist(*bytes);
    ASSERT_TRUE(stored && stored->get<PlistDictionary>());
    std::vector<std::string> order;
    for (const auto& [k, value] : *stored->get<PlistDictionary>()) order.push_back(k);
    EXPECT_EQ(order, expected);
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
    const std::string_view damaged[] = {
        "",
        "not a property list",
        "<?xml version=\"1.0\"?><plist><dict><key>a</key><string>b</str",
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>a</string></array></plist>",
        "bplist00\xff\xff",
        // A key in UTF-16 holding U+0000: libplist's key reader fails an assertion on it.
        std::string_view("bplist00\xd1\x01\x02\x63\0a\0\0\0\xe9\x51\x63\x08\x0b\x12\0\0\0\0\0\0\x01\x01"
                         "\0\0\0\0\0\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x14", 55),
    };
    const auto file = UserDefaults::standardFile();
    for (const std::string_view bytes : damaged) {
        SCOPED_TRACE(bytes);
        writeFile(file, bytes);
        LogCapture log;
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.objectForKey("a"));
        EXPECT_TRUE(log.contains("defaults.plist"));
        EXPECT_EQ(readWholeFile(file), bytes);

        defaults.setInteger(5, "a");
        loop().runUntilIdle();
        EXPECT_EQ(UserDefaults(file).integerForKey("a"), 5);
    }
}

TEST_F(UserDefaultsTest, synchronizeWritesWhatAnEarlierWriteCouldNot) {
    const auto blocker = home() / "blocker";
    writeFile(blocker, "a file where the folder should be");
    LogCapture log;
    UserDefaults defaults(blocker / "defaults.plist");
    defaults.setString("kept", "a");
    loop().runUntilIdle();
    EXPECT_TRUE(log.contains("cannot write"));
    EXPECT_FALSE(defaults.synchronize());

    std::filesystem::remove(blocker);
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(defaults.file()).stringForKey("a"), "kept");
}

}  // namespace
