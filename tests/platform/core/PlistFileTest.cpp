// Property-list files: JSON in and out, the XML form on disk, atomic replacement, and the values
// a property list cannot hold.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/core/PlistFile.h"
#include "platform/core/Log.h"
#include "platform/core/Sandbox.h"
#include "platform/core/Settings.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/Fixture.h"

using namespace platform;

namespace {

namespace fs = std::filesystem;

class PlistFile : public test::Fixture {
protected:
    // Only builds the path. The Documents folder need not exist yet: writePlistFile makes it,
    // while a test that writes with a plain stream must create it first.
    fs::path file(const char* name) const { return home() / "Documents" / name; }
    static std::string contents(const fs::path& path) {
        std::ifstream in(path);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

// The cases cover a nested empty dictionary, roots that are not containers, and the largest signed
// 64-bit integer. That number would come back changed if it passed through a double, which can
// only hold 9223372036854775808 near it.
TEST_F(PlistFile, jsonValuesGoThroughAFileUnchanged) {
    const char* const cases[] = {
        R"({"110100":"北京市","a":[1,-2,3.5,true,false,"x"],"nested":{"k":{}}})",
        R"([{"_id":1,"industrylist":"互联网"}])",
        R"("just a text")",
        R"(9223372036854775807)",
        R"({})",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        const Json json = Json::parse(text);
        // Each case writes over the file of the one before, so a read that gave old content would
        // show up as a difference.
        ASSERT_TRUE(writePlistFile(file("value.plist"), json));
        const auto read = readPlistFile(file("value.plist"));
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(jsonFromPlist(*read), json);
    }
}

// The keys are given as 310100 and then 110100, the reverse of sorted order. Finding 310100 first
// in the file shows that the order of the JSON text is kept and that the keys are not sorted.
TEST_F(PlistFile, writesTheXmlFormInKeyOrder) {
    ASSERT_TRUE(writePlistFile(file("city.plist"), Json::parse(R"({"310100":"上海市","110100":"北京市"})")));
    const std::string text = contents(file("city.plist"));
    // rfind with position 0 can match only at the start, so this asks whether the text begins with
    // the XML declaration.
    EXPECT_EQ(text.rfind("<?xml", 0), 0u);
    const auto shanghai = text.find("<key>310100</key>");
    const auto beijing = text.find("<key>110100</key>");
    ASSERT_NE(shanghai, std::string::npos);
    ASSERT_NE(beijing, std::string::npos);
    EXPECT_LT(shanghai, beijing);
    EXPECT_NE(text.find("<string>北京市</string>"), std::string::npos);
}

// One null, however deep, makes the whole value unwritable; it is not dropped from its container.
// The refusal must come before the target is touched: keep.plist still reads as the old value and
// new.plist never appears.
TEST_F(PlistFile, aNullAnywhereIsNotWrittenAndLeavesTheOldFile) {
    ASSERT_TRUE(writePlistFile(file("keep.plist"), Json{{"old", 1}}));
    const char* const cases[] = {"null", R"({"a":null})", R"([1,[2,null]])", R"({"a":{"b":[null]}})"};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(plistFromJson(Json::parse(text)), std::nullopt);
        EXPECT_FALSE(writePlistFile(file("keep.plist"), Json::parse(text)));
        EXPECT_FALSE(writePlistFile(file("new.plist"), Json::parse(text)));
        EXPECT_FALSE(fs::exists(file("new.plist")));
        EXPECT_EQ(jsonFromPlist(*readPlistFile(file("keep.plist"))), (Json{{"old", 1}}));
    }
}

// The first write has to create the folder and the second has to replace the file. Counting the
// entries afterwards catches a temporary file left beside the list by either of them.
TEST_F(PlistFile, replacingLeavesNoTempFilesAndCreatesTheFolder) {
    const fs::path folder = home() / "Documents" / "lists";
    EXPECT_FALSE(fs::exists(folder));
    ASSERT_TRUE(writePlistFile(folder / "a.plist", Json{{"n", 1}}));
    ASSERT_TRUE(writePlistFile(folder / "a.plist", Json{{"n", 2}}));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++entries;
    EXPECT_EQ(entries, 1);
    EXPECT_EQ(jsonFromPlist(*readPlistFile(folder / "a.plist")), (Json{{"n", 2}}));
}

TEST_F(PlistFile, missingOrDamagedFilesReadAsNone) {
    EXPECT_EQ(readPlistFile(file("missing.plist")), std::nullopt);
    // An output stream creates a file but no folders, so Documents must be there before the junk
    // is written; otherwise the reads would find no file at all and prove nothing about damage.
    fs::create_directories(file("x").parent_path());
    for (const char* junk : {"", "not a plist", "<?xml version=\"1.0\"?><plist><dict><key>a</key>"}) {
        SCOPED_TRACE(junk);
        std::ofstream(file("junk.plist")) << junk;
        EXPECT_EQ(readPlistFile(file("junk.plist")), std::nullopt);
    }
}

TEST_F(PlistFile, textsThatAreNotUtf8ReachJsonWithReplacementCharacters) {
    // A binary list's one-byte texts may hold any byte; JSON cannot write such a text out.
    constexpr char kTrailer[] = "\x08\x0b\x0d\0\0\0\0\0\0\x01\x01\0\0\0\0\0\0\0\x03\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\x0f";
    // The explicit length keeps the zero bytes inside the array, where a plain conversion from
    // const char* would stop at the first one. The minus one leaves out the zero that the compiler
    // adds after the literal.
    const std::string trailer(kTrailer, sizeof kTrailer - 1);
    struct Case {
        const char* name;
        std::string bytes;
        Json json;
    };
    const Case cases[] = {
        {"binary text", "bplist00\xd1\x01\x02\x51\x61\x51\xa2" + trailer, Json{{"a", "\xef\xbf\xbd"}}},
        {"binary key", "bplist00\xd1\x01\x02\x51\xa2\x51\x62" + trailer, Json{{"\xef\xbf\xbd", "b"}}},
        {"XML text", "<plist><dict><key>k</key><string>v\xff</string></dict></plist>", Json{{"k", "v\xef\xbf\xbd"}}},
    };
    for (const auto& [name, bytes, json] : cases) {
        SCOPED_TRACE(name);
        const auto value = decodePlist(bytes);
        ASSERT_TRUE(value.has_value());
        const Json read = jsonFromPlist(*value);
        EXPECT_EQ(read, json);
        // dump() throws on text that is not valid UTF-8, so this checks that the bad bytes were
        // replaced while the value was turned into JSON, in keys as well as in texts.
        EXPECT_NO_THROW((void)read.dump());
    }
}

// The limit is inclusive: a setting equal to the file's size still reads it, and one byte less
// refuses it. Reading a file, decoding bytes already in memory and loading UserDefaults must all
// agree on that.
TEST_F(PlistFile, aListLongerThanTheSettingIsRefusedUnread) {
    const fs::path list = file("long.plist");
    ASSERT_TRUE(writePlistFile(list, Json{{"a", std::string(200, 'x')}}));
    // Taken from the file as written, so the two settings lie exactly on either side of the limit
    // whatever the XML around the 200 characters adds.
    const auto size = fs::file_size(list);
    const auto bytes = contents(list);
    struct Case {
        std::uintmax_t setting;
        bool read;
    } cases[] = {{size, true}, {size - 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        Settings::set("MaxPropertyListBytes", std::to_string(c.setting));
        EXPECT_EQ(readPlistFile(list).has_value(), c.read);
        EXPECT_EQ(decodePlist(bytes).has_value(), c.read);
        // A new capture for each case, so that a message from one setting is not counted for the
        // other. Only the refused list may be reported as too large.
        LogCapture log;
        EXPECT_EQ(UserDefaults(list).stringForKey("a").has_value(), c.read);
        EXPECT_EQ(log.contains("larger than"), !c.read);
    }
}

// 18446744073709551615 is above the signed maximum of 9223372036854775807, so it cannot be kept as
// a signed integer. As a double it rounds to 18446744073709551616, and the literal compared with
// it rounds the same way.
TEST_F(PlistFile, unsignedNumbersBeyondTheSignedRangeBecomeReals) {
    const auto value = plistFromJson(Json(18446744073709551615ull));
    ASSERT_TRUE(value.has_value());
    ASSERT_NE(value->get<double>(), nullptr);
    EXPECT_DOUBLE_EQ(*value->get<double>(), 18446744073709551615.0);
}

}  // namespace
