// The multi-image album picker over a fixture library: the album list, the grid's geometry on
// the two phone widths, the selection rules, the thumbnail strip, the footer, the results in the
// order of selection, and a snapshot of the grid.

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/render/Render.h"
#include "platform/views/screens/NavigationController.h"
#include "PhotoAlbumFixture.h"
#include "ui/photos/PeloImagePickerController.h"

using namespace muyou;
using namespace platform;

namespace {

// Records what the picker reports; gives the footer texts when asked to, and the select-all
// texts when asked to.
class RecordingDelegate : public PeloImagePickerControllerDelegate {
public:
    // The three count descriptions read this at the moment they are asked, so the footer test
    // clears it before it opens the album again.
    bool countTexts = true;
    bool selectAllTexts = false;
    // Reports in the order they arrive. Tests compare the whole list, so an extra, absent or
    // misplaced report fails them.
    std::vector<std::string> calls;
    // The assets of the latest finish. A lone asset is wrapped in a vector of one, so tests read
    // both forms of result the same way.
    std::vector<PeloMediaInfo> media;
    // Optional hook run inside the will-finish report, which lets a test look at the screen
    // between the tap on the done button and the results.
    std::function<void()> onWillFinish;

    void imagePickerControllerWillFinishPickingMedia(PeloImagePickerController&) override {
        calls.push_back("will finish");
        if (onWillFinish) onWillFinish();
    }
    // The result is a variant, and the two forms get different words: a vector of one is recorded
    // as "finished with 1", a bare asset as "finished with one". The tests rely on this to tell
    // multiple selection with a maximum of one from true single selection.
    void PeloIimagePickerController(PeloImagePickerController&, const PeloMediaResult& info) override {
        if (const auto* many = std::get_if<std::vector<PeloMediaInfo>>(&info)) {
            calls.push_back("finished with " + std::to_string(many->size()));
            media = *many;
        } else {
            calls.push_back("finished with one");
            media = {std::get<PeloMediaInfo>(info)};
        }
    }
    void PeloImagePickerControllerDidCancel(PeloImagePickerController&) override { calls.push_back("cancel"); }
    // An empty optional tells the picker that this delegate has no such text.
    std::optional<std::string> descriptionForSelectingAllAssets(PeloImagePickerController&) override {
        return selectAllTexts ? std::optional<std::string>("全部选择") : std::nullopt;
    }
    std::optional<std::string> descriptionForDeselectingAllAssets(PeloImagePickerController&) override {
        return selectAllTexts ? std::optional<std::string>("全部取消") : std::nullopt;
    }
    std::optional<std::string> descriptionForNumberOfPhotos(PeloImagePickerController&, std::size_t n) override {
        return countTexts ? std::optional<std::string>(fmt::format("{}张照片", n)) : std::nullopt;
    }
    std::optional<std::string> descriptionForNumberOfVideos(PeloImagePickerController&, std::size_t n) override {
        return countTexts ? std::optional<std::string>(fmt::format("{}段视频", n)) : std::nullopt;
    }
    std::optional<std::string> descriptionForNumberOfPhotosAndVideos(PeloImagePickerController&, std::size_t p,
                                                                     std::size_t v) override {
        return countTexts ? std::optional<std::string>(fmt::format("{}张照片 {}段视频", p, v)) : std::nullopt;
    }
};

class AlbumPickerTest : public muyou::test::PhotoAlbumFixture {
protected:
    // The tests' numbers come from this library: ten photos in the first album, twelve photos and
    // two movies in the second, one movie alone in the third, and a folder with nothing in it. A
    // change here moves the expected counts, row numbers and footer texts below.
    void SetUp() override {
        PhotoAlbumFixture::SetUp();
        writeAlbum("相机胶卷", 10);
        writeAlbum("旅行", 12, 20);
        writeMovie("旅行/VID_0013.mov");
        writeMovie("旅行/VID_0014.mov");
        writeMovie("只有视频/VID_0001.mov");
        std::filesystem::create_directories(photoLibraryFolder() / "空相册");
        // One delegate serves the whole test, even when the picker is opened more than once, so
        // its calls add up over the pickers.
        delegate = std::make_shared<RecordingDelegate>();
    }

