/*
 * Builds the whole row in the constructor from the screen's width, not from the cell's own frame,
 * so its layout stays as it was made.
 */
#include "diary/MoodDiaryTableViewCell.h"

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/text/Font.h"
#include "platform/views/core/Screen.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

MoodDiaryTableViewCell::MoodDiaryTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double W = platform::Screen::main().points.width;
    View& content = contentView();
    auto line = View::make(Rect(0, 0, W, 0.5));
    line->setBackgroundColor(colorWithHexString("#d2d2d2").value_or(Color::lightGray()));
    content.addSubview(line);

    // The 40 is two margins and two gaps of 10; a width of 360 gives a side of about 106.67.
    const double side = (W - 40) / 3;
    for (int i = 0; i < 3; ++i) {
        // Each turn overwrites moodImg, while the content view keeps the earlier pictures.
        moodImg = View::make<platform::ImageView>(Rect(10 + i * (side + 10), 20, side, side));
        moodImg->setBackgroundColor(Color::rgb(255, 0, 0));
        moodImg->setImage(platform::Image::named("240425-12102H22R884.jpg"));
        content.addSubview(moodImg);
    }

    // Relies on moodImg being set by the loop: at a width of 360 the pictures end at 126.67 and
    // the button starts at 146.67.
    goButton = View::make<platform::Button>(Rect(10, moodImg->frame().maxY() + 20, 120, 20));
    goButton->setTitle("进入心情日记>>");
    goButton->setTitleColor(colorWithHexString("#646464").value_or(Color::darkGray()));
    goButton->titleLabel().setFont(platform::Font::system(16));
    content.addSubview(goButton);
}

}  // namespace muyou
