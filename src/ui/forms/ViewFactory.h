#pragma once
// Class-level factories of the standard label, the filled accent button, a grey section header,
// a link button, a labelled text field row and an image bar button.

#include <functional>
#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/screens/BarButtonItem.h"

namespace muyou {

class ViewFactory {
public:
    // Text colour RGB (51, 51, 51).
    static std::shared_ptr<platform::Label> labelWithText(const std::string& text, const platform::Font& font,
                                                          const platform::Rect& frame);
    static std::shared_ptr<platform::Label> labelWithText(const std::string& text, const platform::Color& textColor,
                                                          const platform::Font& font, const platform::Rect& frame);
    // A label of the class: any number of lines, clear background, left aligned. With a frame
    // width other than 0 it keeps the frame's origin and width and takes the height of the text
    // wrapped to that width; with width 0 it takes the size of its text.
    template <class LabelClass>
    static std::shared_ptr<LabelClass> labelWithText(const std::string& text, const platform::Color& textColor,
                                                     const platform::Font& font, const platform::Rect& frame) {
        auto label = std::make_shared<LabelClass>();
        styleLabel(*label, text, textColor, font, frame);
        return label;
    }

    // The filled accent button: custom, clipped, corner radius 5, the title in the 16-pt system
    // font on an accent-coloured background image.
    static std::shared_ptr<platform::Button> styleButtonWithTitle(const std::string& title, const platform::Rect& frame);

    // A grey (246, 246, 246) header of the size holding, at (10, 0, width - 20, height), a 12-pt
    // label of `lines` lines in RGB (156, 156, 156) with tag 5001.
    static constexpr int sectionLabelTag = 5001;
    static platform::ViewRef sectionView(const std::string& text, platform::Size size, int lines = 1);

    // A plain button with the title in the font and colour RGB (2, 119, 189), sized to fit at
    // the origin.
    static std::shared_ptr<platform::Button> linkButton(platform::Point origin, const std::string& title,
                                                        const platform::Font& font);

    // Adds to `parent` a 15-pt label (10, y, 70, height - 1), a 15-pt field right of it (label's
    // right edge + 10, y, width - 90, height - 1) and a 0.5-high line in RGB (239, 239, 239)
    // from `separatorPadding` to the frame's width at its bottom, all with the autoresizing mask;
    // returns the field. The frame's x is not used.
    static std::shared_ptr<platform::TextField> textFieldWithLableByFrame(const platform::Rect& frame,
                                                                          const std::string& labelName,
                                                                          platform::View& parent,
                                                                          unsigned autoResize = 0,
                                                                          double separatorPadding = 0);

    // An item whose custom view is a 40 x 40 custom button with the image, calling `action` on
    // touch-up-inside, its image inset 15 from the left (isRight) or from the right.
    static platform::BarButtonItemRef barButtonWithImage(platform::ImageRef image, std::function<void()> action,
                                                         bool isRight = true);

private:
    static void styleLabel(platform::Label& label, const std::string& text, const platform::Color& textColor,
                           const platform::Font& font, const platform::Rect& frame);
};

}  // namespace muyou
