/*
 * Computes the frames of a mood diary row from the post's text, images and counts and the screen
 * width. layoutDiaryCell places the text and the photo grid, then hands the y below them to
 * layoutDiaryBottomRow, which gets the counts from layoutDiaryCounts. These two can also be called
 * alone, since they need just a y and the count texts. The moments layout takes its number of
 * photos from here too, so a change to diaryShownPhotoCount moves both kinds of row.
 */
#include "diary/MoodDiaryCellLayout.h"

#include <algorithm>

#include "diary/HomeMoodDiaryModel.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Font;
using platform::Rect;

namespace {

// L and T: the size of the widest time text in the 12-pt font.
platform::Size diaryTimeSize() {
    // Measured on the first call and then reused, so every row shares one line height whatever its
    // own time text is.
    static const platform::Size size = platform::textSize("1970年 00月00日 00:00", Font::system(12));
    return size;
}

// Three photos, two gaps of 20 and a margin of 10 on each side fill W: at 375, S is 105, the
// columns start at 10, 135 and 260, and the last ends at 365.
double diaryPhotoSide(double W) { return (W - 60) / 3; }

int diaryPhotoRows(int shown) { return (shown + 2) / 3; }

}  // namespace

int diaryPhotoCount(const std::string& images) { return static_cast<int>(diaryImageUrls(images).size()); }

// The frames and the row's height both count with this limit; with the full count, 12 photos would
// reserve four rows where three are shown.
int diaryShownPhotoCount(const std::string& images) { return std::min(diaryPhotoCount(images), kDiaryMostPhotos); }

double diaryTextHeight(std::string_view text, double W) {
    // The W - 30 must stay equal to the width of the text frame in layoutDiaryCell, or the
    // measured lines differ from those drawn.
    return platform::boundingRect(text, {W - 30, 0}, Font::system(14)).height();
}

double diaryCountWidth(std::string_view text) {
    return platform::boundingRect(text, {0, diaryTimeSize().height}, Font::system(12)).width();
}

DiaryCountsLayout layoutDiaryCounts(double bottomRowY, std::string_view views, std::string_view likes, bool own,
                                    double W) {
    const double L = diaryTimeSize().height;
    // An own post leaves room for the delete button and a gap of 20. With W = 375 and L = 11 the
    // button starts at 354, so the counts end at 334; on another user's post they end at 355.
    const double end = own ? (W - 10 - L) - 20 : W - 20;
    DiaryCountsLayout counts;
    const double viewsWidth = diaryCountWidth(views);
    counts.viewsLabel = Rect(end - viewsWidth, bottomRowY, viewsWidth, L);
    const double iconWidth = L * 14 / 11;
    counts.viewsIcon = Rect(counts.viewsLabel.x() - 6 - iconWidth, bottomRowY, iconWidth, L);
    const double likesWidth = diaryCountWidth(likes);
    counts.likeLabel = Rect(counts.viewsIcon.x() - 20 - likesWidth, bottomRowY, likesWidth, L);
    counts.likeButton = Rect(counts.likeLabel.x() - 6 - L, bottomRowY, L, L);
    return counts;
}

DiaryBottomRowLayout layoutDiaryBottomRow(double y, std::string_view views, std::string_view likes, bool own,
                                          double W) {
    DiaryBottomRowLayout row;
    row.L = diaryTimeSize().height;
    row.T = diaryTimeSize().width;
    // Given for every post, own or not; whether the button is in the row is the cell's decision.
    row.deleteButton = Rect(W - 10 - row.L, y, row.L, row.L);
    row.time = Rect(10, y, row.T + 3, row.L);
    row.counts = layoutDiaryCounts(y, views, likes, own, W);
    row.band = Rect(0, row.time.maxY() + 10, W, 10);
    return row;
}

DiaryCellLayout layoutDiaryCell(const std::string& dyname, const std::string& images, std::string_view views,
                                std::string_view likes, bool own, double W) {
    DiaryCellLayout layout;
    layout.S = diaryPhotoSide(W);
    layout.L = diaryTimeSize().height;
    layout.T = diaryTimeSize().width;
    const double S = layout.S;
    layout.text = Rect(10, 20, W - 30, dyname.empty() ? 0 : diaryTextHeight(dyname, W));
    const double textBottom = layout.text.maxY();
    const int shown = diaryShownPhotoCount(images);
    for (int i = 0; i < shown; ++i) {
        // Photos start 16.67 below the text, while the bottom row is reckoned from 10 below it, so
        // the last photo ends 3.33 above that row.
        layout.photos.push_back(Rect(10 + (i % 3) * (S + 20), textBottom + 16.67 + (i / 3) * (S + 10), S, S));
    }
    // With W = 375, a text 34 high and four photos: textBottom is 54, and the row sits at 54 + 10
    // + 2 × 115 = 294.
    layout.bottomRowY = textBottom + 10 + diaryPhotoRows(shown) * (S + 10);
    const DiaryBottomRowLayout row = layoutDiaryBottomRow(layout.bottomRowY, views, likes, own, W);
    layout.deleteButton = row.deleteButton;
    layout.time = row.time;
    layout.counts = row.counts;
    layout.band = row.band;
    layout.height = diaryRowHeight(dyname, images, W);
    return layout;
}

// Takes the same text, images and W as layoutDiaryCell, which calls it for its own height, so a
// list and a laid-out row get one answer. The example there gives 230 + 64 + 20 = 314.
double diaryRowHeight(const std::string& dyname, const std::string& images, double W) {
    const int rows = diaryPhotoRows(diaryShownPhotoCount(images));
    return rows * (diaryPhotoSide(W) + 10) + (diaryTextHeight(dyname, W) + 30) + 10 + 10;
}

}  // namespace muyou
