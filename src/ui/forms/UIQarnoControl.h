#pragma once
// Factories of labels in the system's text colours, and of a plain "获取验证码" button.
//
// UIQarnoLabel is the label class they make: a plain label with a frame, a system font of a
// given size, a text and an alignment.

#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"

namespace muyou {

class UIQarnoLabel : public platform::Label {
public:
    using Label::Label;
    std::string className() const override { return "UIQarnoLabel"; }

    // A label with the frame, the system font of `fontSize` and the text (left aligned).
    static std::shared_ptr<UIQarnoLabel> createDefaultLabel(const platform::Rect& frame, double fontSize,
                                                            const std::string& text);
    static std::shared_ptr<UIQarnoLabel> createDefaultLabel(const platform::Rect& frame, double fontSize,
                                                            const std::string& text, platform::TextAlignment align);
};

class UIQarnoControl {
public:
    // createDefaultLabel with text colour RGB (51, 51, 51), the main text colour.
    static std::shared_ptr<UIQarnoLabel> createNormalLabel(const platform::Rect& frame, double fontSize,
                                                           const std::string& text, platform::TextAlignment align);
    // ... with RGB (150, 150, 150), the lighter secondary text colour.
    static std::shared_ptr<UIQarnoLabel> createGrayColorLabel(const platform::Rect& frame, double fontSize,
                                                              const std::string& text, platform::TextAlignment align);
    // ... with RGB (245, 245, 245), for texts on dark or accent backgrounds.
    static std::shared_ptr<UIQarnoLabel> createWhiteColorLabel(const platform::Rect& frame, double fontSize,
                                                               const std::string& text, platform::TextAlignment align);

    // A button of the frame filled with the accent colour at alpha 0.3, holding a centred 12-pt
    // blue "获取验证码" label of its size. It has no action and no count-down of its own.
    static std::shared_ptr<platform::Button> createGetPhoneCodeButton(const platform::Rect& frame);
};

}  // namespace muyou
