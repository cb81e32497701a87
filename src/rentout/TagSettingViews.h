#pragma once
// The tag-setting views of the skill-post form's custom-tag grid, and its boxed tag cell with
// the "热门标签" header. The running navigation shows none of them: a grid that shows them
// registers them under their reuse identifiers and wires the controls they expose.
//
// PersonalCustomLabelHeaderView: the input rows of a custom-tag grid under a light band, "自定义"
// with its field and add button, a line, then "自定义标签" with the delete button. The owner
// wires `textField`, `addButton` and `delButton`.
// PersonalCustomLabelFooterView: the "保存" button under the grid; the owner wires `saveButton`.
// PersonalLabelSettingCell: one tag drawn as a thin-lined box around its centred text, blue
// ("#54c4f1") while the tag is selected, grey ("#969696") otherwise.
// PersonalLabelSettingHeaderView: the title "热门标签" of a grid of such cells.
//
// Two labels are measured in the 16-point font but drawn in the 18-point one ("自定义" and
// "热门标签"), as the rows are laid out for the smaller text.

#include <memory>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/lists/CollectionView.h"
#include "rentout/RentoutTags.h"

namespace muyou {

class PersonalCustomLabelHeaderView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "PersonalCustomLabelHeaderView";
    PersonalCustomLabelHeaderView();
    std::string className() const override { return "PersonalCustomLabelHeaderView"; }

    std::shared_ptr<platform::View> band;          // 10 high across the top
    std::shared_ptr<platform::Label> customLabel;  // "自定义"
    std::shared_ptr<platform::TextField> textField;
    std::shared_ptr<platform::Button> addButton;
    std::shared_ptr<platform::View> line;
    std::shared_ptr<platform::Label> tagsLabel;    // "自定义标签"
    std::shared_ptr<platform::Button> delButton;
};

class PersonalCustomLabelFooterView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "PersonalCustomLabelFooterView";
    PersonalCustomLabelFooterView();
    std::string className() const override { return "PersonalCustomLabelFooterView"; }

    std::shared_ptr<platform::Button> saveButton;  // "保存"
};

class PersonalLabelSettingCell : public platform::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "PersonalLabelSettingCell";
    PersonalLabelSettingCell();
    std::string className() const override { return "PersonalLabelSettingCell"; }

    // Shows the tag's text, in the selected look while `isSelected` is on.
    void setModel(LabelRef model);
    const LabelRef& model() const { return model_; }

    std::shared_ptr<platform::Label> label;
    // The box: top, bottom, left and right.
    std::shared_ptr<platform::View> line1, line2, line3, line4;

private:
    LabelRef model_;
};

class PersonalLabelSettingHeaderView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "PersonalLabelSettingHeaderView";
    PersonalLabelSettingHeaderView();
    std::string className() const override { return "PersonalLabelSettingHeaderView"; }

    std::shared_ptr<platform::Label> label;  // "热门标签"
};

}  // namespace muyou