    // The album list as the normal photo taker sets it up, shown in a navigation stack.
    std::shared_ptr<PeloImagePickerController> openList(std::uint64_t maximum, int filter = 1) {
        // A new picker and a new navigation stack replace the earlier ones, so a grid pointer
        // taken before a second call must not be used after it.
        list = std::make_shared<PeloImagePickerController>();
        list->setDelegate(delegate);
        // The picker is configured in full before it is shown, because its albums and grid are
        // built from these settings.
        list->setAllowsMultipleSelection(true);
        list->limitsMinimumNumberOfSelection = true;
        list->limitsMaximumNumberOfSelection = true;
        // With the minimum limited to 1, an empty selection leaves the done button disabled.
        list->minimumNumberOfSelection = 1;
        list->maximumNumberOfSelection = maximum;
        // The tests use 0 for photos and movies, 1 for photos alone and 2 for movies alone.
        list->filterType = filter;
        nav = show(std::make_shared<NavigationController>(list));
        ui.settle();
        return list;
    }
    // Returns a pointer owned by the navigation stack, valid only while that grid stays on it. A
    // failed tap returns null without recording a failure, so callers must assert the result; a
    // top screen that is not a grid does record one, with the view tree.
    PeloAssetCollectionViewController* openAlbum(const std::string& album) {
        if (!ui.tap(album)) return nullptr;
        ui.settle();
        auto* grid = dynamic_cast<PeloAssetCollectionViewController*>(nav->topViewController());
        EXPECT_NE(grid, nullptr) << ui.dumpTree();
        return grid;
    }
    PeloAssetCollectionViewController* open(const std::string& album, std::uint64_t maximum, int filter = 1) {
        openList(maximum, filter);
        return openAlbum(album);
    }

    // The grid's own back button.
    bool tapBack() {
        // A button that is not found gives false instead of a null dereference, and the caller's
        // assertion reports it.
        View* back = ui.findByAccessibilityLabel("返回");
        return back && ui.tap(*back);
    }
    // No target view means window coordinates. The snapshots are read in the same coordinates, so
    // a rectangle from here can be used to pick a pixel.
    Rect inWindow(const View& v) { return v.convertRectTo(v.bounds(), nullptr); }

    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<PeloImagePickerController> list;
    std::shared_ptr<NavigationController> nav;
};

// The default filter takes photos only, so the movies-only album is left out as well as the empty
// one, and the comparison of the whole list also fixes the order.
TEST_F(AlbumPickerTest, theListShowsTheAlbumsThatHaveAssetsUnderItsFilterSavedPhotosFirst) {
    openList(3);
    EXPECT_TRUE(ui.shows("照片"));
    std::vector<std::string> names;
    for (const auto& group : list->assetsGroups()) names.push_back(group->name());
    EXPECT_EQ(names, (std::vector<std::string>{"相机胶卷", "旅行"}));  // no empty album, no album of movies only
    EXPECT_TRUE(ui.shows("(10)"));
    // The count follows the filter too: the folder holds 14 files, of which 12 are photos.
    EXPECT_TRUE(ui.shows("(12)"));
    auto* row = ui.findByAccessibilityLabel("旅行");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->bounds().height(), PeloImagePickerController::rowHeight);

    // Every asset of an album, movies too, with filter type 0.
    openList(3, 0);
    // Twelve photos and two movies. The movies-only album now has an asset under the filter, so it
    // gets a row.
    EXPECT_TRUE(ui.shows("(14)"));
    EXPECT_TRUE(ui.shows("只有视频"));

    // Both pickers report to the same delegate, so a list holding just this cancel also shows that
    // replacing the first picker reported nothing.
    ASSERT_TRUE(ui.tap("取消"));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"cancel"}));
}

TEST_F(AlbumPickerTest, aRefusedLibraryListsNoAlbums) {
    // The refusal is scripted before the picker exists, so it is in force when the albums are
    // first read.
    mediaScript().photoLibraryAuthorization = AuthorizationStatus::Denied;
    openList(3);
    EXPECT_TRUE(list->assetsGroups().empty());
    EXPECT_FALSE(ui.shows("相机胶卷"));
}

