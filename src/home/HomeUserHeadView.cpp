/*
 * Lays out the head block of a person's page and fills it from a record. create() constructs the
 * view and then runs build(), which places each subview from the frame of the one before, so
 * moving an early one shifts those that follow. setInfoModel() writes the texts and images, fits
 * the city to its measured width and rearranges the status row by the verification state. A tap on
 * the head image reaches the host's block together with the current record's URL.
 */
#include "home/HomeUserHeadView.h"

#include "home/CityList.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/lists/HeadImage.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

// Serves as the label's text, the name of the icon's image and the string that sets the row's
// measures, so changing it affects all three.
constexpr const char* kUnverified = "身份未认证";

double headScreenWidth() { return platform::Screen::main().points.width; }
platform::Size unverifiedSize() { return platform::textSize(kUnverified, Font::system(14)); }
double fiveCharsWidth() { return platform::textSize("啊啊啊啊啊", Font::system(14)).width; }
Color headHairline() { return colorWithHexString("#d2d2d2").value_or(Color::gray()); }

std::shared_ptr<platform::Label> headLabel(const Rect& frame, double fontSize) {
    auto made = View::make<platform::Label>(frame);
    made->setFont(Font::system(fontSize));
    return made;
}

}  // namespace

std::shared_ptr<HomeUserHeadView> HomeUserHeadView::create(const Rect& frame) {
    auto view = std::make_shared<HomeUserHeadView>(frame);
    // Runs after construction because build() calls shared_from_this(), which needs an owning
    // shared_ptr.
    view->build();
    return view;
}

HomeUserHeadView::HomeUserHeadView(const Rect& frame) { setFrame(frame); }

void HomeUserHeadView::build() {
    setBackgroundColor(Color::whiteColor());
    const double W = headScreenWidth();
    // S is the text's width and L its height; the row's icons take their size from L and the
    // status and friend labels their width from S.
    const auto [S, L] = unverifiedSize();
    const double F = fiveCharsWidth();

    imageView = View::make<platform::ImageView>(Rect(10, 10, 0.169 * W, 0.169 * W));
    imageView->setCornerRadius(6);
    imageView->setClipsToBounds(true);
    imageView->setContentMode(platform::ContentMode::ScaleAspectFill);
    imageView->setUserInteractionEnabled(true);
    // This view owns the image view, which holds the recognizer, so a strong capture would form a
    // cycle. Once the view is gone the tap does nothing.
    const std::weak_ptr<HomeUserHeadView> weakSelf = std::static_pointer_cast<HomeUserHeadView>(shared_from_this());
    imageView->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([weakSelf](platform::GestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->touchImageViewAction();
    }));
    addSubview(imageView);
    // The right edge of the head image, from which the name, pill and number column is placed. On
    // a screen 400 wide the image is 67.6 wide, this is 77.6 and the column starts at 87.6.
    const double right = imageView->frame().maxX();

    nameLable = headLabel(Rect(right + 10, 13, W / 2, 16), 16);
    addSubview(nameLable);
    sexImg = View::make<platform::ImageView>(Rect(right + 10, nameLable->frame().maxY() + 10, 40, 20));
    addSubview(sexImg);
    // Covers the right half of the 40-point pill, leaving its left half free. It is added after
    // the pill and has a clear background, so the age is drawn over the image.
    ageLable = headLabel(Rect(right + 30, nameLable->frame().maxY() + 10, 20, 20), 13);
    ageLable->setBackgroundColor(Color::clear());
    ageLable->setTextColor(Color::whiteColor());
    addSubview(ageLable);
    numberLable = headLabel(Rect(right + 10, ageLable->frame().maxY() + 10, W / 3, 14), 14);
    addSubview(numberLable);
    line = View::make(Rect(10, numberLable->frame().maxY() + 10, W - 10, 0.5));
    line->setBackgroundColor(headHairline());
    addSubview(line);

    // Adding up the fixed heights, the name ends at 29, the pill at 59, the number at 83 and the
    // line at 93.5, which puts this row at 103.5. setInfoModel() repeats the formula and must
    // agree with it.
    const double rowY = line->frame().maxY() + 10;
    statusImg = View::make<platform::ImageView>(Rect(10, rowY, L, L));
    statusImg->setImage(platform::Image::named(kUnverified));
    addSubview(statusImg);
    statusLabel = headLabel(Rect(statusImg->frame().maxX() + 10, rowY, S, L), 14);
    statusLabel->setText(kUnverified);
    addSubview(statusLabel);
    friendImg = View::make<platform::ImageView>(Rect(statusLabel->frame().maxX() + 10, rowY, L, L));
    friendImg->setImage(platform::Image::named("haoyou"));
    addSubview(friendImg);
    friendLabel = headLabel(Rect(friendImg->frame().maxX() + 4, rowY, S, L), 14);
    addSubview(friendLabel);
    // A provisional place for the pin and the city label, sized for about five characters;
    // setInfoModel() replaces both frames once it knows the name.
    addressImg = View::make<platform::ImageView>(Rect(W - 10 - F - L + 25, rowY, 0.88 * L, L));
    addressImg->setImage(platform::Image::named("地址"));
    addSubview(addressImg);
    addressLable = headLabel(Rect(addressImg->frame().maxX() + 5, rowY, F - 20, L), 14);
    addSubview(addressLable);

    // A fixed position that closes the 130-point block; unlike the rows above, it does not follow
    // the frames before it.
    bottomLine = View::make(Rect(0, 129.5, W, 0.5));
    bottomLine->setBackgroundColor(headHairline());
    addSubview(bottomLine);
}

