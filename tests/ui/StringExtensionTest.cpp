/*
 * Holds the folder paths and text sizes from StringExtension against values worked out another
 * way: paths against the fixture's home(), the sandbox's temporary folder and the main bundle,
 * sizes against the font size and platform::boundingRect. Only the path test needs the fixture,
 * for home().
 */
#include <gtest/gtest.h>

#include "platform/core/Sandbox.h"
#include "platform/testing/Fixture.h"
#include "platform/views/core/Bundle.h"
#include "platform/views/text/TextLayout.h"
#include "ui/texts/StringExtension.h"

using muyou::StringExtension;

namespace {

using StringExtensionPaths = platform::test::Fixture;

TEST_F(StringExtensionPaths, foldersOfTheHomeByCode) {
    EXPECT_EQ(StringExtension::pathForDocuments(), home() / "Documents");
    EXPECT_EQ(StringExtension::pathForCaches(), home() / "Library/Caches");
    EXPECT_EQ(StringExtension::pathForPreferences(), home() / "Library/PreferencePanes");
    // The numeric codes lead to the same folders as the named calls, 9 to Documents and 13 to
    // Library/Caches; a code without a folder gives nullopt.
    EXPECT_EQ(StringExtension::pathForSystemFile(9), home() / "Documents");
    EXPECT_EQ(StringExtension::pathForSystemFile(14), home() / "Library/Application Support");
    EXPECT_EQ(StringExtension::pathForSystemFile(0), std::nullopt);
    EXPECT_EQ(StringExtension::pathForSystemFile(999), std::nullopt);
    EXPECT_EQ(StringExtension::pathForTemp(), platform::Sandbox::tmp());
    EXPECT_EQ(StringExtension::pathForMainBundle(), platform::Bundle::main().resourcePath());

    EXPECT_EQ(StringExtension::filePathAtDocumentsWithFileName("a.db"), home() / "Documents/a.db");
    EXPECT_EQ(StringExtension::filePathAtCachesWithFileName("/x.png"), home() / "Library/Caches/x.png")
        << "a leading slash does not leave the folder";
    EXPECT_EQ(StringExtension::filePathAtTempWithFileName("t"), platform::Sandbox::tmp() / "t");
    EXPECT_EQ(StringExtension::filePathForSystemFile(13, "c"), home() / "Library/Caches/c");
    EXPECT_EQ(StringExtension::filePathForSystemFile(999, "c"), std::nullopt);
}

TEST(StringExtensionMeasure, sizeWrapsWithinTheMaximumWidth) {
    const auto font = platform::Font::system(14);
    // A maximum of {0, 0} sets no limit, so the text stays on one line, 14 * 1.4 = 19.6 high.
    const platform::Size oneLine = StringExtension::sizeWithText("你好", font, {0, 0});
    EXPECT_NEAR(oneLine.height, 14 * 1.4, 0.01);
    const std::string text(40, 'x');
    const platform::Size wrapped = muyou::sizeWithFont(text + " " + text, font, {100, 0});
    EXPECT_LE(wrapped.width, 100);
    EXPECT_GT(wrapped.height, oneLine.height * 1.5);
    EXPECT_EQ(wrapped, platform::boundingRect(text + " " + text, {100, 0}, font).size);
}

}  // namespace
