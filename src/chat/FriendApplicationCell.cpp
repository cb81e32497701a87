/*
 * Shows one friend application as a row with a picture, two lines of text and, at the right,
 * either two answer buttons or the outcome as text. The constructor creates the views at fixed
 * frames but leaves the buttons and the outcome label out of the cell; setModel then puts in
 * whichever the application's status calls for, so a reused cell can switch between them.
 */
#include "chat/FriendApplicationCell.h"

#include "home/UserPageRules.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/HeadImage.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

const Color kApplicationGrey = Color::rgb(150, 150, 150);

std::shared_ptr<platform::Label> applicationLabel(const Rect& frame, const Color& color) {
    auto label = View::make<platform::Label>(frame);
    label->setFont(Font::system(14));
    label->setTextColor(color);
    return label;
}

std::shared_ptr<platform::Button> answerButton(const Rect& frame, const char* title, const Color& background) {
    auto button = View::make<platform::Button>(frame);
    button->setTitle(title);
    button->titleLabel().setFont(Font::system(14));
    button->setBackgroundColor(background);
    button->setCornerRadius(4);
    button->setClipsToBounds(true);
    return button;
}

// isBlankString has to answer true for an absent text, since the value is dereferenced whenever it
// answers false.
std::string applicationText(const std::optional<std::string>& text) { return isBlankString(text) ? std::string() : *text; }

// Puts `view` into `parent`, or takes it out.
void placeInCell(View& parent, const std::shared_ptr<View>& view, bool in) {
    // A view taken out lives on through the cell's own pointer and can be put back later. The
    // superview test avoids adding one that is already in place.
    if (!in) view->removeFromSuperview();
    else if (view->superview() != &parent) parent.addSubview(view);
}

}  // namespace

FriendApplicationCell::FriendApplicationCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    // Positions come from the screen's width, not the cell's. At 375 points the refuse button
    // spans x 255 to 305 and the agree button 315 to 365.
    const double W = platform::Screen::main().points.width;
    headImgView_ = View::make<platform::ImageView>(Rect(10, 15, 50, 40));
    headImgView_->setCornerRadius(4);
    headImgView_->setClipsToBounds(true);
    headImgView_->setContentMode(platform::ContentMode::ScaleAspectFit);
    contentView().addSubview(headImgView_);

    nameLabel_ = applicationLabel(Rect(70, 22, 127, 14), Color::black());
    contentView().addSubview(nameLabel_);
    descriptionLabel_ = applicationLabel(Rect(70, 41, 127, 14), kApplicationGrey);
    contentView().addSubview(descriptionLabel_);

    // This label and the agree button share the same place at the right edge, so only one of them
    // may be in the cell at a time.
    agreeOrRefuseLabel_ = applicationLabel(Rect(W - 60, 23, 50, 17), kApplicationGrey);
    agreeOrRefuseLabel_->setTextAlignment(platform::TextAlignment::Right);
    agreeBtn_ = answerButton(Rect(W - 60, 19, 50, 30), "同意", Color::green());
    refuseBtn_ = answerButton(Rect(W - 120, 19, 50, 30), "拒绝", Color::red());

    line_ = View::make(Rect(0, 64.5, W, 0.5));
    line_->setBackgroundColor(hexColor("D2D2D2"));
    contentView().addSubview(line_);
}

FriendApplicationCell::~FriendApplicationCell() = default;

void FriendApplicationCell::setModel(const FriendApplicationModel& model) {
    model_ = model;
    showHeadImage(*headImgView_, model_.headPhotoUrl, placeholderImageName);
    nameLabel_->setText(applicationText(model_.nickname));
    descriptionLabel_->setText(applicationText(model_.friendname));
    // One flag drives all three placements, which keeps the buttons and the outcome label mutually
    // exclusive.
    const auto state = friendApplicationRowState(model_.status);
    placeInCell(contentView(), agreeBtn_, state.buttons);
    placeInCell(contentView(), refuseBtn_, state.buttons);
    placeInCell(contentView(), agreeOrRefuseLabel_, !state.buttons);
    agreeOrRefuseLabel_->setText(state.outcome);
}

}  // namespace muyou
