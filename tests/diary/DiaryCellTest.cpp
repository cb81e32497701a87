// The diary row's layout at the default 375-point width (photo side S = 105), as a function of
// the post, and the row itself filled from a record.

#include <gtest/gtest.h>

#include "DiaryFixture.h"
#include "diary/MoodDiaryCellLayout.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/web/ImageDownloader.h"

namespace muyou::test {
namespace {

// Checks the row in two stages: first the layout functions alone, where frames follow by
// arithmetic from the text, the images and the counts, then real cells filled from JSON records.
// The cell tests use DiaryFixture's loopback server when actual pictures are needed and read the
// buttons and labels after finishRequests(). The expected numbers hold for a width of 375, so
// changing that width means working out the photo side again.
constexpr double kDiaryCellWidth = 375;
// Three photos with gaps of 20 and side margins of 10 fill the row: (375 - 2 * 10 - 2 * 20) / 3 =
// 105.
constexpr double kDiaryPhotoSide = 105;

// Joins `count` URLs with commas and can add a closing comma, the form in which some images texts
// arrive. A count of 0 gives an empty text, with or without trailingComma.
std::string diaryUrls(int count, bool trailingComma) {
    std::string images;
    for (int i = 0; i < count; ++i) images += (i ? "," : "") + std::string("http://127.0.0.1:1/p") + std::to_string(i) + ".jpg";
    return trailingComma && count ? images + "," : images;
}

}  // namespace

TEST(DiaryCellLayout, photosRowsAndHeightFollowTheImagesText) {
    const std::string text = "今天去看了海，风很大，心情很好。";
    // The text height is measured, not written down, so the expected frames below are stated
    // relative to it.
    const double h = diaryTextHeight(text, kDiaryCellWidth);
    ASSERT_GT(h, 0);
    struct Case {
        const char* what;
        std::string images;
        // Three photos go in a row and at most nine are shown: 4 photos need 2 rows, and 12 URLs
        // give 9 photos in 3 rows.
        int shown, rows;
    };
    const std::vector<Case> cases = {
        {"no photos", "", 0, 0},
        {"two URLs ending in a comma", "a,b,", 2, 1},
        {"three", diaryUrls(3, false), 3, 1},
        {"four ending in a comma", diaryUrls(4, true), 4, 2},
        {"nine", diaryUrls(9, true), 9, 3},
        {"twelve show nine", diaryUrls(12, false), 9, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto layout = layoutDiaryCell(text, c.images, "3", "7", true, kDiaryCellWidth);
        EXPECT_DOUBLE_EQ(layout.S, kDiaryPhotoSide);
        ASSERT_EQ(static_cast<int>(layout.photos.size()), c.shown);
        // Each row of photos adds 105 + 10. Four photos take 2 rows, so the height is h + 280 and
        // the bottom row starts at h + 260.
        EXPECT_NEAR(layout.height, c.rows * (kDiaryPhotoSide + 10) + h + 50, 1e-9);
        // The height computed on its own must equal the layout's, or a row would be sized
        // differently from its contents.
        EXPECT_DOUBLE_EQ(diaryRowHeight(text, c.images, kDiaryCellWidth), layout.height);
        EXPECT_NEAR(layout.bottomRowY, 20 + h + 10 + c.rows * (kDiaryPhotoSide + 10), 1e-9);
        // The third photo closes the first row at x 260 and y h + 36.67; the fourth starts the
        // second row at x 10, 115 lower.
        if (c.shown >= 4) {
            EXPECT_DOUBLE_EQ(layout.photos[3].x(), 10);
            EXPECT_NEAR(layout.photos[3].y(), 20 + h + 16.67 + kDiaryPhotoSide + 10, 1e-9);
            EXPECT_DOUBLE_EQ(layout.photos[2].x(), 10 + 2 * (kDiaryPhotoSide + 20));
            EXPECT_NEAR(layout.photos[2].y(), 20 + h + 16.67, 1e-9);
            EXPECT_DOUBLE_EQ(layout.photos[2].width(), kDiaryPhotoSide);
        }
    }
}

TEST(DiaryCellLayout, theCountsRunFromTheDeleteButtonOrTheScreensEdge) {
    // The "3" is the views text and the "7" the likes text; the flag says whether the row has a
    // delete button.
    const auto own = layoutDiaryCell("x", "", "3", "7", true, kDiaryCellWidth);
    const auto other = layoutDiaryCell("x", "", "3", "7", false, kDiaryCellWidth);
    const double L = own.L;
    EXPECT_EQ(own.deleteButton, platform::Rect(kDiaryCellWidth - 10 - L, own.bottomRowY, L, L));
    EXPECT_DOUBLE_EQ(own.counts.viewsLabel.maxX(), own.deleteButton.x() - 20);
    EXPECT_DOUBLE_EQ(other.counts.viewsLabel.maxX(), kDiaryCellWidth - 20);
    // The frames are chained from right to left, so both layouts keep the same gaps and differ
    // only in where the views label ends.
    for (const auto* layout : {&own, &other}) {
        const auto& c = layout->counts;
        EXPECT_DOUBLE_EQ(c.viewsIcon.maxX(), c.viewsLabel.x() - 6);
        EXPECT_DOUBLE_EQ(c.viewsIcon.width(), L * 14 / 11);
        EXPECT_DOUBLE_EQ(c.likeLabel.maxX(), c.viewsIcon.x() - 20);
        EXPECT_EQ(c.likeButton, platform::Rect(c.likeLabel.x() - 6 - L, layout->bottomRowY, L, L));
    }
    // A longer count is wider and moves what lies left of it.
    const auto more = layoutDiaryCounts(own.bottomRowY, "3", "1234", true, kDiaryCellWidth);
    EXPECT_GT(more.likeLabel.width(), own.counts.likeLabel.width());
    EXPECT_LT(more.likeButton.x(), own.counts.likeButton.x());
}

class DiaryCellRow : public DiaryFixture {
protected:
    // Builds a cell outside any list. The user ID is set after the record, so the cell has to
    // update its delete button and counts at that point; an empty ID stands for the own diary.
    std::shared_ptr<MoodDiaryCell1> fill(const std::string& json, const std::string& userID) {
        auto cell = platform::View::make<MoodDiaryCell1>();
        cell->setDiaryModel(HomeMoodDiaryModel::fromReply(platform::Json::parse(json)));
        cell->setUserID(userID);
        return cell;
    }
    int shownPhotos(const MoodDiaryCell1& cell) {
        int shown = 0;
        // A photo button that is not shown stays in btnArray without a superview, so the array's
        // size would not tell how many are visible.
        for (const auto& button : cell.btnArray()) shown += button->superview() != nullptr;
        return shown;
    }
};

TEST_F(DiaryCellRow, aReusedRowShowsOnlyTheNewPostsPhotosAndNeverMoreThanNine) {
    auto cell = fill(post(1, "很多照片", diaryUrls(12, false)), "");
    EXPECT_EQ(shownPhotos(*cell), 9);
    // The URLs beyond the ninth are kept in the array although no button shows them.
    EXPECT_EQ(cell->imagesArray().size(), 12u);
    EXPECT_EQ(cell->n(), 3);
    // The labels cross the field names: browseLabel shows praiseCount (3 in the default record)
    // and supportLabel shows readCount (7).
    EXPECT_EQ(cell->browseLabel().text(), "3");
    EXPECT_EQ(cell->supportLabel().text(), "7");
    EXPECT_NE(cell->delButton().superview(), nullptr);

    // The tail replaces the default counts, so this record has no readCount. The label must fall
    // to 0 and not keep the 7 of the previous post, and the closing comma must not add a third
    // photo.
    cell->setDiaryModel(HomeMoodDiaryModel::fromReply(platform::Json::parse(post(2, "两张", "a,b,", R"("isPraise":1)"))));
    EXPECT_EQ(shownPhotos(*cell), 2);
    EXPECT_EQ(cell->supportLabel().text(), "0");
    EXPECT_EQ(imageName(cell->supportBtn()), "zan-dianji");

    // The block the list calls after a like or an unlike.
    cell->supportBtn().myButtonBlock(-1);
    EXPECT_EQ(cell->supportLabel().text(), "-1");
    EXPECT_EQ(imageName(cell->supportBtn()), "zan-weidianji");
}

TEST_F(DiaryCellRow, eachPhotoFillsItsButtonCroppedToItsSquare) {
    // One picture is wider than the square and the other taller, so cropping is checked in both
    // directions.
    const std::string wide = servePicture("wide.png", platform::Color::rgb(250, 120, 80), {800, 600});
    const std::string tall = servePicture("tall.png", platform::Color::rgb(80, 160, 240), {300, 1200});
    auto cell = fill(post(1, "两张", wide + "," + tall + ","), "");
    finishRequests();
    ASSERT_EQ(shownPhotos(*cell), 2);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        platform::Button& button = *cell->btnArray()[std::size_t(i)];
        // The image view's frame is current only after layout, so layout is forced before the
        // frames are compared.
        button.layoutIfNeeded();
        ASSERT_TRUE(button.currentImage());
        EXPECT_EQ(button.currentImage()->name(), "") << "the photo, not the placeholder";
        EXPECT_EQ(button.imageView().frame(), button.bounds());
        EXPECT_EQ(button.imageView().contentMode(), platform::ContentMode::ScaleAspectFill);
        // Aspect fill lets the picture run past the square; clipping to the bounds is what cuts it
        // off.
        EXPECT_TRUE(button.clipsToBounds());
    }
}

TEST_F(DiaryCellRow, aLargePhotoIsDecodedAndKeptAtTheSizeItsButtonShows) {
    // A camera-sized JPEG (the decoder scales it while decoding) and a PNG (decoded whole, then drawn down).
    const auto jpeg = platform::Image::solid(platform::Color::rgb(60, 140, 90), {3200, 2400})->jpegData(0.5);
    api.route("pics/large.jpg", platform::test::Reply::text(std::string(jpeg.begin(), jpeg.end()), "image/jpeg"));
    const std::string large = api.baseUrl() + "pics/large.jpg";
    const std::string tall = servePicture("tall.png", platform::Color::rgb(80, 160, 240), {400, 1600});
    auto cell = fill(post(1, "两张", large + "," + tall), "");
    finishRequests();
    ASSERT_EQ(shownPhotos(*cell), 2);
    // 105 points at scale 2 make 210 pixels. The shorter side decides whether the square is
    // covered, so it must lie between 210 and 420: the JPEG's 2400 reduced to an eighth gives 300
    // and passes, while a quarter gives 600 and fails.
    const double shown = kDiaryPhotoSide * 2;  // the button's side in pixels at scale 2
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const platform::Button& button = *cell->btnArray()[std::size_t(i)];
        const auto image = button.currentImage();
        ASSERT_TRUE(image);
        ASSERT_EQ(image->name(), "") << "the photo, not the placeholder";
        EXPECT_GE(std::min(image->pixelWidth(), image->pixelHeight()), shown) << "it still covers the button";
        EXPECT_LE(std::min(image->pixelWidth(), image->pixelHeight()), 2 * shown) << "at most twice the button's pixels";
        EXPECT_NEAR(double(image->pixelWidth()) / image->pixelHeight(), i == 0 ? 4.0 / 3 : 0.25, 0.01)
            << "the proportions kept";
        const std::string url = i == 0 ? large : tall;
        // The memory cache is asked by URL and size. The same image must come back for 210 by 210,
        // and a lookup without a size must find nothing.
        EXPECT_EQ(platform::ImageDownloader::shared().memoryImage(url, {shown, shown}), image) << "kept at that size";
        EXPECT_EQ(platform::ImageDownloader::shared().memoryImage(url), nullptr) << "never decoded whole";
    }
}

TEST_F(DiaryCellRow, aReusedRowForAPostWithoutATimeShowsNoTime) {
    auto cell = fill(post(1, "有时间"), "");
    // The first record must show a time, or the empty label below would prove nothing. The second
    // is written out in full because post() puts a createTime in its records.
    ASSERT_FALSE(cell->timeLabel().text().empty());
    cell->setDiaryModel(HomeMoodDiaryModel::fromReply(
        platform::Json::parse(R"({"_id":2,"dyname":"没有时间","images":"","readCount":1,"praiseCount":0})")));
    EXPECT_EQ(cell->timeLabel().text(), "");
}

TEST_F(DiaryCellRow, anotherUsersPostHasNoDeleteButtonAndItsCountsEndTwentyFromTheEdge) {
    // The signed-in user has ID 1, so "6" makes this someone else's post. Without a delete button
    // the views label ends at 355.
    auto cell = fill(post(1, "别人的"), "6");
    EXPECT_EQ(cell->delButton().superview(), nullptr);
    EXPECT_DOUBLE_EQ(cell->browseLabel().frame().maxX(), kDiaryCellWidth - 20);
    EXPECT_EQ(cell->timeLabel().text().empty(), false);
}

}  // namespace muyou::test
