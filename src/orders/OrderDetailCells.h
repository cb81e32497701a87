#pragma once
// The three rows of the order detail: a title and value (DetailsAboutAnTableViewCell, 50 high),
// the tags (LabelTableViewCell, 120 high) and the description (AboutSingleDescriptionTableViewCell,
// as high as heightForCell() says).

#include <memory>
#include <string>
#include <vector>

#include "platform/views/lists/TableViewCell.h"

namespace platform {
class Label;
}

namespace muyou {

class DetailsAboutAnTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "DetailsAboutAnTableViewCell";
    DetailsAboutAnTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "DetailsAboutAnTableViewCell"; }

    platform::Label& titleLabel() const { return *title_; }
    platform::Label& valueLabel() const { return *value_; }

private:
    std::shared_ptr<platform::Label> title_, value_;
};

class LabelTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "LabelTableViewCell";
    LabelTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "LabelTableViewCell"; }

    // One framed tag per name, in order, after the one empty frame at the first position.
    void cellSetArray(const std::vector<std::string>& tags);
    // The tag texts shown, in order.
    std::vector<std::string> shownTags() const;

private:
    std::vector<std::shared_ptr<platform::View>> tagViews_;
};

class AboutSingleDescriptionTableViewCell : public platform::TableViewCell {
public:
    static constexpr const char* reuseIdentifier = "AboutSingleDescriptionTableViewCell";
    AboutSingleDescriptionTableViewCell(platform::TableViewCellStyle style, std::string reuseIdentifier);
    std::string className() const override { return "AboutSingleDescriptionTableViewCell"; }

    void cellSetModel(const std::string& text);
    // The text's height in the 14-point system font within the screen width less 20 (at most
    // 1000), plus 100.
    static double heightForCell(const std::string& text);

    platform::Label& descriptionLabel() const { return *description_; }

private:
    std::shared_ptr<platform::Label> description_;
};

}  // namespace muyou
