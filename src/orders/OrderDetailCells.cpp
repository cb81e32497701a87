/*
 * Builds the rows of the order detail with frames worked out from the screen width. Each
 * constructor lays down what stays the same for the life of a cell: titles, rules and empty
 * labels. The fill methods replace what depends on the order and can run again on a reused cell.
 * The description row grows with its text, so its height comes from the same measuring helper that
 * sizes its label.
 */
#include "orders/OrderDetailCells.h"

#include <algorithm>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

double detailWidth() { return platform::Screen::main().points.width; }
double detailLineOf16() { return platform::textSize("", Font::system(16)).height; }

// The label is centred on y = 25, the middle of a 50-point band: a 20-point line would run from 15
// to 35.
std::shared_ptr<platform::Label> rowTitle(const std::string& text) {
    auto label = View::make<platform::Label>(Rect(10, 25 - detailLineOf16() / 2, 200, detailLineOf16()));
    label->setFont(Font::system(16));
    label->setText(text);
    return label;
}

std::shared_ptr<View> detailRule(double y) {
    auto rule = View::make(Rect(10, y, detailWidth() - 20, 0.5));
    rule->setBackgroundColor(hexColor("#d2d2d2"));
    return rule;
}

// Empty text returns 0 without being measured; a measured height above the limit is cut to the
// limit.
double descriptionHeight(const std::string& text, double limit) {
    if (text.empty()) return 0;
    const auto rect = platform::boundingRect(text, platform::Size{detailWidth() - 20, 0}, Font::system(14));
    return std::min(rect.height(), limit);
}

}  // namespace

DetailsAboutAnTableViewCell::DetailsAboutAnTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    const double W = detailWidth(), h = detailLineOf16();
    title_ = View::make<platform::Label>(Rect(10, 25 - h / 2, 100, h));
    title_->setFont(Font::system(16));
    // The right edge is W - 160 + 150 = W - 10, level with the end of the rule. On a 320-point
    // screen the value starts at 160, clear of the title, which ends at 110.
    value_ = View::make<platform::Label>(Rect(W - 160, 25 - h / 2, 150, h));
    value_->setFont(Font::system(16));
    value_->setTextColor(hexColor("#646464"));
    value_->setTextAlignment(platform::TextAlignment::Right);
    contentView().addSubview(title_);
    contentView().addSubview(value_);
    // Starting at 49.5, the 0.5-point rule ends at 50, still inside the 50-point row.
    contentView().addSubview(detailRule(49.5));
}

LabelTableViewCell::LabelTableViewCell(platform::TableViewCellStyle style, std::string id)
    : TableViewCell(style, std::move(id)) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    contentView().addSubview(rowTitle("预约标签"));
    contentView().addSubview(detailRule(50));
}

void LabelTableViewCell::cellSetArray(const std::vector<std::string>& tags) {
    // Frames of an earlier fill must go first, or a reused cell would stack the new tags over the
    // old ones.
    for (auto& view : tagViews_) view->removeFromSuperview();
    tagViews_.clear();
    // One empty frame stands at the first position, under the first tag.
    std::vector<std::string> frames{""};
    frames.insert(frames.end(), tags.begin(), tags.end());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Index 0 and the first tag share x = 15 and the next tags follow 125 apart, so three tags
        // stand at 15, 140 and 265. The test for 0 also keeps the unsigned i - 1 from wrapping.
        const double x = 15 + 125 * double(i == 0 ? 0 : i - 1);
        auto frame = View::make<platform::ImageView>(Rect(x, 70.5, 93, 32));
        frame->setImage(platform::Image::named("被选中"));
        auto text = View::make<platform::Label>(Rect(0, 0, 93, 32));
        text->setFont(Font::system(16));
        text->setTextColor(hexColor("#7ecef4"));
        text->setBackgroundColor(Color::clear());
        text->setTextAlignment(platform::TextAlignment::Center);
        text->setText(frames[i]);
        frame->addSubview(text);
        contentView().addSubview(frame);
        tagViews_.push_back(frame);
    }
}

std::vector<std::string> LabelTableViewCell::shownTags() const {
    std::vector<std::string> shown;
    // Starts at 1 to skip the empty frame. The cast relies on cellSetArray() adding a Label as the
    // first subview of each frame. Before the first fill there are no frames and the result is
    // empty.
    for (std::size_t i = 1; i < tagViews_.size(); ++i) {
        shown.push_back(static_cast<platform::Label&>(*tagViews_[i]->subviews().front()).text());
    }
    return shown;
}

AboutSingleDescriptionTableViewCell::AboutSingleDescriptionTableViewCell(platform::TableViewCellStyle style,
                                                                         std::string id)
    : TableViewCell(style, std::move(id)) {
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    contentView().addSubview(rowTitle("预约说明"));
    contentView().addSubview(detailRule(50));
    description_ = View::make<platform::Label>(Rect(10, 60.5, detailWidth() - 20, 0));
    description_->setFont(Font::system(16));
    description_->setTextColor(hexColor("#111111"));
    description_->setNumberOfLines(0);
    contentView().addSubview(description_);
}

void AboutSingleDescriptionTableViewCell::cellSetModel(const std::string& text) {
    description_->setText(text);
    auto frame = description_->frame();
    frame.size.height = descriptionHeight(text, 500);
    description_->setFrame(frame);
}

// Static, so the height can be had before a cell exists. Empty text still gives a row of 100,
// which keeps room for the title band.
double AboutSingleDescriptionTableViewCell::heightForCell(const std::string& text) {
    return descriptionHeight(text, 1000) + 100;
}

}  // namespace muyou
