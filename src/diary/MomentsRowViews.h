#pragma once
// The views of a moments post, shared by the feed's table rows, the collection feed's section
// headers and footers and the placeholder list's rows.
//
// The poster part: the upper part of a moments post, shared by the feed's table rows, the collection feed's
// section headers and the placeholder list's rows: the round head image (50 x 50 at (10, 15)),
// the nickname (16 pt at (70, 15), half the screen wide), the sex icon (40 x 20 at (70, 45)) with
// the age over its right half in white, the city icon "地址" and the city name in grey right of
// the age, and the post's text (19 pt, grey, any number of lines) at (70, 80), W - 80 wide.
//
// show() fills them from a record and sets every view again, so a reused view never keeps the
// previous record's nickname, age, sex icon or city; the city shows only for a record with an
// "area" (its name from "city.plist", empty when the list lacks it).

#include <memory>
#include <string_view>

#include "platform/views/core/View.h"
#include "ui/forms/MyButton.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class ChatFriendActionUserModel;

struct MomentsPosterViews {
    std::shared_ptr<platform::ImageView> headImg, sexImg, address;
    std::shared_ptr<platform::Label> nameLabel, ageLabel, adressLabel, contentLabel;

    // Made and added to `parent`; the text is one 25-point line high until a record is shown.
    // The head image fills its circle (aspect fill) when `fillHead`, else it is scaled to it.
    static MomentsPosterViews make(platform::View& parent, bool fillHead = true);

    // Shows the poster and the text of `record`, the text `textHeight` high.
    void show(const ChatFriendActionUserModel& record, double textHeight) const;
};

// The counts line: the relative post time (14 pt, grey), the like button and the like count, the
// views icon "liulan" and the view count, and a grey band under them; where they go is
// diary/MomentsCellLayout.h's (layoutMomentsCounts).
struct MomentsCountsViews {
    std::shared_ptr<platform::Label> timeLabel;
    std::shared_ptr<MyButton> supportBtn;
    std::shared_ptr<platform::Label> supportLabel;
    std::shared_ptr<platform::ImageView> attentionBtn;
    std::shared_ptr<platform::Label> attentionLabel;
    std::shared_ptr<platform::View> bottom;

    // Made and added to `parent`: counts "0", the not-liked image, a band of RGB (220, 220, 220).
    static MomentsCountsViews make(platform::View& parent);

    // Shows a post's counts and like state on the line at `B`.
    void show(std::string_view views, std::string_view likes, int isPraise, double B) const;
    // The like button's block: the like count moves by `step` and grows to the left, the button
    // with it, and shows the liked (1) or not-liked (-1) image.
    void stepLike(int step, double B) const;
};

}  // namespace muyou