// One phone for the geometry test, with the sizes expected on it.
struct GeometryCase {
    const char* name;
    Screen screen;
    // Four thumbnails and five margins of 4 fill the width: (320 - 20) / 4 = 75 and (375 - 20) / 4
    // = 88.75. A row is one side and one margin high, hence 79 and 92.75.
    double side, rowHeight;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages;
// otherwise it would dump the bytes of the struct.
void PrintTo(const GeometryCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the same fixture on the phone of the current parameter by overriding the screen it is set
// up with.
class AlbumGridGeometry : public AlbumPickerTest, public ::testing::WithParamInterface<GeometryCase> {
protected:
    Screen device() const override { return GetParam().screen; }
};

TEST_P(AlbumGridGeometry, thumbnailsFourARowWithMarginsOfFourAndTenAssetsMakeThreeRows) {
    const GeometryCase& c = GetParam();
    auto* grid = open("相机胶卷", 3);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->imageSize, Size(c.side, c.side));
    EXPECT_EQ(grid->perRow(), 4);
    EXPECT_EQ(grid->margin(), 4);
    TableView& table = grid->tableView();
    // The table keeps three sections: the select-all row, a one-point row under it, and the
    // thumbnails. Thumbnail rows therefore have section 2 even when the first two sections are
    // empty, as they are here.
    ASSERT_EQ(table.numberOfSections(), 3);
    EXPECT_EQ(table.numberOfRows(0), 0);  // limits on: no select-all row
    EXPECT_EQ(table.numberOfRows(1), 0);
    ASSERT_EQ(table.numberOfRows(2), 3);
    std::vector<std::size_t> perRow;
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(table.rectForRow({2, r}).height(), c.rowHeight);
        // A table holds cells only for rows near the screen, so the row is scrolled into view
        // before its cell is examined.
        auto* cell = dynamic_cast<AssetGridCell*>(ui.scrollToRow(table, {2, r}));
        ASSERT_NE(cell, nullptr);
        perRow.push_back(cell->assets().size());
    }
    // Ten assets at four a row fill two rows and leave two for the third.
    EXPECT_EQ(perRow, (std::vector<std::size_t>{4, 4, 2}));
    // The loop ended on the last row, so the first is fetched afresh; a cell kept from earlier may
    // have been reused for another row.
    auto* first = ui.scrollToRow(table, {2, 0});
    ASSERT_NE(first, nullptr);
    auto& cell = dynamic_cast<AssetGridCell&>(*first);
    // Column i starts at 4 + i * (side + 4). On the 320 phone the fourth is at 4 + 3 * 79 = 241
    // and ends at 316, which leaves the last margin of 4.
    EXPECT_EQ(cell.thumbnailViews()[0]->frame(), Rect(4, 4, c.side, c.side));
    EXPECT_EQ(cell.thumbnailViews()[1]->frame(), Rect(8 + c.side, 4, c.side, c.side));
    EXPECT_EQ(cell.thumbnailViews()[3]->frame(), Rect(16 + 3 * c.side, 4, c.side, c.side));

    // The bar across the bottom, the strip and the done button in it.
    const double w = c.screen.points.width, h = c.screen.points.height;
    // On the 320 by 568 phone the bar starts at 524, the strip takes 240 of its width, and the
    // button runs from 245 to 315, so the two do not overlap and 5 points stay free at the right.
    EXPECT_EQ(inWindow(grid->bottomToolbar()), Rect(0, h - 44, w, 44));
    EXPECT_EQ(grid->bottomScrollVeiw().frame(), Rect(0, 0, w - 80, 44));
    EXPECT_EQ(grid->doneButton().frame(), Rect(w - 75, 4, 70, 36));
}

