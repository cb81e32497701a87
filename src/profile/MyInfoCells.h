#pragma once
// The rows of the "我的信息" editor, 48 points high, without selection highlight. They hold no
// logic: the editor fills their texts, placeholders, keyboards and delegates.
//
// Title (MyInfoViewCell, MyInfoTwoLabelViewCell): the size (w, h) of "年龄" in the 16-point
// system font gives the frame (10, 24 - h/2, w + 8, h), left-aligned, grey (100, 100, 100); a
// longer title is widened by the editor. The value starts 10 points right of the title at the
// same y and height and reaches to 31 (a field) or 41 (a label, room for the disclosure
// indicator) points short of the screen's right edge. The bottom line is "#d2d2d2" at
// (10, 47.5, W - 20, 0.5); an editor may stretch it across the row.
//
// The personal-image row of a two-label cell shows the picture in a 36-point square ending where
// a value label ends (41 points short of the right edge), centred on the row, aspect-filled and
// cropped; every other row hides the square.

#include <memory>
#include <optional>
#include <string>

#include "platform/media/Image.h"
#include "platform/views/lists/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
class TextField;
}  // namespace platform

namespace muyou {

// A title and a text field; `heightLabel` is a unit label at the right end (left empty here).
class MyInfoViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "MyInfoViewCell";
    MyInfoViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "MyInfoViewCell"; }

    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::TextField> textField;
    std::shared_ptr<platform::Label> heightLabel;
    std::shared_ptr<platform::View> line;
};

// A title and a value label; `areaId` is an invisible label without frame.
class MyInfoTwoLabelViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "MyInfoTwoLabelViewCell";
    MyInfoTwoLabelViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "MyInfoTwoLabelViewCell"; }

    std::shared_ptr<platform::Label> nameLabel;
    std::shared_ptr<platform::Label> textFieldLabel;
    std::shared_ptr<platform::View> line;
    std::shared_ptr<platform::Label> areaId;
    std::shared_ptr<platform::ImageView> pictureView;  // the personal image's square, hidden at first
};

// Shows the personal image on the image row `cell`: `uploaded` (the picture the editor sent and
// the server took) when there is one, else the picture at `url` when it is not blank, loaded
// through the image downloader at the size the square shows it; neither leaves the square empty.
void showPersonalImage(MyInfoTwoLabelViewCell& cell, const platform::ImageRef& uploaded,
                       const std::optional<std::string>& url);
// Hides the square of a two-label row that is not the image row (a reused row shows no picture).
void hidePersonalImage(MyInfoTwoLabelViewCell& cell);

// One wide text field (10, 0, W - 20, 44); no title and no line.
class MyInfoTextFieldCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "MyInfoTextFieldCell";
    MyInfoTextFieldCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "MyInfoTextFieldCell"; }

    std::shared_ptr<platform::TextField> textField;
};

// The title label's frame of a two-character title.
platform::Rect myInfoTitleFrame();
// The bottom lines: the indented one, and the full-width one of a section's last row.
platform::Rect myInfoShortLine();
platform::Rect myInfoFullLine();

}  // namespace muyou
