#pragma once
// The white form row: an optional icon at the left, a title, a text field for the value (read
// only unless asked) right of the title, an optional arrow at the right, a top and a bottom
// line, and a block called when the row is tapped.
//
// Made with a title and content, the row holds its parts, bottom-most first: a background
// button over the whole row (the tap, and a grey highlight), the icon view, the title label,
// the field, the top line (hidden), the arrow (7 x 18, hidden) and the bottom line; lines are
// 0.5 high in "#d2d2d2". Made with a frame alone it is a plain view without parts, and the
// row's operations do nothing.
//
// Each layout pass, with W and H the row's size and X the icon's right edge when it shows an
// image (else 0): the title at (X + titleLeftPadding, 0, W - titleLeftPadding -
// separatorRightPadding, H) in the 14-pt system font; X grows by the title's width plus 10 when
// it has text; the field at (X + 15, 0, W - titleLeftPadding - separatorRightPadding - X - 7 -
// 20, H); the arrow 15 points from the screen's right edge, vertically centred; the bottom
// line from separatorLeftPadding to separatorRightPadding from the right edge.

#include <functional>
#include <memory>
#include <string>

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/View.h"
#include "ui/forms/InsetsTextField.h"

namespace muyou {

class SectionView : public platform::View {
public:
    using SelectBlock = std::function<void(SectionView& row)>;

    static constexpr double arrowWidth = 7;
    static constexpr double arrowHeight = 18;

    static std::shared_ptr<SectionView> viewWithTitle(const std::string& title, const std::string& content,
                                                      const platform::Rect& frame);
    // A white row with its parts, the title and content put in, `titleLeftPadding` 15.
    SectionView(const std::string& title, const std::string& content, const platform::Rect& frame);
    // The same; the flag is not used.
    SectionView(const std::string& title, const std::string& content, const platform::Rect& frame, bool withEdge);
    // A plain view without the row's parts.
    explicit SectionView(const platform::Rect& frame = {});
    std::string className() const override { return "SectionView"; }

    std::shared_ptr<platform::Label> titleLabel;
    std::shared_ptr<platform::ImageView> iconImageView;
    std::shared_ptr<InsetsTextField> contentTextField;
    // Called with the row when it is tapped (unless the tap is turned off).
    SelectBlock selectBlock;

    // Puts the image in the icon view, sized to it, at x 15 and vertically centred.
    void setIconImage(platform::ImageRef image);

    bool isShowArrow() const { return isShowArrow_; }
    // Shows or hides the arrow and places the field and the arrow at once.
    void setIsShowArrow(bool show);
    bool isShowTopSeparatorLine() const { return isShowTopSeparatorLine_; }
    void setIsShowTopSeparatorLine(bool show);
    bool separatorHidden() const { return separatorHidden_; }
    void setSeparatorHidden(bool hidden);
    bool isClosePressed() const { return isClosePressed_; }
    // YES turns the row's tap (and highlight) off for good; NO changes nothing.
    void setIsClosePressed(bool closed);
    bool isCanInputContent() const { return isCanInputContent_; }
    // The field takes input exactly when YES; YES also turns the row's own interaction on.
    void setIsCanInputContent(bool canInput);

    // Gap between the icon (or the left edge) and the title; at the next layout.
    double titleLeftPadding = 0;
    double separatorLeftPadding() const { return separatorLeftPadding_; }
    void setSeparatorLeftPadding(double padding);
    double separatorRightPadding() const { return separatorRightPadding_; }
    void setSeparatorRightPadding(double padding);
    // The field's insets, passed on to it.
    double textFiledPadding() const { return textFiledPadding_; }
    void setTextFiledPadding(double padding);
    double textFiledVerticalPadding() const { return textFiledVerticalPadding_; }
    void setTextFiledVerticalPadding(double padding);

    // The background button's action.
    void bgButtonPressed();

    void layoutSubviews() override;

    // The parts without properties, for those who look at the row.
    platform::Button* bgButton() const { return bgButton_.get(); }
    platform::View* separator() const { return separator_.get(); }
    platform::View* topSeparator() const { return topSeparator_.get(); }
    platform::ImageView* arrowView() const { return arrowView_.get(); }

private:
    void build();
    void placeSeparator();
    void placeArrow();

    std::shared_ptr<platform::Button> bgButton_;
    platform::ViewRef separator_, topSeparator_;
    std::shared_ptr<platform::ImageView> arrowView_;
    bool isShowArrow_ = false;
    bool isShowTopSeparatorLine_ = false;
    bool separatorHidden_ = false;
    bool isClosePressed_ = false;
    bool isCanInputContent_ = false;
    double separatorLeftPadding_ = 0, separatorRightPadding_ = 0;
    double textFiledPadding_ = 0, textFiledVerticalPadding_ = 0;
};

}  // namespace muyou
