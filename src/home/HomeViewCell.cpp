/*
 * Builds and fills one row of a list of people. The constructor creates the subviews and places
 * them from the screen width and measured text heights. After that, setModel() swaps the contents,
 * attaches or detaches the verified mark, and lets placeAddress() fit the city label and its icon
 * to the new name. City names come from a local file; while it is missing, the row starts a fetch
 * and matches the reply against the model it holds by then. That fetch keeps only a weak reference
 * to the row, so a row must be owned by a shared_ptr before it is filled.
 */
#include "home/HomeViewCell.h"

#include "home/CityList.h"
#include "home/HomeHeadView.h"
#include "net/AliImageFile.h"
#include "net/ReferenceLists.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Json;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kMeasuredText = "身份以认证";

double screenWidth() { return platform::Screen::main().points.width; }
// l(n): the one-line height of the measured text at n points.
double l(double size) { return platform::textSize(kMeasuredText, Font::system(size)).height; }
double w14() { return platform::textSize(kMeasuredText, Font::system(14)).width; }
Color hairline() { return colorWithHexString("#d2d2d2").value_or(Color::gray()); }

std::shared_ptr<platform::Label> label(const Rect& frame, double fontSize) {
    auto made = View::make<platform::Label>(frame);
    made->setFont(Font::system(fontSize));
    return made;
}

}  // namespace

HomeViewCell::HomeViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = screenWidth();
    const double l18 = l(18), l16 = l(16), l14 = l(14);
    // Half the difference of the two line heights, which centres 14-point items on the 16-point
    // line: heights of 20 and 16 give an offset of 2.
    const double B = (l16 - l14) / 2;
    const double y1 = W + l18 + 10;
    View& content = contentView();

    headImageView_ = View::make<platform::ImageView>(Rect(10, 10, W - 20, W - 20));
    headImageView_->setContentMode(platform::ContentMode::ScaleAspectFill);
    headImageView_->setClipsToBounds(true);
    content.addSubview(headImageView_);

    nameLabel_ = label(Rect(10, W, W - 20, l18), 18);
    content.addSubview(nameLabel_);

    sexImg_ = View::make<platform::ImageView>(Rect(10, y1, 2 * l16, l16));
    content.addSubview(sexImg_);

    // The age covers the right half of the badge: with a line height of 20 the badge spans x 10 to
    // 50 and the age 30 to 50. It is added after the badge so that it is drawn on top.
    ageLabel_ = label(Rect(l16 + 10, y1, l16, l16), 15);
    ageLabel_->setTextColor(Color::whiteColor());
    content.addSubview(ageLabel_);

    statusLabel_ = label(Rect(2 * l16 + l14 + 22, y1 + B, w14(), l14), 14);
    statusLabel_->setText("身份已认证");
    content.addSubview(statusLabel_);

    addressLabel_ = label(Rect(W - 70, y1 + B, 60, l14), 14);
    content.addSubview(addressLabel_);

    line_ = View::make(Rect(10, y1 + l16 + 10, W - 20, 0.5));
    line_->setBackgroundColor(hairline());
    content.addSubview(line_);

    requiredLabel_ = label(Rect(10, y1 + l16 + 20.5, W - 20, l18), 18);
    requiredLabel_->setText("可以租");
    content.addSubview(requiredLabel_);

    const Rect addressFrame = addressLabel_->frame();
    address_ = View::make<platform::ImageView>(
        Rect(addressFrame.minX() - 3 - l14, addressFrame.minY() + 1, l14, l14));
    address_->setImage(platform::Image::named("地址"));
    content.addSubview(address_);

    status_ = View::make<platform::ImageView>(Rect(2 * l16 + 20, y1 + B, l14, l14));
    status_->setImage(platform::Image::named("身份已认证"));
    content.addSubview(status_);

    const double requiredBottom = requiredLabel_->frame().maxY();
    auto band = View::make(Rect(0, requiredBottom + 10, W, 10));
    band->setBackgroundColor(Color::rgb(245, 245, 245));
    content.addSubview(band);
    // Ends where the grey band begins: 9.5 + 0.5 = 10 points below the caption.
    auto bottomLine = View::make(Rect(0, requiredBottom + 9.5, W, 0.5));
    bottomLine->setBackgroundColor(hairline());
    content.addSubview(bottomLine);
}

