/*
 * Builds ready-styled views for forms and lists, with fonts, colours and margins fixed here so
 * that callers pass only text, frames and actions. The label functions all end in styleLabel,
 * which also settles the size; the others each put together one control or a small group. Most
 * hand the new view back for the caller to place, but the text field row adds its three views to
 * the given parent itself and returns only the field.
 */
#include "ui/forms/ViewFactory.h"

#include "platform/views/text/TextLayout.h"
#include "ui/photos/GraphicUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;

std::shared_ptr<platform::Label> ViewFactory::labelWithText(const std::string& text, const platform::Font& font,
                                                            const Rect& frame) {
    return labelWithText(text, Color::rgb(51, 51, 51), font, frame);
}

std::shared_ptr<platform::Label> ViewFactory::labelWithText(const std::string& text, const Color& textColor,
                                                            const platform::Font& font, const Rect& frame) {
    return labelWithText<platform::Label>(text, textColor, font, frame);
}

void ViewFactory::styleLabel(platform::Label& label, const std::string& text, const Color& textColor,
                             const platform::Font& font, const Rect& frame) {
    label.setNumberOfLines(0);
    label.setBackgroundColor(Color::clear());
    label.setTextColor(textColor);
    label.setFont(font);
    label.setText(text);
    label.setTextAlignment(platform::TextAlignment::Left);
    label.setLineBreakMode(platform::LineBreakMode::WordWrap);
    // The given height is ignored here: the text is measured at the frame's width and that result
    // becomes the height. Measuring must use the same font as the label, or the last lines could
    // be cut off or leave a gap.
    if (frame.width() != 0) {
        const double height = platform::boundingRect(text, {frame.width(), 0}, font).height();
        label.setFrame(Rect(frame.x(), frame.y(), frame.width(), height));
    } else {
        // The frame is set first for its origin, then sizeToFit replaces the size; the other way
        // round, the zero width would come back.
        label.setFrame(frame);
        label.sizeToFit();
    }
}

std::shared_ptr<platform::Button> ViewFactory::styleButtonWithTitle(const std::string& title, const Rect& frame) {
    auto button = platform::View::make<platform::Button>(frame, platform::ButtonType::Custom);
    // Clipping lets the corner radius cut the background image too; without it the image could
    // paint over the rounded corners.
    button->setClipsToBounds(true);
    button->setCornerRadius(5);
    button->setTitle(title);
    button->titleLabel().setFont(platform::Font::system(16));
    button->setBackgroundImage(GraphicUtil::createImageFromColor(Color::rgb(126, 206, 244)));
    return button;
}

platform::ViewRef ViewFactory::sectionView(const std::string& text, platform::Size size, int lines) {
    auto header = platform::View::make(Rect({0, 0}, size));
    header->setBackgroundColor(Color::rgb(246, 246, 246));
    // The width less 20 leaves a margin of 10 on both sides: a header 320 wide gets a label 300
    // wide.
    auto label = platform::View::make<platform::Label>(Rect(10, 0, size.width - 20, size.height));
    // Only the header is returned, so the tag is how a caller finds the label again to change its
    // text.
    label->setTag(sectionLabelTag);
    label->setTextAlignment(platform::TextAlignment::Left);
    label->setNumberOfLines(lines);
    label->setFont(platform::Font::system(12));
    label->setBackgroundColor(Color::clear());
    label->setTextColor(Color::rgb(156, 156, 156));
    label->setText(text);
    header->addSubview(label);
    return header;
}

std::shared_ptr<platform::Button> ViewFactory::linkButton(platform::Point origin, const std::string& title,
                                                          const platform::Font& font) {
    auto button = platform::View::make<platform::Button>(platform::ButtonType::Custom);
    button->setTitle(title);
    button->titleLabel().setFont(font);
    button->setTitleColor(Color::rgb(2, 119, 189));
    // Fitting has to wait until title and font are set, as both decide the size; the next line
    // then keeps that size and only moves the button to the origin.
    button->sizeToFit();
    button->setFrame(Rect(origin, button->bounds().size));
    return button;
}

std::shared_ptr<platform::TextField> ViewFactory::textFieldWithLableByFrame(const Rect& frame,
                                                                            const std::string& labelName,
                                                                            platform::View& parent,
                                                                            unsigned autoResize,
                                                                            double separatorPadding) {
    // For a frame at y 0, 320 wide and 44 high, the label runs from x 10 to 80, the field from 90
    // to 320, both 43 high, and the line lies at y 43.5, below both.
    auto label = platform::View::make<platform::Label>(Rect(10, frame.y(), 70, frame.height() - 1));
    label->setFont(platform::Font::system(15));
    label->setTextColor(Color::rgb(51, 51, 51));
    label->setText(labelName);
    label->setAutoresizingMask(autoResize);
    parent.addSubview(label);

    // The 90 taken off the width is the label's left margin 10, its width 70 and the gap 10;
    // change these together, or the field no longer ends at the frame's width.
    auto field = platform::View::make<platform::TextField>(
        Rect(label->frame().maxX() + 10, frame.y(), frame.width() - 90, frame.height() - 1));
    field->setFont(platform::Font::system(15));
    field->setContentVerticalAlignment(platform::ContentVerticalAlignment::Center);
    field->setAutoresizingMask(autoResize);
    parent.addSubview(field);

    // The padding moves only the left end: with 15 in a width of 320 the line is 305 long and
    // still ends at 320.
    auto line = platform::View::make(
        Rect(separatorPadding, frame.y() + frame.height() - 0.5, frame.width() - separatorPadding, 0.5));
    line->setBackgroundColor(Color::rgb(239, 239, 239));
    line->setAutoresizingMask(autoResize);
    parent.addSubview(line);
    return field;
}

platform::BarButtonItemRef ViewFactory::barButtonWithImage(platform::ImageRef image, std::function<void()> action,
                                                           bool isRight) {
    auto button = platform::View::make<platform::Button>(Rect(0, 0, 40, 40), platform::ButtonType::Custom);
    button->setImage(std::move(image));
    // An empty action is not attached, since calling an empty std::function throws. The handler
    // holds its own copy of the action, so whatever that captures by value lives as long as the
    // handler does.
    if (action) button->addTarget(platform::ControlEventTouchUpInside, [action](platform::Control&) { action(); });
    // An inset on one side pushes the image towards the other, leaving it 25 of the button's 40
    // points, while the whole button still takes the touch.
    button->setImageEdgeInsets(isRight ? platform::EdgeInsets{0, 15, 0, 0} : platform::EdgeInsets{0, 0, 0, 15});
    return platform::BarButtonItem::withCustomView(button);
}

}  // namespace muyou
