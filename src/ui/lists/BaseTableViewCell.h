#pragma once
// A table cell base with a highlight of its own and its own separator lines.
//
// The platform's selection look is switched off for good: setSelectionStyle() only chooses
// between the cell's own grey highlight (any style but None) and no highlight at all (None).
// The own highlight is `selectedView`, a (230, 230, 230) view behind everything else in the
// cell, shown (alpha 1) while the cell is highlighted and faded out again afterwards; a
// subclass may recolour it. The bottom `separator` (0.5 high, (220, 220, 220)) spans the cell
// less the left and right paddings; `topSeparator` is hidden unless a subclass shows it.
//
// Subclasses put their views into the content view, as with any cell.

#include <memory>
#include <string>

#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class BaseTableViewCell : public platform::TableViewCell {
public:
    // How a highlighted cell looks.
    enum HighlightStyle : long { HighlightOwn = 0, HighlightNone = 1 };

    static constexpr double separatorHeight = 0.5;
    static platform::Color highlightColor() { return platform::Color::rgb(230, 230, 230); }
    static platform::Color separatorColor() { return platform::Color::rgb(220, 220, 220); }

    // As wide as the main screen.
    explicit BaseTableViewCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                               std::string reuseIdentifier = {});
    std::string className() const override { return "BaseTableViewCell"; }

    const platform::ViewRef& selectedView() const { return selectedView_; }
    const platform::ViewRef& separator() const { return separator_; }
    const platform::ViewRef& topSeparator() const { return topSeparator_; }

    bool separatorHidden() const { return separatorHidden_; }
    void setSeparatorHidden(bool hidden);
    double separatorLeftPadding() const { return separatorLeftPadding_; }
    void setSeparatorLeftPadding(double padding);
    double separatorRightPadding() const { return separatorRightPadding_; }
    void setSeparatorRightPadding(double padding);

    long highlightStyle() const { return highlightStyle_; }
    void setHighlightStyle(long style) { highlightStyle_ = style; }
    // Keeps the platform's selection style at None and picks the highlight: none for None, the
    // own grey one for any other style. (Hides the platform cell's setter on purpose: a cell of
    // this class is always restyled through here.)
    void setSelectionStyle(platform::TableViewCellSelectionStyle style);

    void setFrame(const platform::Rect& frame) override;
    // The own highlight, over 0.3 s when animated; nothing with HighlightNone.
    void setHighlighted(bool highlighted, bool animated = false) override;

private:
    void placeSeparator();

    platform::ViewRef selectedView_, separator_, topSeparator_;
    bool separatorHidden_ = false;
    double separatorLeftPadding_ = 0, separatorRightPadding_ = 0;
    long highlightStyle_ = HighlightOwn;
};

}  // namespace muyou
