#pragma once
// Two views for a page that shares the user's own profile; no screen of the app makes one yet.
//
// PersonalShareHeadView: an accent-coloured block, RGB (126, 206, 244). A round head image
// centred across the width, 26 points from the top, its side a third of (258 less the line
// heights of the 10- and 8-point fonts); under it, 6 points apart and across the full width, the
// centred name in the 10-point and the centred number in the 8-point system font, each one line
// high, on the block's colour. `sexImageView` is never made.
//
// PersonalShareCell: a disclosure arrow, an orange 20 x 20 square at (10, 20), the 14-point
// `typeNameLabel` at (40, 20, 60, 20) and the right-aligned 14-point `label` at
// (screen width - 110, 20, 80, 20).

#include <memory>
#include <string>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/View.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

class PersonalShareHeadView : public platform::View {
public:
    static constexpr double kHeadTop = 26;
    static constexpr double kGap = 6;

    explicit PersonalShareHeadView(const platform::Rect& frame);
    std::string className() const override { return "PersonalShareHeadView"; }

    std::shared_ptr<platform::ImageView> headImageView;
    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> numberLabel;
    std::shared_ptr<platform::ImageView> sexImageView;  // declared, never made
};

class PersonalShareCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "PersonalShareCell";

    PersonalShareCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "PersonalShareCell"; }

    std::shared_ptr<platform::View> square;  // the orange mark
    std::shared_ptr<platform::Label> typeNameLabel;
    std::shared_ptr<platform::Label> label;
};

}  // namespace muyou
