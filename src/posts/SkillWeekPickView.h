#pragma once
// The weekday card of the skill post form: a white card (corner radius 5) listing the names it
// was made with, one row each, over the cancel/confirm bar. A tap ticks or unticks a day;
// "确定" reports the ticked names in the order they were ticked (a day unticked and ticked again
// goes to the end), an empty list when none is; "取消" reports the cancel. Ticks live as long as
// the card. The card never shows or removes itself.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/View.h"
#include "platform/views/lists/TableViewCell.h"
#include "ui/base/BaseModel.h"

namespace platform {
class TableView;
}

namespace muyou {

class MVCustomPickerFooterView;

class SkillWeekPickViewDelegate {
public:
    virtual ~SkillWeekPickViewDelegate() = default;
    virtual void transformWeekPickBtnCancel() = 0;
    virtual void transformWeekPickBtnConfirm(const std::vector<std::string>& days) = 0;
};

// One day of the card; `isSelected` (of BaseModel) marks it ticked.
class SkillWeekPickModel : public BaseModel {
public:
    std::string weekString;
};

// A day's row: the tick image ("选中" / "未选中") left of the name, both around the middle.
class SkillWeekPickCell : public platform::TableViewCell {
public:
    static constexpr const char* identifier = "SkillWeekPickCell";
    SkillWeekPickCell(platform::TableViewCellStyle style, std::string reuseId);
    std::string className() const override { return "SkillWeekPickCell"; }

    void setPickModel(std::shared_ptr<SkillWeekPickModel> model);
    const std::shared_ptr<SkillWeekPickModel>& pickModel() const { return pickModel_; }

    std::shared_ptr<platform::Label> label;
    std::shared_ptr<platform::ImageView> myImageView;

private:
    std::shared_ptr<SkillWeekPickModel> pickModel_;
};

class SkillWeekPickView : public platform::View {
public:
    SkillWeekPickView(const platform::Rect& frame, std::vector<std::string> array);
    ~SkillWeekPickView() override;
    std::string className() const override { return "SkillWeekPickView"; }

    // Held weakly.
    std::shared_ptr<SkillWeekPickViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SkillWeekPickViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<std::string>& array() const { return array_; }
    const std::vector<std::shared_ptr<SkillWeekPickModel>>& dataArray() const { return dataArray_; }
    const std::vector<std::string>& selectArray() const { return selectArray_; }
    platform::TableView& mainTableView() const { return *mainTableView_; }
    MVCustomPickerFooterView& footerView() const { return *footer_; }

    // A tap on the row of day `row`.
    void didSelectRow(int row);
    // The footer's buttons.
    void transformCancelBtnAction();
    void transformConfirmBtnAction();

private:
    class Wiring;

    std::vector<std::string> array_;
    std::vector<std::shared_ptr<SkillWeekPickModel>> dataArray_;
    std::vector<std::string> selectArray_;
    std::weak_ptr<SkillWeekPickViewDelegate> delegate_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<MVCustomPickerFooterView> footer_;
};

}  // namespace muyou
