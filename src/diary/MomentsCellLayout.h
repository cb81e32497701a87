#pragma once
// Where everything of a moments row goes, as a function of the post and the screen width W, so
// that the row, its height and the tests agree without a window.
//
// T and tw are the height and width of "00月00日 00:00" in the 14-pt system font; H is the
// post's text height in the 19-pt font wrapped at W - 80; S = (W - 120) / 3 is the side of a
// photo. The text sits at (70, 80); photo i at x = 70 + (S + 20) × (i mod 3), y = 80 + H + 10 +
// (S + 10) × (i div 3); the time and counts line at B = 80 + H + 10 + rows × (S + 10). The
// counts run from the right: the view count ends 20 from the edge, the views icon (T × 14 / 11
// wide) 6 before it, the like count 20 before the icon, the like button (T × T) 6 before that;
// each count is as wide as its text. A row shows at most nine photos, and its height counts the
// rows of the photos it shows: rows × (S + 10) + H + 125.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Geometry.h"

namespace muyou {

struct MomentsLikeLayout {
    platform::Rect likeLabel, likeButton;
};

struct MomentsCountsLayout {
    platform::Rect viewsLabel, viewsIcon;
    MomentsLikeLayout like;
};

struct MomentsCellLayout {
    double S = 0, T = 0, H = 0, B = 0;
    platform::Rect text;
    std::vector<platform::Rect> photos;  // one per photo shown
    platform::Rect time;
    MomentsCountsLayout counts;
    platform::Rect band;
    double height = 0;  // the row's
};

// The text's height (heightForString) and a count's width (widthForString).
double momentsTextHeight(std::string_view text, double W);
double momentsCountWidth(std::string_view text);

// The like count and button left of the views icon, on the line at `B`.
MomentsLikeLayout layoutMomentsLike(double B, std::string_view likes, const platform::Rect& viewsIcon);
MomentsCountsLayout layoutMomentsCounts(double B, std::string_view views, std::string_view likes, double W);
MomentsCellLayout layoutMomentsCell(const std::string& dyname, const std::string& images, std::string_view views,
                                    std::string_view likes, double W);
double momentsRowHeight(const std::string& dyname, const std::string& images, double W);

}  // namespace muyou