// The lambda turns each case's name into the test's suffix, so names must be unique and made of
// letters, digits and underscores. The second case takes the default screen, which is 375 points
// wide.
INSTANTIATE_TEST_SUITE_P(
    PhoneWidths, AlbumGridGeometry,
    ::testing::Values(GeometryCase{"w320", Screen{{320, 568}, 2, std::nullopt, "iPhone6,1", "9.3"}, 75, 79},
                      GeometryCase{"w375", Screen{}, 88.75, 92.75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AlbumPickerTest, theGridOpensScrolledToItsEnd) {
    // The album is enlarged before the picker reads it. Forty photos make ten rows of 92.75, or
    // 927.5 points, more than the screen can show, so there is something to scroll.
    writeAlbum("相机胶卷", 40);
    auto* grid = open("相机胶卷", 3);
    ASSERT_NE(grid, nullptr);
    TableView& table = grid->tableView();
    EXPECT_GT(table.contentSize().height, table.bounds().height());
    // The largest offset that does not run past the end: the bottom of the content meets the
    // bottom of the table.
    EXPECT_EQ(table.contentOffset().y, table.contentSize().height - table.bounds().height());
    const auto rows = table.indexPathsForVisibleRows();
    ASSERT_FALSE(rows.empty());
    // Ten rows, counted from 0, so the last is row 9 of the thumbnail section.
    EXPECT_EQ(rows.back(), (IndexPath{2, 9}));
    EXPECT_EQ(ui.findByAccessibilityLabel(camera(1)), nullptr);  // the first photos are off screen
}

TEST_F(AlbumPickerTest, atMostTheMaximumIsSelectedAndTheDoneButtonCountsFromTheMinimum) {
    auto* grid = open("相机胶卷", 3);
    ASSERT_NE(grid, nullptr);
    Button& done = grid->doneButton();
    // Nothing is selected and the minimum is 1, so the button is disabled and its title carries no
    // count.
    EXPECT_FALSE(done.isEnabled());
    EXPECT_EQ(done.currentTitle(), "完成");
    EXPECT_FALSE(grid->bottomToolbar().isHidden());
    // The done button is in the bottom bar here. With a maximum of one the places are exchanged:
    // the bar hides and the navigation bar gets the item.
    EXPECT_EQ(nav->topViewController()->navigationItem().rightBarButtonItem(), nullptr);

    // Photos 5, 2 and 9 are tapped out of album order, so the check of the selection can tell the
    // order of the taps from the order of the album.
    ASSERT_TRUE(tapAsset(*grid, camera(5)));
    EXPECT_TRUE(done.isEnabled());
    EXPECT_EQ(done.currentTitle(), "完成(1/3)");
    EXPECT_EQ(done.titleLabel().font().size, 14);

    ASSERT_TRUE(tapAsset(*grid, camera(2)));
    ASSERT_TRUE(tapAsset(*grid, camera(9)));
    EXPECT_EQ(done.currentTitle(), "完成(3/3)");
    // A fourth cannot be selected while three are.
    auto* fourth = thumbnail(*grid, camera(1));
    ASSERT_NE(fourth, nullptr);
    // The tap itself lands, so it returns true; what is refused is the selection. The view is
    // fetched first so that its mark can be read afterwards.
    ASSERT_TRUE(ui.tap(*fourth));
    EXPECT_FALSE(fourth->isSelected());
    EXPECT_EQ(selection(*grid), (std::vector<std::string>{camera(5), camera(2), camera(9)}));
    EXPECT_EQ(done.currentTitle(), "完成(3/3)");

    // Taking one back under the minimum disables the button again.
    ASSERT_TRUE(tapAsset(*grid, camera(5)));
    ASSERT_TRUE(tapAsset(*grid, camera(2)));
    ASSERT_TRUE(tapAsset(*grid, camera(9)));
    EXPECT_TRUE(selection(*grid).empty());
    EXPECT_FALSE(done.isEnabled());
    EXPECT_EQ(done.currentTitle(), "完成");
}

TEST_F(AlbumPickerTest, theDoneTitleShrinksToTheButtonButNotBelowTwelvePoints) {
    // The large maximum makes a title too long for the 70-point button at 14 points. The exact
    // size depends on how wide the font draws, so only the range from 12 up to but not including
    // 14 is checked.
    auto* grid = open("相机胶卷", 100000);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(tapAsset(*grid, camera(1)));
    Button& done = grid->doneButton();
    EXPECT_EQ(done.currentTitle(), "完成(1/100000)");
    const double size = done.titleLabel().font().size;
    EXPECT_LT(size, 14);
    EXPECT_GE(size, 12);
}

TEST_F(AlbumPickerTest, theStripShowsTheSelectionInOrderAndATapOnItTakesThePhotoOut) {
    auto* grid = open("相机胶卷", 3);
    ASSERT_NE(grid, nullptr);
    // Neither rising nor falling, so a strip sorted by photo number in either direction would
    // fail.
    for (int n : {7, 3, 10}) ASSERT_TRUE(tapAsset(*grid, camera(n)));
    EXPECT_EQ(strip(*grid), (std::vector<std::string>{camera(7), camera(3), camera(10)}));
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Slot i starts at 40 * i + 4, giving 4, 44 and 84. A thumbnail is 36 wide in a slot of
        // 40, and its tag is its position in the selection.
        EXPECT_EQ(grid->bottomThumbnails()[i]->frame(), Rect(40.0 * double(i) + 4, 4, 36, 36));
        EXPECT_EQ(grid->bottomThumbnails()[i]->tag(), int(i));
    }
    // Three slots of 40 by the height of the bar.
    EXPECT_EQ(grid->bottomScrollVeiw().contentSize(), Size(120, 44));

    // The strip's second thumbnail: that photo leaves, the others move left.
    ASSERT_TRUE(ui.tap(*grid->bottomThumbnails()[1]));
    // The frames are read only once the strip has come to rest.
    ui.settle();
    EXPECT_EQ(strip(*grid), (std::vector<std::string>{camera(7), camera(10)}));
    EXPECT_EQ(selection(*grid), (std::vector<std::string>{camera(7), camera(10)}));
    // Photo 10 moves from slot 2 at 84 to slot 1 at 44, and its tag drops from 2 to 1. Position
    // and tag have to change together, or the tag would no longer match the selection.
    EXPECT_EQ(grid->bottomThumbnails()[1]->frame(), Rect(44, 4, 36, 36));
    EXPECT_EQ(grid->bottomThumbnails()[1]->tag(), 1);
    EXPECT_EQ(grid->doneButton().currentTitle(), "完成(2/3)");
    // The grid's marks follow.
    auto* three = thumbnail(*grid, camera(3));
    // The grid's view is looked up after the removal, so this reads the mark now shown for the
    // photo.
    ASSERT_NE(three, nullptr);
    EXPECT_FALSE(three->isSelected());
    auto* seven = thumbnail(*grid, camera(7));
    ASSERT_NE(seven, nullptr);
    EXPECT_TRUE(seven->isSelected());

    // Deselecting in the grid takes its strip thumbnail out at the same position.
    ASSERT_TRUE(ui.tap(*seven));
    // The thumbnail on the left goes this time, so photo 10 has to move down to slot 0.
    ui.settle();
    EXPECT_EQ(strip(*grid), (std::vector<std::string>{camera(10)}));
    EXPECT_EQ(grid->bottomThumbnails()[0]->frame(), Rect(4, 4, 36, 36));
    EXPECT_EQ(grid->bottomThumbnails()[0]->tag(), 0);
}

// The selection outlives a single grid: it is made in one album, seen and added to in another, and
// found again in the first.
TEST_F(AlbumPickerTest, selectionsCarryAcrossAlbumsAndShowInTheStrip) {
    auto* grid = open("相机胶卷", 3);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(tapAsset(*grid, camera(4)));
    // Going back takes this grid off the stack, so its pointer is not used again; the same album
    // opened later gives another pointer.
    ASSERT_TRUE(tapBack());
    ui.settle();
    auto* travel = openAlbum("旅行");
    ASSERT_NE(travel, nullptr);
    // The strip shows the whole selection, so it includes a photo that is not in the album on
    // screen.
    EXPECT_EQ(strip(*travel), (std::vector<std::string>{camera(4)}));
    EXPECT_EQ(travel->doneButton().currentTitle(), "完成(1/3)");
    ASSERT_TRUE(tapAsset(*travel, "旅行/IMG_0002.png"));
    EXPECT_EQ(strip(*travel), (std::vector<std::string>{camera(4), "旅行/IMG_0002.png"}));

    // Back in the first album, its photo is still marked.
    ASSERT_TRUE(tapBack());
    ui.settle();
    auto* again = openAlbum("相机胶卷");
    ASSERT_NE(again, nullptr);
    auto* four = thumbnail(*again, camera(4));
    ASSERT_NE(four, nullptr);
    EXPECT_TRUE(four->isSelected());
    // The count takes in both albums: one photo from each, against a maximum of 3.
    EXPECT_EQ(again->doneButton().currentTitle(), "完成(2/3)");
}

TEST_F(AlbumPickerTest, withAMaximumOfOneTheBarHidesAndTheDoneItemFollowsTheSelection) {
    auto* grid = open("相机胶卷", 1);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->bottomToolbar().isHidden());
    // The item is fetched once and kept, so the checks below also require the grid to enable this
    // same item and not put a new one in its place.
    auto item = grid->navigationItem().rightBarButtonItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->title(), "完成");
    EXPECT_FALSE(item->isEnabled());

    ASSERT_TRUE(tapAsset(*grid, camera(3)));
    EXPECT_TRUE(item->isEnabled());
    ASSERT_TRUE(tapAsset(*grid, camera(6)));  // replaces the selection
    // With a larger maximum a tap too many is refused; with a maximum of one it replaces the
    // earlier choice, and the earlier photo loses its mark.
    EXPECT_EQ(selection(*grid), (std::vector<std::string>{camera(6)}));
    auto* three = thumbnail(*grid, camera(3));
    ASSERT_NE(three, nullptr);
    EXPECT_FALSE(three->isSelected());

    ASSERT_TRUE(ui.tap("完成"));
    ui.settle();
    // Multiple selection is still allowed, so the result is a vector holding one asset and not a
    // bare asset.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will finish", "finished with 1"}));
}

