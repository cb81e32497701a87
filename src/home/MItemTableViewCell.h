#pragma once
// A person card for a list of people: a large picture, the name, a sex icon with the age, the
// city with its icon, a thin line over the caption "可以租", a grey band at the foot, and a share
// icon (hidden until its user shows it) whose tap hands the card's `num` to the delegate.
//
// The card shows nothing by itself: whoever uses it sets the texts and images through its views;
// `dictionary`, `model` and `userInfo` are only kept. The layout comes from an MItemRect, in
// whole points with divisions cut toward zero, as the card was drawn for: W the card's width, H
// its height, P the picture's height (the picture itself is P − 20 high, 10 in from the edges),
// L the height of a text line.

#include <cstdint>
#include <memory>
#include <string>

#include "home/HomeViewModel.h"
#include "platform/core/Json.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class SetLabelView;

struct MItemRect {
    std::int32_t width = 0;         // W
    std::int32_t height = 0;        // H
    std::int32_t pictureHeight = 0; // P
    std::int32_t lineHeight = 0;    // L
    std::int32_t unused = 0;
};

class MItemTableViewCellDelegate {
public:
    virtual ~MItemTableViewCellDelegate() = default;
    // A tap on the share icon of the card at `num`. Optional: the default does nothing.
    virtual void shareBtnClicked(std::int64_t num) { (void)num; }
};

class MItemTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "MItemTableViewCell";

    // Builds the card's views for `frame` (initWithSubViewByFrame).
    explicit MItemTableViewCell(const MItemRect& frame, std::string reuseIdentifier = {});
    ~MItemTableViewCell() override;
    std::string className() const override { return "MItemTableViewCell"; }

    // Fits the card, its picture, its caption and its band to another rect.
    void updateSubViewByFrame(const MItemRect& frame);
    // Puts the city icon 5 points in front of the city's text, as the text is measured at 12
    // points from the label's right edge. (The card's own size never changes.)
    void sizeToFit();

    // The card's height for a person's record: the picture (screen-wide, in the proportions of
    // "personImgWidth" and "personImgHeight" when both are above 0), 50 under it, and 20 more
    // plus the tag cloud's measured height when "spelling" lists tags whose first is not blank.
    static double heightForCell(const platform::Json& record);
    // True for none, null, and a text of only white space and line breaks.
    static bool isBlankString(const platform::Json* value);

    // The share icon's tap.
    void sharePress();

    void setDictionary(platform::Json record) { dictionary = std::move(record); }

    bool isHiddenShareImageView = false;  // kept for the card's user
    std::shared_ptr<platform::Label> labelName, labelAge, labelCity, label;
    std::shared_ptr<platform::ImageView> headImage, sexImage, cityImage, shareImageView;
    std::shared_ptr<SetLabelView> setLabelView;  // a slot for a tag cloud; the card leaves it empty
    platform::ViewRef bottomLineView, cuttingLine;
    platform::Json dictionary;
    std::shared_ptr<void> userInfo;
    std::weak_ptr<MItemTableViewCellDelegate> delegate;
    std::int64_t num = 0;  // the card's place in its list
    std::shared_ptr<HomeViewModel> model;
};

}  // namespace muyou
