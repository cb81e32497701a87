#pragma once
// Where everything of a diary row goes, as a function of the post and the screen width W, so
// that the row, its height and the tests agree without a window.
//
// S = (W - 60) / 3 is the side of a photo; L and T are the height and width of
// "1970年 00月00日 00:00" in the 12-pt system font (the bottom row's height, the time's width).
// The text (14 pt, W - 30 wide) starts at (10, 20); photos follow in three columns, x = 10 +
// col × (S + 20), y = text bottom + 16.67 + row × (S + 10); the bottom row (time, counts,
// delete) is at text bottom + 10 + rows × (S + 10). The counts run from the right: the view count
// ends 20 before the delete button (own posts) or the screen's edge (others'), the views icon
// (L × 14 / 11 wide) 6 before it, the like count 20 before the icon, the like button (L × L) 6
// before that; each count is as wide as its text. A post shows at most nine photos, and its
// height counts the rows of the photos it shows: rows × (S + 10) + text height + 50.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Geometry.h"

namespace muyou {

inline constexpr int kDiaryMostPhotos = 9;

struct DiaryCountsLayout {
    platform::Rect viewsLabel, viewsIcon, likeLabel, likeButton;
};

// The bottom row at `y`: the time, the delete button, the counts and the band under them.
struct DiaryBottomRowLayout {
    double L = 0, T = 0;
    platform::Rect deleteButton, time;
    DiaryCountsLayout counts;
    platform::Rect band;
};

struct DiaryCellLayout {
    double S = 0, L = 0, T = 0;
    platform::Rect text;
    std::vector<platform::Rect> photos;  // one per photo shown
    double bottomRowY = 0;
    platform::Rect deleteButton, time;
    DiaryCountsLayout counts;
    platform::Rect band;
    double height = 0;  // the row's
};

// The number of photos a post's "images" names (a last empty element is none), and how many of
// them the row shows.
int diaryPhotoCount(const std::string& images);
int diaryShownPhotoCount(const std::string& images);

// The text's height in the 14-pt system font at width W - 30 (heightForString), and a count's
// width in the 12-pt font (widthForString).
double diaryTextHeight(std::string_view text, double W);
double diaryCountWidth(std::string_view text);

DiaryCountsLayout layoutDiaryCounts(double bottomRowY, std::string_view views, std::string_view likes, bool own,
                                    double W);
DiaryBottomRowLayout layoutDiaryBottomRow(double y, std::string_view views, std::string_view likes, bool own,
                                          double W);
DiaryCellLayout layoutDiaryCell(const std::string& dyname, const std::string& images, std::string_view views,
                                std::string_view likes, bool own, double W);
double diaryRowHeight(const std::string& dyname, const std::string& images, double W);

}  // namespace muyou