TEST_F(AlbumPickerTest, theFooterCountsTheAlbumsPhotosAndVideosByFilter) {
    struct Case {
        int filter;
        const char* text;
    };
    // The same album of 12 photos and 2 movies is opened with a new picker for each filter, so the
    // text depends on the filter alone.
    for (const Case& c : {Case{0, "12张照片 2段视频"}, Case{1, "12张照片"}, Case{2, "2段视频"}}) {
        SCOPED_TRACE(c.filter);
        auto* grid = open("旅行", 3, c.filter);
        ASSERT_NE(grid, nullptr);
        // The cast is null for any other kind of footer, which separates the counting footer from
        // the plain spacer used when there are no texts.
        auto* footer = dynamic_cast<AssetCountFooterView*>(grid->tableView().tableFooterView().get());
        ASSERT_NE(footer, nullptr);
        EXPECT_EQ(footer->titleLabel().text(), c.text);
        EXPECT_EQ(footer->frame().size, Size(375, 44));
    }
    // A delegate without the count texts: an empty footer 4 high.
    delegate->countTexts = false;
    // The album is opened again because the switch has to be off when the new grid asks for its
    // footer texts.
    auto* grid = open("旅行", 3);
    ASSERT_NE(grid, nullptr);
    auto footer = grid->tableView().tableFooterView();
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(dynamic_cast<AssetCountFooterView*>(footer.get()), nullptr);
    EXPECT_EQ(footer->frame().height(), 4);
}

