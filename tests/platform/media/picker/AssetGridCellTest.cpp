// The album picker's row cell: thumbnail places, the row's assets, marks, and what a tap asks
// and reports with and without multiple selection.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/media/AssetLibrary.h"
#include "platform/media/MediaScript.h"
#include "platform/media/picker/AssetGridCell.h"
#include "platform/testing/ui/UIFixture.h"

using namespace platform;

namespace {

// Writes questions and reports into one list, so a test can check their order as well as their
// content. The `allow` flag is the answer given to a question, and a test may change it between
// taps.
class Recorder : public AssetGridCellDelegate {
public:
    bool allow = true;
    std::vector<std::string> heard;
    bool shouldSelectAsset(AssetGridCell&, int index) override {
        heard.push_back(fmt::format("may {}?", index));
        return allow;
    }
    void didChangeAssetSelection(AssetGridCell&, bool selected, int index) override {
        heard.push_back(fmt::format("{} {}", selected ? "on" : "off", index));
    }
};

class AssetGridCellTest : public platform::test::ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        resetMediaScript();
        // Three pictures for a cell of four places, so the last place has no asset to show.
        for (int i = 1; i <= 3; ++i) {
            const auto path = photoLibraryFolder() / "相机胶卷" / fmt::format("IMG_{:04d}.png", i);
            std::filesystem::create_directories(path.parent_path());
            const auto bytes = Image::solid(Color::rgb(60 * i, 0, 0), {30, 30})->pngData();
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        // Four places of 75 with a margin of 4 before each end at 4 * 79 = 316, which leaves a
        // margin of 4 at the right of the 320 wide frame. One row needs 4 + 75 = 79 of height.
        cell = std::make_shared<AssetGridCell>(TableViewCellStyle::Default, "AssetCell", Size{75, 75}, 4, 4);
        cell->setFrame(Rect(0, 100, 320, 79));
        cell->setDelegate(recorder);
        add(cell);
        cell->setAssets(AssetLibrary().savedPhotosGroup()->assets());
        // The tests read frames and tap straight away, so the layout has to be done before they
        // start.
        window().layoutIfNeeded();
    }
    void TearDown() override {
        resetMediaScript();
        ScreenFixture::TearDown();
    }
    // A wrong index throws from at() and does not read past the places.
    AssetThumbnailView& thumb(int i) { return *cell->thumbnailViews().at(std::size_t(i)); }

    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
    std::shared_ptr<AssetGridCell> cell;
};

TEST_F(AssetGridCellTest, thumbnailsSitAfterAMarginEachAndPlacesPastTheAssetsStayEmpty) {
    ASSERT_EQ(cell->thumbnailViews().size(), 4u);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Place 3 starts at 4 + 237 = 241 and ends at 316.
        EXPECT_EQ(thumb(i).frame(), Rect(4 + 79.0 * i, 4, 75, 75));
    }
    EXPECT_EQ(thumb(2).accessibilityLabel(), "相机胶卷/IMG_0003.png");
    EXPECT_TRUE(ui.isOnScreen(thumb(2)));
    EXPECT_FALSE(ui.isOnScreen(thumb(3)));
    cell->markAsSelected(3, true);  // no asset there: ignored
    EXPECT_FALSE(cell->isMarkedAsSelected(3));
}

TEST_F(AssetGridCellTest, multipleSelectionAsksBeforeMarkingAndReportsBothWays) {
    cell->setAllowsMultipleSelection(true);
    ASSERT_TRUE(ui.tap(thumb(1)));
    EXPECT_TRUE(cell->isMarkedAsSelected(1));
    // Taking a mark away is reported but not asked about: the list below has no second "may 1?".
    ASSERT_TRUE(ui.tap(thumb(1)));
    EXPECT_FALSE(cell->isMarkedAsSelected(1));
    // A refusal leaves the question in the list with no report after it, and the place stays
    // unmarked.
    recorder->allow = false;
    ASSERT_TRUE(ui.tap(thumb(0)));
    EXPECT_FALSE(cell->isMarkedAsSelected(0));
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"may 1?", "on 1", "off 1", "may 0?"}));

    // New assets clear the marks.
    recorder->allow = true;
    // Marks place 2 first, so that setting the assets again has a mark to clear.
    ASSERT_TRUE(ui.tap(thumb(2)));
    cell->setAssets(AssetLibrary().savedPhotosGroup()->assets());
    EXPECT_FALSE(cell->isMarkedAsSelected(2));
}

TEST_F(AssetGridCellTest, singleSelectionReportsEveryTapAsASelection) {
    // Multiple selection is not turned on here, so the second tap on the same place reads "on"
    // again, and the delegate is not asked first.
    ASSERT_TRUE(ui.tap(thumb(2)));
    ASSERT_TRUE(ui.tap(thumb(2)));
    EXPECT_EQ(recorder->heard, (std::vector<std::string>{"on 2", "on 2"}));
}

}  // namespace
