#pragma once
// A horizontal bar of equal-width buttons, one per BottomItem, left to right, on a light grey
// panel with a thin top line and grey dividers between the buttons. An item shows its title in
// the bar's blue, with its icon before it when it names one. A tap calls `selectBlock` with the
// bar and the item's `actionString`.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"
#include "platform/views/text/Font.h"

namespace platform {
class Button;
}

namespace muyou {

struct BottomItem {
    std::string title;
    std::string icon;          // an image name; empty: none
    std::string actionString;  // handed to selectBlock
};

class NHBottomView : public platform::View {
public:
    using SelectBlock = std::function<void(NHBottomView& view, const std::string& actionString)>;

    static platform::Color panelColor() { return platform::Color::rgb(248, 248, 248); }
    static platform::Color titleColor() { return platform::Color::rgb(3, 169, 244); }
    static platform::Color topLineColor() { return platform::Color::rgb(178, 178, 178); }

    explicit NHBottomView(const platform::Rect& frame = {});
    std::string className() const override { return "NHBottomView"; }

    const std::vector<BottomItem>& itemArray() const { return items_; }
    // Rebuilds the panel and its buttons; an empty array is stored and changes nothing else.
    void setItemArray(std::vector<BottomItem> items);

    SelectBlock selectBlock;
    // The buttons' title font, used by the next setItemArray; the 16-point system font at first.
    platform::Font titleFont = platform::Font::system(16);

    // The panel of the present buttons; none before the first non-empty item array.
    const platform::ViewRef& bgView() const { return bgView_; }

    // A button's action.
    void buttonAction(platform::Button& button);

private:
    std::vector<BottomItem> items_;
    platform::ViewRef bgView_;
};

}  // namespace muyou