TEST_F(AlbumPickerTest, doneSendsTheAssetsInTheOrderOfSelectionBehindAWaitingIcon) {
    auto* grid = open("相机胶卷", 5);
    ASSERT_NE(grid, nullptr);
    for (int n : {9, 2, 6}) ASSERT_TRUE(tapAsset(*grid, camera(n)));
    // The waiting icon is up, drawn on an earlier turn, before the photos are read.
    bool iconShown = false;
    // The hook refers to local variables, so it must run before the test returns; the button tap
    // and the turn after it see to that.
    delegate->onWillFinish = [&] {
        View* icon = grid->waitingIcon();
        iconShown = icon && ui.isOnScreen(*icon);
        if (icon) {
            // The icon is centred across the 375-point screen, 187.5 - 30 = 157.5 from the left,
            // and its bottom edge lies on the middle of the view.
            EXPECT_EQ(icon->frame(), Rect(187.5 - 30, grid->view()->bounds().height() / 2 - 60, 60, 60));
        }
    };
    ASSERT_TRUE(ui.tap(grid->doneButton()));
    // Runs the work that is already due, without moving the clock on, so that the results have
    // been delivered before the checks.
    advance(0);
    // This fails as well if the hook did not run at all, since the flag starts out false.
    EXPECT_TRUE(iconShown);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will finish", "finished with 3"}));
    // The icon is hidden but still held by the grid, so it can be asked for after the work is
    // done.
    EXPECT_TRUE(grid->waitingIcon()->isHidden());
    ASSERT_EQ(delegate->media.size(), 3u);
    AssetLibrary library;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int n = std::vector<int>{9, 2, 6}[i];
        // A library made here gives the same reference URL for the same path, so the URLs can be
        // compared without the picker's own asset objects.
        EXPECT_EQ(delegate->media[i].referenceURL, library.assetAtPath(camera(n))->referenceURL());
        EXPECT_EQ(delegate->media[i].mediaType, AssetType::Photo);
        ASSERT_NE(delegate->media[i].originalImage, nullptr);
        // The fixture gives each photo its own colour, so this pixel shows that the image belongs
        // to photo n and not just that the URL does.
        EXPECT_EQ(pixelAt(*delegate->media[i].originalImage, {5, 5}).rgba8(), photoColour(n).rgba8());
    }
}

