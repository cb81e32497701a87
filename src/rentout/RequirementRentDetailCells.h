#pragma once
// The two rows of the offer detail that the form rows do not cover: the long value (title, a
// separator and the wrapped text under them) and the personal image.

#include <memory>
#include <optional>
#include <string>

#include "platform/views/lists/TableViewCell.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

// A title at the top left, a separator at 47.5 and, from y 58, the value wrapped at any
// character over W − 20 in grey 16-point text, as high as the text.
class RequirementRentDetailCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "RequirementRentDetailCell";

    explicit RequirementRentDetailCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                       std::string reuseIdentifier = {});
    ~RequirementRentDetailCell() override;
    std::string className() const override { return "RequirementRentDetailCell"; }

    // Shows the value and makes the text as high as heightForString() says.
    void setString(std::string string);
    const std::string& string() const { return string_; }

    // The height of the text wrapped to W − 20 in the 16-point system font, unrounded.
    static double heightForString(const std::string& string);
    // heightForString() + 58 + 10.
    static double heightForCell(const std::string& string);

    std::shared_ptr<platform::Label> label;     // the title
    std::shared_ptr<platform::View> line;
    std::shared_ptr<platform::Label> textView;  // the value, not editable

private:
    std::string string_;
};

// "首页形象图" at the left, level with the middle of the offer's personal image, a rounded square
// of side W × 140 / 414 ending 30 points from the right; "约单头像加载" shows until it loads.
class RequirementRentRecodeHeadImgCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "RequirementRentRecodeHeadImgCell";

    explicit RequirementRentRecodeHeadImgCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
                                              std::string reuseIdentifier = {});
    ~RequirementRentRecodeHeadImgCell() override;
    std::string className() const override { return "RequirementRentRecodeHeadImgCell"; }

    // Keeps the URL and loads it into the square.
    void setUrl(std::string url);
    const std::optional<std::string>& url() const { return url_; }

    std::shared_ptr<platform::ImageView> headImg;
    std::shared_ptr<platform::Label> label;

private:
    std::optional<std::string> url_;
};

}  // namespace muyou
