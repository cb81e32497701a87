#pragma once
// The filter panel: a drop-down sheet of three titled rows of option buttons ("性别", "年龄",
// "智能排序"), one choice per row, and a wide "确定" under the last row. It opens showing the
// stored filters (HomeFilters.h); a tap moves a row's choice (a tap on the chosen option keeps
// it); "确定" stores all three and tells the delegate, which closes the panel and reloads. Choices
// not confirmed die with the panel. At "RemindHomeViewReloadData" (an offer was published) every
// row shows its first option again; the indexes keep their values.
//
// The home list makes a new panel at each opening: FilterSelectView::create(frame), then
// setDelegate(); it places, fades and removes the panel itself.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "home/HomeFilters.h"
#include "platform/views/lists/CollectionView.h"
#include "ui/base/BaseModel.h"

namespace platform {
class Button;
class Label;
}  // namespace platform

namespace muyou {

// One option; the panel and its cells read `isSelected` only.
class FilterSelectModel : public BaseModel {
public:
    std::string string;
    bool isSelect = false;  // declared and never read
};

class FilterCollectionCell : public platform::CollectionViewCell {
public:
    FilterCollectionCell();
    std::string className() const override { return "FilterCollectionCell"; }

    // Shows the option's text, in the accent colour when chosen, else 111111.
    void setModel(std::shared_ptr<FilterSelectModel> model);
    const std::shared_ptr<FilterSelectModel>& model() const { return model_; }
    platform::Label& label() const { return *label_; }

private:
    std::shared_ptr<platform::Label> label_;
    std::shared_ptr<FilterSelectModel> model_;
};

class FilterSelectHeadView : public platform::CollectionReusableView {
public:
    FilterSelectHeadView();
    std::string className() const override { return "FilterSelectHeadView"; }
    void setString(std::string text);
    const std::string& string() const { return string_; }
    platform::Label& titleLabel() const { return *titleLabel_; }

private:
    std::shared_ptr<platform::Label> titleLabel_;
    std::string string_;
};

// Also the table footer of other forms, which retitle and rewire its button.
class FilterSelectFootView : public platform::CollectionReusableView {
public:
    FilterSelectFootView();
    explicit FilterSelectFootView(const platform::Rect& frame);
    std::string className() const override { return "FilterSelectFootView"; }
    platform::Button& confirmBtn() const { return *confirmBtn_; }

private:
    std::shared_ptr<platform::Button> confirmBtn_;
};

class FilterSelectViewDelegate {
public:
    virtual ~FilterSelectViewDelegate() = default;
    // The choices were stored: close the panel and reload the list.
    virtual void transformAction() = 0;
};

class FilterSelectView : public platform::View {
public:
    // Builds the panel from the stored filters (the home list passes (0, 64, W, 432)).
    static std::shared_ptr<FilterSelectView> create(const platform::Rect& frame);
    explicit FilterSelectView(const platform::Rect& frame);  // use create()
    ~FilterSelectView() override;
    std::string className() const override { return "FilterSelectView"; }

    void setDelegate(std::weak_ptr<FilterSelectViewDelegate> delegate) { delegate_ = std::move(delegate); }

    std::int64_t index1 = 0, index2 = 0, index3 = 0;
    const std::vector<std::string> sexArray{"不限", "女生", "男生"};
    const std::vector<std::string> ageArray{"不限", "20岁以下", "20-25岁", "25-30岁", "30-35岁", "35岁以上"};
    const std::vector<std::string> capacityArray{"全选", "离我最近", "实名认证"};
    const std::vector<std::string> titleArray{"性别", "年龄", "智能排序"};
    // One array of options per row, in row order.
    std::vector<std::vector<std::shared_ptr<FilterSelectModel>>> dataArray;

    platform::CollectionView& mainCollectionView() const { return *mainCollectionView_; }

    // Builds dataArray from the option texts and the indexes.
    void readData();
    // "RemindHomeViewReloadData": every row shows its first option.
    void remindLoadData();
    // "确定": stores the three filters and tells the delegate.
    void doConfirmBtnAction();
    // A tap on option `item` of row `section`.
    void didSelectOption(int section, int item);
    // The option at `item` of row `section`; none outside the rows.
    std::shared_ptr<FilterSelectModel> model(int section, int item) const;

private:
    class Wiring;
    void build();
    std::int64_t& indexOf(int section);

    std::shared_ptr<platform::CollectionView> mainCollectionView_;
    std::shared_ptr<Wiring> wiring_;
    std::weak_ptr<FilterSelectViewDelegate> delegate_;
};

}  // namespace muyou