TEST_F(AlbumPickerTest, singleSelectionReportsTheTappedAssetAtOnce) {
    // Built by hand because openList turns multiple selection on; left alone, the picker takes a
    // single asset.
    list = std::make_shared<PeloImagePickerController>();
    list->setDelegate(delegate);
    nav = show(std::make_shared<NavigationController>(list));
    ui.settle();
    auto* grid = openAlbum("相机胶卷");
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(tapAsset(*grid, camera(8)));
    // The tap on the photo is enough: no done button is pressed, and the result is a bare asset.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"will finish", "finished with one"}));
    ASSERT_EQ(delegate->media.size(), 1u);
    EXPECT_EQ(delegate->media[0].referenceURL, AssetLibrary().assetAtPath(camera(8))->referenceURL());
}

TEST_F(AlbumPickerTest, withoutLimitsTheSelectAllRowSelectsAndDeselectsTheAlbum) {
    // Set before the picker opens, so the row has its two titles when the grid is built.
    delegate->selectAllTexts = true;
    list = std::make_shared<PeloImagePickerController>();
    list->setDelegate(delegate);
    list->setAllowsMultipleSelection(true);
    // Twenty is above the album's ten photos, so selecting them all stays under it. Unlike
    // openList, the two limit switches are left alone, which is what lets the select-all row
    // appear.
    list->maximumNumberOfSelection = 20;
    nav = show(std::make_shared<NavigationController>(list));
    ui.settle();
    auto* grid = openAlbum("相机胶卷");
    ASSERT_NE(grid, nullptr);
    TableView& table = grid->tableView();
    EXPECT_EQ(table.numberOfRows(0), 1);
    EXPECT_EQ(table.numberOfRows(1), 1);
    EXPECT_EQ(table.rectForRow({0, 0}).height(), 44);
    // The second section is a thin line between the select-all row and the thumbnails.
    EXPECT_EQ(table.rectForRow({1, 0}).height(), 1);
    // One row does both jobs: the first tap selects the ten photos and changes the title to the
    // deselecting one, and the second undoes both.
    ASSERT_TRUE(ui.tapRow(table, {0, 0}));
    ui.settle();
    EXPECT_EQ(grid->selectedAssets->count(), 10u);
    EXPECT_TRUE(grid->doneButton().isEnabled());  // no minimum: enabled with a selection
    EXPECT_TRUE(ui.shows("全部取消"));
    ASSERT_TRUE(ui.tapRow(table, {0, 0}));
    ui.settle();
    EXPECT_TRUE(grid->selectedAssets->empty());
    EXPECT_FALSE(grid->doneButton().isEnabled());
    EXPECT_TRUE(ui.shows("全部选择"));
}

