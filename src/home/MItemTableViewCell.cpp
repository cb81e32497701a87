/*
 * Lays out a person card from an MItemRect and leaves the content to its user. The constructor
 * builds from top to bottom, and the order matters: the thin line takes its place from the city
 * label, and the caption from the line. sizeToFit has to run after the city's text is set, since
 * it measures that text. heightForCell needs no card, only the record, so a list can ask for a
 * height before it makes a cell.
 */
#include "home/MItemTableViewCell.h"

#include <vector>

#include "home/HomeListRules.h"
#include "home/HomeUserCells.h"
#include "net/KeyValue.h"
#include "platform/core/Log.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Json;
using platform::Rect;
using platform::View;

namespace {

double cardScreenWidth() { return platform::Screen::main().points.width; }
const Color kCardInk = Color::rgb(51, 51, 51);
const Color kCardHairline = Color::rgb(220, 220, 220);
const Color kGroupedTableBackground = Color::rgb(239, 239, 244);  // the grouped table's background

std::shared_ptr<platform::Label> cardLabel(const Rect& frame, double fontSize, platform::TextAlignment alignment,
                                           Color color) {
    auto made = View::make<platform::Label>(frame);
    made->setFont(Font::system(fontSize));
    made->setTextAlignment(alignment);
    made->setTextColor(color);
    return made;
}

// A record's value read as a number: numbers as they are, texts by their leading number.
double numberIn(const Json& record, const char* key) {
    // Whatever can't be read as a number comes back as 0, which heightForCell takes as an unknown
    // size.
    if (!record.is_object() || !record.contains(key)) return 0;
    const Json& value = record[key];
    if (value.is_number()) return value.get<double>();
    if (value.is_string()) {
        try {
            // "640px" reads as 640. "abc" and "1e999" both throw, the second for being out of
            // range, and both end as 0.
            return std::stod(value.get<std::string>());
        } catch (const std::exception&) {
            return 0;  // no number in the text
        }
    }
    return 0;
}

}  // namespace

MItemTableViewCell::MItemTableViewCell(const MItemRect& frame, std::string reuseIdentifier)
    : TableViewCell(platform::TableViewCellStyle::Default, std::move(reuseIdentifier)) {
    // Kept as int so that the divisions below cut. With W = 375 and L = 20 the name is 187 - 20 -
    // 5 = 162 wide, and the city label starts at 1125 / 4 = 281.
    const int W = frame.width, H = frame.height, P = frame.pictureHeight, L = frame.lineHeight;
    const double screenW = cardScreenWidth();
    View& content = contentView();
    setFrame(Rect(0, 0, W, H));
    setBackgroundColor(Color::whiteColor());
    content.setBackgroundColor(Color::whiteColor());

    headImage = View::make<platform::ImageView>(Rect(10, 10, W - 20, P - 20));
    headImage->setBackgroundColor(kGroupedTableBackground);
    content.addSubview(headImage);

    // Ends at W - 20 and P - 20, which is 10 points inside the picture's lower right corner. Added
    // after the picture, so it lies on top.
    shareImageView = View::make<platform::ImageView>(Rect(W - 60, P - 60, 40, 40));
    shareImageView->setImage(platform::Image::named("分享"));
    shareImageView->setUserInteractionEnabled(true);
    // The recognizer lives in the card's own view tree, so it never outlives the card.
    shareImageView->addGestureRecognizer(
        std::make_shared<platform::TapGestureRecognizer>([this](platform::GestureRecognizer&) { sharePress(); }));
    shareImageView->setHidden(true);
    content.addSubview(shareImageView);

    labelName = cardLabel(Rect(10, P, W / 2 - L - 5, L), 16, platform::TextAlignment::Left, kCardInk);
    content.addSubview(labelName);

    sexImage = View::make<platform::ImageView>(Rect(10, P + 30, 2 * L, L));
    sexImage->setImage(platform::Image::named("yundong"));
    content.addSubview(sexImage);

    // Overlaps the sex icon, which runs from 10 to 10 + 2L, so it must be added after it for the
    // white text to show on the icon.
    labelAge = cardLabel(Rect(30, P + 30, W / 4, L), 14, platform::TextAlignment::Left, Color::whiteColor());
    content.addSubview(labelAge);

    // The x of 370 is only a starting value; sizeToFit replaces it and leaves y and the size
    // alone.
    cityImage = View::make<platform::ImageView>(Rect(370, P + 30, L - 5, L - 5));
    cityImage->setImage(platform::Image::named("地址"));
    content.addSubview(cityImage);

    labelCity = cardLabel(Rect(3 * W / 4, P + 30, W / 4 - 20, L - 5), 12, platform::TextAlignment::Right, kCardInk);
    content.addSubview(labelCity);

    // The city label ends at P + L + 25, so the line lies at P + L + 35: 430 for P = 375 and L =
    // 20.
    cuttingLine = View::make(Rect(10, labelCity->frame().maxY() + 10, screenW - 20, 0.5));
    cuttingLine->setBackgroundColor(kCardHairline);
    content.addSubview(cuttingLine);

    // Measured with the same text and font size the label gets below; change them together.
    const double captionHeight = platform::textSize("可以租", Font::system(14)).height;
    label = cardLabel(Rect(10, cuttingLine->frame().maxY() + 10, screenW, captionHeight), 14,
                      platform::TextAlignment::Left, Color::black());
    label->setText("可以租");
    content.addSubview(label);

    bottomLineView = View::make(Rect(0, H - 10, screenW, 10));
    bottomLineView->setBackgroundColor(Color::rgb(245, 245, 245));
    // Placed in the band's own coordinates, so it moves along when updateSubViewByFrame moves the
    // band.
    auto hairline = View::make(Rect(0, 0, W, 0.5));
    hairline->setBackgroundColor(kCardHairline);
    bottomLineView->addSubview(hairline);
    content.addSubview(bottomLineView);

    platform::logf("宽=={} 高=={}", L, L);
}

