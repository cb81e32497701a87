#pragma once
// The bottom row of a diary post, shared by the diary's table rows and the collection diary's
// section footers: the relative post time, the delete button (own posts only), the view count
// with its icon, the like button with the like count, and the grey band under them. Where they go
// is diary/MoodDiaryCellLayout.h's; this builds them once and lays the counts out for a row at a
// given y.

#include <memory>
#include <string_view>

#include "platform/core/Geometry.h"
#include "ui/forms/MyButton.h"

namespace platform {
class Button;
class ImageView;
class Label;
class View;
}  // namespace platform

namespace muyou {

struct DiaryBottomRowViews {
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<platform::Button> delButton;
    std::shared_ptr<platform::Label> browseLabel;         // the view count
    std::shared_ptr<platform::ImageView> browseImageView;  // the views icon
    std::shared_ptr<platform::Label> supportLabel;        // the like count
    std::shared_ptr<MyButton> supportBtn;                 // the like button
    std::shared_ptr<platform::View> band;

    // Made once and added to `parent`: counts "0", the not-liked image, a band of "#f5f5f5".
    static DiaryBottomRowViews make(platform::View& parent);

    // Shows the counts and the like state of a post and lays them out on the row at `y`.
    void show(std::string_view views, std::string_view likes, int isPraise, double y, bool own) const;
    // Lays the counts out again from the texts they show (after a change of owner or of count).
    void layoutCounts(double y, bool own) const;
    // The like button's block: the like count moves by `step` (1 after a like, -1 after an
    // unlike), is laid out again, and the button shows the liked or not-liked image.
    void stepLike(int step, double y, bool own) const;
};

}  // namespace muyou
