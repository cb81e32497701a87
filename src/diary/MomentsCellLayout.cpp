/*
 * Turns a moments post and a screen width into the frames and height of its row, without touching
 * a view. layoutMomentsCell works downwards: the text's height, the photo grid under it, then the
 * line at B, which layoutMomentsCounts fills from the right edge. layoutMomentsLike is a step of
 * its own, so the like pair can be placed again against a views icon that already has its frame.
 * The size of one line is measured once and kept.
 */
#include "diary/MomentsCellLayout.h"

#include "diary/MoodDiaryCellLayout.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Font;
using platform::Rect;

namespace {

// T and tw: one line of a count or of the time in the 14-pt font.
platform::Size momentsLineSize() {
    static const platform::Size size = platform::textSize("00月00日 00:00", Font::system(14));
    return size;
}

double momentsPhotoSide(double W) { return (W - 120) / 3; }

// Rounds up to whole rows of three: 0 photos give 0, 1 to 3 give 1, 4 give 2 and 9 give 3.
int momentsPhotoRows(int shown) { return (shown + 2) / 3; }

}  // namespace

double momentsTextHeight(std::string_view text, double W) {
    return platform::boundingRect(text, {W - 80, 0}, Font::system(19)).height();
}

double momentsCountWidth(std::string_view text) {
    return platform::boundingRect(text, {0, momentsLineSize().height}, Font::system(14)).width();
}

MomentsLikeLayout layoutMomentsLike(double B, std::string_view likes, const Rect& viewsIcon) {
    const double T = momentsLineSize().height;
    const double width = momentsCountWidth(likes);
    const Rect label(viewsIcon.x() - 20 - width, B, width, T);
    return {label, Rect(label.x() - 6 - T, B, T, T)};
}

// Each frame hangs on the one to its right, so the order matters. With W = 375, T = 11 and both
// counts 8 wide, the view count is at x = 347, the icon (14 wide) at 327, the like count at 299
// and the button at 282.
MomentsCountsLayout layoutMomentsCounts(double B, std::string_view views, std::string_view likes, double W) {
    const double T = momentsLineSize().height;
    const double viewsWidth = momentsCountWidth(views);
    MomentsCountsLayout counts;
    counts.viewsLabel = Rect(W - 20 - viewsWidth, B, viewsWidth, T);
    const double iconWidth = T * 14 / 11;
    counts.viewsIcon = Rect(counts.viewsLabel.x() - 6 - iconWidth, B, iconWidth, T);
    counts.like = layoutMomentsLike(B, likes, counts.viewsIcon);
    return counts;
}

MomentsCellLayout layoutMomentsCell(const std::string& dyname, const std::string& images, std::string_view views,
                                    std::string_view likes, double W) {
    MomentsCellLayout layout;
    layout.S = momentsPhotoSide(W);
    layout.T = momentsLineSize().height;
    layout.H = momentsTextHeight(dyname, W);
    layout.text = Rect(70, 80, W - 80, layout.H);
    const int shown = diaryShownPhotoCount(images);
    for (int i = 0; i < shown; ++i) {
        layout.photos.emplace_back(70 + (layout.S + 20) * (i % 3), 80 + layout.H + 10 + (layout.S + 10) * (i / 3),
                                   layout.S, layout.S);
    }
    // With W = 375 (S = 85), H = 23 and four photos, the fourth photo is at (70, 208) and B = 80 +
    // 23 + 10 + 2 × 95 = 303.
    layout.B = 80 + layout.H + 10 + momentsPhotoRows(shown) * (layout.S + 10);
    layout.time = Rect(70, layout.B, momentsLineSize().width + 3, layout.T);
    layout.counts = layoutMomentsCounts(layout.B, views, likes, W);
    layout.band = Rect(0, layout.counts.viewsIcon.maxY() + 10, W, 10);
    layout.height = momentsRowHeight(dyname, images, W);
    return layout;
}

// Equals B + 35, so a change to the 80 or the 10 in layoutMomentsCell needs the same change in the
// 125 here. The example there gives 190 + 23 + 125 = 338.
double momentsRowHeight(const std::string& dyname, const std::string& images, double W) {
    return momentsPhotoRows(diaryShownPhotoCount(images)) * (momentsPhotoSide(W) + 10) + momentsTextHeight(dyname, W) +
           125;
}

}  // namespace muyou