TEST_F(AlbumPickerTest, snapshotOfTheGridWithThreePhotosSelected) {
    auto* grid = open("相机胶卷", 3);
    ASSERT_NE(grid, nullptr);
    // The order of these taps decides which colour is expected in which slot of the strip further
    // down.
    for (int n : {10, 7, 8}) ASSERT_TRUE(tapAsset(*grid, camera(n)));
    ui.settle();
    // Written to the working directory and left there, with its path printed, so that the picture
    // can be looked at after a run.
    const auto shot = std::filesystem::current_path() / "AlbumPickerTest-grid@2x.png";
    ASSERT_TRUE(ui.snapshot(shot));
    std::cout << "snapshot: " << shot.string() << "\n";
    auto image = Image::fromFile(shot);
    ASSERT_TRUE(image);
    // The size is in points, so the coordinates below are the same as those of the views.
    EXPECT_EQ(image->size(), Size(375, 667));
    EXPECT_EQ(pixelAt(*image, {300, 40}).rgba8(), Color::black().rgba8());  // the picker's black bar
    // The grid ends at the bar: photo 9, the first of the last row, in the middle of its thumbnail.
    auto* nine = thumbnail(*grid, camera(9));
    ASSERT_NE(nine, nullptr);
    const Rect r9 = inWindow(*nine);
    EXPECT_EQ(pixelAt(*image, {r9.x() + 20, r9.maxY() - 20}).rgba8(), photoColour(9).rgba8());
    // Photo 10 is selected: the check mark in its top right corner.
    auto* ten = thumbnail(*grid, camera(10));
    ASSERT_NE(ten, nullptr);
    const Rect r10 = inWindow(*ten);
    // A point 14 in from the top and right edges falls inside the check mark and not on the
    // photo's own colour.
    EXPECT_EQ(pixelAt(*image, {r10.maxX() - 14, r10.y() + 14}).rgba8(), AssetThumbnailView::checkColor().rgba8());
    // The strip: photo 10, then 7 and 8, on the white bar; the done button in the accent colour.
    EXPECT_EQ(pixelAt(*image, {22, 667 - 22}).rgba8(), photoColour(10).rgba8());
    // Slot centres are at 4 + 18 = 22, then 62 and 102, and 22 up from the bottom is the middle of
    // the 44-point bar.
    EXPECT_EQ(pixelAt(*image, {62, 667 - 22}).rgba8(), photoColour(7).rgba8());
    EXPECT_EQ(pixelAt(*image, {102, 667 - 22}).rgba8(), photoColour(8).rgba8());
    // At 200 the sample is past the third slot, which ends at 120, and short of the done button,
    // which starts at 300.
    EXPECT_EQ(pixelAt(*image, {200, 667 - 22}).rgba8(), Color::whiteColor().rgba8());
    // The button covers 300 to 370 across and 627 to 663 down. The sample at 305, 629 is near its
    // top left corner, away from the title in the middle.
    EXPECT_EQ(pixelAt(*image, {375 - 70, 667 - 38}).rgba8(), Color::rgb(126, 206, 244).rgba8());
}

TEST_F(AlbumPickerTest, snapshotOfTheAlbumList) {
    openList(3);
    const auto shot = std::filesystem::current_path() / "AlbumPickerTest-list@2x.png";
    ASSERT_TRUE(ui.snapshot(shot));
    std::cout << "snapshot: " << shot.string() << "\n";
    auto image = Image::fromFile(shot);
    ASSERT_TRUE(image);
    // Two rows of 56 under the bar; each poster is the album's last photo.
    auto* saved = ui.findByAccessibilityLabel("相机胶卷");
    auto* travel = ui.findByAccessibilityLabel("旅行");
    ASSERT_NE(saved, nullptr);
    ASSERT_NE(travel, nullptr);
    // The rows start below the 64-point navigation bar, so the first covers 64 to 120 and the
    // second 120 to 176.
    EXPECT_EQ(inWindow(*saved), Rect(0, 64, 375, 56));
    EXPECT_EQ(inWindow(*travel), Rect(0, 120, 375, 56));
    const Rect p = inWindow(dynamic_cast<TableViewCell&>(*saved).imageView());
    EXPECT_GT(p.width(), 20);
    // The album has ten photos, so its last is photo 10 and the poster must have that colour.
    EXPECT_EQ(pixelAt(*image, {p.midX(), p.midY()}).rgba8(), photoColour(10).rgba8());
    // The travel album ends with a movie: its poster is the dark movie thumbnail.
    const Rect q = inWindow(dynamic_cast<TableViewCell&>(*travel).imageView());
    EXPECT_LT(pixelAt(*image, {q.midX() - q.width() / 4, q.midY()}).r, 0.3);
    EXPECT_EQ(pixelAt(*image, {300, 40}).rgba8(), Color::black().rgba8());
    // Below the albums the list is blank: no lines of empty rows.
    for (double y = 180; y < 667; y += 0.5) {
        ASSERT_EQ(pixelAt(*image, {200, y}).rgba8(), Color::whiteColor().rgba8()) << y;
    }
}

}  // namespace
