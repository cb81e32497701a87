#pragma once
// The time-window card of the rent-out form: one wheel per list of texts over the "取消"/"确定"
// bar, and with exactly two lists the titles "开始时间" and "结束时间" above the wheels.
//
// With two or more lists the first wheel starts on row 20 and the second on row 44 ("10:00"
// and "22:00" of the half-hour lists, which is why a caller passes at least 21 and 45 entries);
// with fewer it starts on the first row. "确定" hands on, with two lists, the two chosen texts
// joined by "-" (with one, the chosen text); "取消" hands on nothing. The start is not compared
// with the end. The card never closes itself: its delegate (held weakly) removes it.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"

namespace platform {
class Label;
class PickerView;
}  // namespace platform

namespace muyou {

class MVCustomPickerFooterView;

class MVTimePickerViewDelegate {
public:
    virtual ~MVTimePickerViewDelegate() = default;
    virtual void transformCancelAction() = 0;
    virtual void transformConfirmAction(const std::string& text) = 0;
};

class MVTimePickerView : public platform::View {
public:
    using NameArray = std::vector<std::vector<std::string>>;

    MVTimePickerView(const platform::Rect& frame, NameArray nameArray);
    ~MVTimePickerView() override;
    std::string className() const override { return "MVTimePickerView"; }

    std::shared_ptr<MVTimePickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVTimePickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    platform::PickerView& mainPickerView() const { return *mainPickerView_; }
    MVCustomPickerFooterView& footerView() const { return *footer_; }
    // The titles over the wheels; none unless there are exactly two lists.
    platform::Label* startTitle() const { return startTitle_.get(); }
    platform::Label* endTitle() const { return endTitle_.get(); }
    const NameArray& nameArray() const { return nameArray_; }
    const std::string& string() const { return string_; }
    const std::string& string1() const { return string1_; }
    const std::string& string2() const { return string2_; }

    // The wheels' data source and delegate.
    int numberOfComponents() const { return int(nameArray_.size()); }
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    double rowHeightForComponent(int component) const;
    platform::ViewRef viewForRow(int row, int component, platform::ViewRef reusing) const;
    void didSelectRow(int row, int component);

    // The bar's delegate.
    void transformCancelBtnAction();
    void transformConfirmBtnAction();

private:
    class Wiring;

    NameArray nameArray_;
    std::weak_ptr<MVTimePickerViewDelegate> delegate_;
    std::string string_, string1_, string2_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::PickerView> mainPickerView_;
    std::shared_ptr<MVCustomPickerFooterView> footer_;
    std::shared_ptr<platform::Label> startTitle_, endTitle_;
};

}  // namespace muyou