MItemTableViewCell::~MItemTableViewCell() = default;

void MItemTableViewCell::updateSubViewByFrame(const MItemRect& frame) {
    const int W = frame.width, H = frame.height, P = frame.pictureHeight;
    const double screenW = cardScreenWidth();
    setFrame(Rect(0, 0, W, H));
    headImage->setFrame(Rect(10, 10, W - 20, P - 20));
    const double captionHeight = platform::textSize(label->text(), label->font()).height;
    // The thin line is not moved here, so the caption keeps its y and only its height and width
    // are set anew.
    label->setFrame(Rect(10, cuttingLine->frame().maxY() + 10, screenW, captionHeight));
    bottomLineView->setFrame(Rect(0, H - 10, screenW, 10));
}

void MItemTableViewCell::sizeToFit() {
    const double textWidth = platform::textSize(labelCity->text(), Font::system(12)).width;
    Rect frame = cityImage->frame();
    // The text is right-aligned, so it begins its own width before the label's right edge. With
    // that edge at 354, a text 40 wide and an icon 15 wide, x is 354 - 40 - 5 - 15 = 294.
    frame.origin.x = labelCity->frame().maxX() - textWidth - 5 - frame.width();
    cityImage->setFrame(frame);
}

double MItemTableViewCell::heightForCell(const Json& record) {
    const double W = cardScreenWidth();
    double picture = W;
    const double width = numberIn(record, "personImgWidth"), height = numberIn(record, "personImgHeight");
    // On a screen 375 wide, a 750 x 1000 picture becomes 500 high, and the card 550 without tags.
    // If either size is missing the picture counts as square.
    if (width > 0 && height > 0) picture = W * height / width;

    if (record.is_object() && record.contains("spelling")) {
        const Json& spelling = record["spelling"];
        // The empty test must come before front(), which has no meaning on an empty array.
        if (spelling.is_array() && !spelling.empty() && !isBlankString(&spelling.front())) {
            std::vector<std::string> tags;
            // A tag without a text form is measured as an empty text, not left out.
            for (const Json& tag : spelling) tags.push_back(kv::scalarText(tag).value_or(""));
            return picture + 70 + SetLabelView::mesureLabelHeight(tags);
        }
    }
    return picture + 50;
}

// The namespace is needed: the bare name would find this member again and recurse without end.
bool MItemTableViewCell::isBlankString(const Json* value) { return muyou::isBlankString(value); }

void MItemTableViewCell::sharePress() {
    // Does nothing once the delegate is gone. num is read at the time of the tap, so a reused card
    // must have been given its new place by then.
    if (auto target = delegate.lock()) target->shareBtnClicked(num);
}

}  // namespace muyou