HomeViewCell::~HomeViewCell() = default;

// Needs no cell and no data, only the screen width and font heights: a width of 375 with line
// heights of 20 and 17 gives 375 + 40 + 17 + 50 = 482.
double HomeViewCell::heightForHeight(const HomeViewModel* model) {
    (void)model;  // every row is as high
    return screenWidth() + 2 * l(16) + l(14) + 50;
}

double HomeViewCell::widthForString(const std::string& text) {
    const Font font = Font::system(14);
    const double lineHeight = platform::textSize("啊啊啊啊啊", font).height;
    // A width of 1e9 is in effect unlimited, so the text is measured without wrapping.
    return platform::boundingRect(text, {1e9, lineHeight}, font).width();
}

bool HomeViewCell::showsVerified() const { return status_->superview() != nullptr; }

// With null only the stored model changes and the views keep what they show; a city reply that
// arrives later is then ignored.
void HomeViewCell::setModel(std::shared_ptr<HomeViewModel> model) {
    model_ = std::move(model);
    if (!model_) return;
    const HomeViewModel& person = *model_;

    // Cleared before the new load starts, so the earlier person's photo does not stand in while
    // the new one is on its way.
    headImageView_->setImage(nullptr);
    const std::string image = HomeViewModel::text(person.personalImage);
    if (!image.empty()) {
        platform::setImageWithURL(*headImageView_, AliImageFile::getSmallThumbnail_640(image));
    } else {
        // A person without a photo: the photo of the person before, still on its way, is not hers.
        platform::cancelImageLoads(*headImageView_);
    }

    nameLabel_->setText(HomeViewModel::text(person.nickname));

    const auto gender = HomeViewModel::integer(person.gender);
    if (gender == 1) sexImg_->setImage(platform::Image::named("icon_women"));
    else if (gender == 2) sexImg_->setImage(platform::Image::named("icon_men"));
    else sexImg_->setImage(nullptr);  // a reused row shows no badge of the person before

    ageLabel_->setText(HomeViewModel::text(person.age));

    View& content = contentView();
    if (HomeViewModel::integer(person.type) == 2) {
        if (!status_->superview()) content.addSubview(status_);
        if (!statusLabel_->superview()) content.addSubview(statusLabel_);
    } else {
        // The members still own both views, so a later person of type 2 gets them back with the
        // image and text set in the constructor.
        status_->removeFromSuperview();
        statusLabel_->removeFromSuperview();
    }

    if (cityFileExists()) {
        const auto area = HomeViewModel::integer(person.area);
        const auto name = area ? cityNameForId(*area) : std::nullopt;
        addressLabel_->setText(name.value_or(std::string()));
    } else {
        addressLabel_->setText("");  // a reused row shows no city of the person before
        loadCityData();
    }
    // Comes after both branches because the frames are computed from the text just set.
    placeAddress();
}

void HomeViewCell::placeAddress() {
    const double W = screenWidth();
    const double w = widthForString(addressLabel_->text());
    const double t14 = emptyTextHeight(14), t12 = emptyTextHeight(12);
    // The right edge stays at W - 10 and the label grows to the left: with W = 375 and a 28-point
    // name it starts at 337, and a 14-point icon then starts at 337 - 3 - 14 = 320.
    addressLabel_->setFrame(Rect(W - 10 - w, W + l(18) + 10, w, t14));
    const Rect frame = addressLabel_->frame();
    address_->setFrame(Rect(frame.minX() - 3 - t12, frame.minY() + 1, t12, t12));
}

void HomeViewCell::loadCityData() {
    const std::weak_ptr<HomeViewCell> weakSelf = std::static_pointer_cast<HomeViewCell>(sharedFromThis());
    // Written by the reference lists' writer; the row takes its own city from the reply.
    ReferenceLists::loadCityData([weakSelf](const Json& cities) {
        auto self = weakSelf.lock();
        if (!self || !self->model_) return;
        // The area is read when the reply arrives, not when the fetch starts: a row reused for
        // another person in between gets that person's city.
        const auto area = HomeViewModel::integer(self->model_->area);
        if (!area) return;
        if (const auto name = ReferenceLists::cityNameIn(cities, static_cast<double>(*area))) {
            self->addressLabel_->setText(*name);
            self->placeAddress();
        }
    });
}

}  // namespace muyou
