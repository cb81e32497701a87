/*
 * Builds labels in layers: the shorter createDefaultLabel sets font and text, the longer one adds
 * the alignment, the helper coloured adds a text colour, and the three colour factories differ
 * only in the grey they pass down. The phone code button is a tinted button with such a label laid
 * over it. Nothing is kept between calls, and the caller gets a new object to place in a view.
 */
#include "ui/forms/UIQarnoControl.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::TextAlignment;

std::shared_ptr<UIQarnoLabel> UIQarnoLabel::createDefaultLabel(const Rect& frame, double fontSize,
                                                               const std::string& text) {
    auto label = std::make_shared<UIQarnoLabel>(frame);
    label->setFont(platform::Font::system(fontSize));
    label->setText(text);
    return label;
}

std::shared_ptr<UIQarnoLabel> UIQarnoLabel::createDefaultLabel(const Rect& frame, double fontSize,
                                                               const std::string& text, TextAlignment align) {
    auto label = createDefaultLabel(frame, fontSize, text);
    label->setTextAlignment(align);
    return label;
}

namespace {

// The colour goes on last, over a finished label, so a change to the defaults in
// createDefaultLabel reaches all three colour factories.
std::shared_ptr<UIQarnoLabel> coloured(const Rect& frame, double fontSize, const std::string& text,
                                       TextAlignment align, Color color) {
    auto label = UIQarnoLabel::createDefaultLabel(frame, fontSize, text, align);
    label->setTextColor(color);
    return label;
}

}  // namespace

std::shared_ptr<UIQarnoLabel> UIQarnoControl::createNormalLabel(const Rect& frame, double fontSize,
                                                                const std::string& text, TextAlignment align) {
    return coloured(frame, fontSize, text, align, Color::rgb(51, 51, 51));
}

std::shared_ptr<UIQarnoLabel> UIQarnoControl::createGrayColorLabel(const Rect& frame, double fontSize,
                                                                   const std::string& text, TextAlignment align) {
    return coloured(frame, fontSize, text, align, Color::rgb(150, 150, 150));
}

std::shared_ptr<UIQarnoLabel> UIQarnoControl::createWhiteColorLabel(const Rect& frame, double fontSize,
                                                                    const std::string& text, TextAlignment align) {
    return coloured(frame, fontSize, text, align, Color::rgb(245, 245, 245));
}

std::shared_ptr<platform::Button> UIQarnoControl::createGetPhoneCodeButton(const Rect& frame) {
    auto button = std::make_shared<platform::Button>(frame);
    button->setBackgroundColor(Color::rgb(126, 206, 244, 0.3));
    // The label lives in the button's own coordinates, hence the origin (0, 0): with the frame's
    // own origin, a button at x 200 would show its text 200 points too far right. The text is a
    // subview and not the button's title, so setting a title does not change it.
    auto label = UIQarnoLabel::createDefaultLabel(Rect(0, 0, frame.width(), frame.height()), 12, "获取验证码",
                                                  TextAlignment::Center);
    label->setTextColor(Color::blue());
    button->addSubview(label);
    return button;
}

}  // namespace muyou
