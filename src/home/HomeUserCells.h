#pragma once
// The rows of a page that shows one person, each laying itself out and answering its height
// before it exists: the photo strip over "进入心情日记>>" (HomeUserImageCell), an information row
// (HomeUserMessageCell), the skill-tag row with its cloud (HomeUserRentCell) and a titled block of
// free text (HomeUserSignatureCell); and the tag cloud itself (SetLabelView).
//
// W is the screen width, s = (W − 60) / 3 the side of a thumbnail, H16 the height of one line of
// the 16-point system font. The tag cloud places each tag measured at its word size + 6 points
// (drawn at + 2), at most W − 20 wide, 10 points apart, starting a new line where the next tag
// would come closer than 10 points to the right edge; the rent row's height measures its tags at
// 18 points whatever the cloud's size, so a cloud of several lines may reach lower than its row.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/views/lists/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class SetLabelView : public platform::View {
public:
    explicit SetLabelView(const platform::Rect& frame);
    std::string className() const override { return "SetLabelView"; }

    void setWordSize(double size) { wordSize_ = size; }
    double wordSize() const { return wordSize_; }
    // Lays the tags out anew from (0, 0).
    void setLabelArray(std::vector<std::string> tags);
    const std::vector<std::string>& labelArray() const { return labelArray_; }
    double viewHeight() const { return viewHeight_; }
    double frameX() const { return frameX_; }
    double frameY() const { return frameY_; }

    // The height a cloud of these tags needs, every tag measured at 18 points.
    static double mesureLabelHeight(const std::vector<std::string>& tags);

private:
    std::vector<std::string> labelArray_;
    double wordSize_ = 14, viewHeight_ = 20, frameX_ = 0, frameY_ = 0;
};

class HomeUserImageCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "HomeUserImageCell";
    explicit HomeUserImageCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                               std::string reuseIdentifier = {});
    std::string className() const override { return "HomeUserImageCell"; }

    // Shows the first three URLs as thumbnails.
    void setImagesArray(std::vector<std::string> urls);
    const std::vector<std::string>& imagesArray() const { return imagesArray_; }
    // The thumbnails shown.
    const std::vector<std::shared_ptr<platform::ImageView>>& thumbnails() const { return thumbnails_; }

    // 60 for no photos, s + 60 otherwise.
    static double heightForImageCell(const std::vector<std::string>& urls);
    // D: the height of "进入心情日记" in the 12-point system font.
    static double heightForLabel();

    std::shared_ptr<platform::Label> diaryLabel;

private:
    std::vector<std::string> imagesArray_;
    std::vector<std::shared_ptr<platform::ImageView>> thumbnails_;
};

class HomeUserMessageCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "HomeUserMessageCell";
    explicit HomeUserMessageCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                 std::string reuseIdentifier = {});
    std::string className() const override { return "HomeUserMessageCell"; }

    std::shared_ptr<platform::Label> typeLabel, infoLable;
    platform::ViewRef line;
};

class HomeUserRentCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "HomeUserRentCell";
    explicit HomeUserRentCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                              std::string reuseIdentifier = {});
    std::string className() const override { return "HomeUserRentCell"; }

    void setSetLabelArray(std::vector<std::string> tags);
    const std::vector<std::string>& setLabelArray() const { return setLabelArray_; }
    // 48 for no tags, 48 + the cloud's measured height otherwise.
    static double heightForCell(const std::vector<std::string>& tags);

    std::shared_ptr<platform::Label> typeLabel;
    std::shared_ptr<SetLabelView> setLabelView;

private:
    std::vector<std::string> setLabelArray_;
};

class HomeUserSignatureCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "HomeUserSignatureCell";
    explicit HomeUserSignatureCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                   std::string reuseIdentifier = {});
    std::string className() const override { return "HomeUserSignatureCell"; }

    void setString(std::optional<std::string> text);
    const std::optional<std::string>& string() const { return string_; }

    // The text wrapped to W − 20 in the 14-point system font; 0 for none.
    static double heightForString(const std::optional<std::string>& text);
    // H16 + the text's height + 50.5, or 2·H16 + 50.5 for none.
    static double heightForCell(const std::optional<std::string>& text);

    std::shared_ptr<platform::Label> label, infoLabel;
    platform::ViewRef line, bottomLine;

private:
    std::optional<std::string> string_;
};

}  // namespace muyou