double HomeUserHeadView::widthForString(const std::string& text) {
    const Font font = Font::system(14);
    const double lineHeight = platform::textSize("啊啊啊啊啊", font).height;
    // The huge width keeps the text from wrapping, so the result is the length of the whole text
    // on one line.
    return platform::boundingRect(text, {1e9, lineHeight}, font).width();
}

void HomeUserHeadView::setInfoModel(std::shared_ptr<HomeUserInfoModel> model) {
    infoModel_ = std::move(model);
    // A null model drops the record but leaves the shown texts and images untouched; a later tap
    // then passes no URL.
    if (!infoModel_) return;
    const HomeUserInfoModel& person = *infoModel_;
    const double W = headScreenWidth();
    const double L = unverifiedSize().height;

    showHeadImage(*imageView, recordText(person.headPhotoUrl), "约单头像加载");
    nameLable->setText(recordText(person.nickname));
    const auto gender = recordInteger(person.gender);
    if (gender == 1) sexImg->setImage(platform::Image::named("icon_women"));
    else if (gender == 2) sexImg->setImage(platform::Image::named("icon_men"));
    ageLable->setText(recordText(person.age));

    std::string city;
    // A missing area, or an id without a known city, gives an empty name.
    if (const auto area = recordInteger(person.area)) city = cityNameForId(*area).value_or(std::string());
    addressLable->setText(city);
    const double w = widthForString(city);
    const double rowY = line->frame().maxY() + 10;
    addressLable->setFrame(Rect(W - 10 - w, rowY, w, L));
    // Placed from the right edge inwards. With W 400, a name 30 wide and L 17, the label runs from
    // 360 to 390 and the pin, 14.96 wide, from 342.04 to 357.
    addressImg->setFrame(Rect(W - 10 - w - 3 - 0.88 * L, rowY, 0.88 * L, L));

    numberLable->setText("沐柚号:" + std::to_string(static_cast<int>(recordInteger(person.mivuid).value_or(0))));
    // An absent count is shown as 0; a present one is shown as it arrived.
    friendLabel->setText("好友:" + (person.friendCount ? recordText(person.friendCount) : std::string("0")));

    if (recordInteger(person.type) == 2) {
        statusLabel->setText("身份已认证");
        statusImg->setImage(platform::Image::named("身份已认证"));
    } else {
        // The friend icon and text take over the places of the verification pair. The members
        // still own the removed views, so a later unverified record can read the same frames
        // again.
        const Rect iconFrame = statusImg->frame(), textFrame = statusLabel->frame();
        statusLabel->removeFromSuperview();
        statusImg->removeFromSuperview();
        friendImg->setFrame(iconFrame);
        friendLabel->setFrame(textFrame);
    }
}

void HomeUserHeadView::touchImageViewAction() {
    if (!touchBlock_) return;
    // The block gets no URL in two cases: no record is set, or the record carries no head image.
    touchBlock_(infoModel_ ? infoModel_->headPhotoUrl : std::nullopt);
}

}  // namespace muyou
