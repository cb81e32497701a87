#pragma once
// The rows of the rent-out form, shared with the other forms that show the same rows (their
// reuse identifiers are their class names). Each builds its subviews once, laid out for the
// screen width W and a row 48 points high, and keeps no state of the form: the screen sets the
// texts, placeholders, keyboards, tags and delegates and reads the typed text back.
//
// The titles are as large as a sample text measures in the 16-point system font ("订单截止图"
// for the selectable row, "订单截止" for the others), so the values of one kind of row start at
// the same x. The separator `line` is (10, 47.5, W − 20, 0.5) in "#d2d2d2"; a screen that wants
// it across the whole row moves it to (0, 47.5, W, 0.5).

#include <memory>
#include <optional>
#include <string>

#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/IndexPath.h"
#include "platform/views/lists/TableViewCell.h"

namespace muyou {

// Title and a value text, opened by a tap.
class RequirementSkillPublishCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "RequirementSkillPublishCell";
    RequirementSkillPublishCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "RequirementSkillPublishCell"; }

    std::shared_ptr<platform::Label> label;       // the title
    std::shared_ptr<platform::Label> firstLabel;  // the value, RGB 100, 100, 100, cut at its end
    std::shared_ptr<platform::View> line;
};

// Title, a one-line field and the unit "元/小时", which the row makes but does not show.
class RequirementSkillPublishTextfieldCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "RequirementSkillPublishTextfieldCell";
    RequirementSkillPublishTextfieldCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "RequirementSkillPublishTextfieldCell"; }

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::TextField> textField;
    std::shared_ptr<platform::Label> unitLabel;  // at the right edge, once a screen adds it
    std::shared_ptr<platform::View> line;

    // What a form's field row takes.
    enum class Field { Price, Phone, WeChat };
    // Fills the row as a form shows it: the title, the field's placeholder, text and delegate,
    // its tag (section × 1000 + row × 100 of `indexPath`, by which the form tells its fields
    // apart), and what `field` sets: the price takes the decimal keypad and shows the unit, the
    // phone the number pad and the WeChat account the ASCII keyboard, neither with the unit.
    void fill(Field field, const std::string& title, const std::string& placeholder, const std::string& text,
              std::weak_ptr<platform::TextFieldDelegate> delegate, platform::IndexPath indexPath);
};

// Title above a text view (10, 58, W − 20, 120) with a placeholder; the row is 188 high.
class RequirementSkillPublishTextviewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "RequirementSkillPublishTextviewCell";
    RequirementSkillPublishTextviewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "RequirementSkillPublishTextviewCell"; }

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::View> line;
    std::shared_ptr<platform::PlaceholderTextView> textView;
};

// The personal image: the square `headImg` of side s = W × 140 / 414 ending 45 points from the
// right, with "首页形象图" and the hint "每天可以发布2条" at the left; the row is s + 30 high.
// setUrl() loads a picture (showing "约单头像加载" until it arrives, or for good when it cannot be
// loaded); setHead() shows a picture at once; the last call wins.
class RequirementRentHeadImgCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "RequirementRentHeadImgCell";
    RequirementRentHeadImgCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "RequirementRentHeadImgCell"; }

    static double side();  // s

    void setUrl(std::string url);
    void setHead(platform::ImageRef image);
    const std::optional<std::string>& url() const { return url_; }
    const platform::ImageRef& head() const { return head_; }

    std::shared_ptr<platform::ImageView> headImg;
    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::Label> detailLabel;

private:
    std::optional<std::string> url_;
    platform::ImageRef head_;
};

}  // namespace muyou
