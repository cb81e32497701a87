#pragma once
// The time-picker card: a white rounded card titled "预约时间" with one wheel per list of
// `nameArray` over a cancel/confirm bar (MVCustomPickerFooterView). It is built for one to four
// wheels:
//
//   four   hours, unit ("时"), minutes, unit ("分"): starts on the hour and minute of the main
//          loop's clock plus 30 minutes; "确定" reports "HH:mm" ("09:42")
//   three  hours, unit, minutes: as four
//   two    two values side by side (a start and an end time): start on row 0; "确定" reports the
//          two texts joined by `joiningText` ("09:00~18:30" with "~")
//   one    a list of values: starts on row 0; "确定" reports the chosen row's text
//
// With no list, or more than four, "确定" reports the `string` property as it stands (empty
// unless the owner set it). The unit wheels are 20 points wide, the others half the screen width
// less 110. There is no rule against past times. The card never shows or hides itself.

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

class MVCustomPickerViewDelegate {
public:
    virtual ~MVCustomPickerViewDelegate() = default;
    virtual void transformCancelAction() = 0;
    virtual void transformConfirmAction(const std::string& text) = 0;
};

class MVCustomPickerView : public platform::View {
public:
    using NameArray = std::vector<std::vector<std::string>>;

    // The card at the owner's frame (width W, height H): title (0, 10, W, 30), wheels
    // (0, 40, W, H - 70), footer (0, H - 40, W, 40).
    MVCustomPickerView(const platform::Rect& frame, NameArray nameArray);
    ~MVCustomPickerView() override;
    std::string className() const override { return "MVCustomPickerView"; }

    // Held weakly.
    std::shared_ptr<MVCustomPickerViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVCustomPickerViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // Between the two texts of a two-wheel card (":" unless set).
    const std::string& joiningText() const { return joiningText_; }
    void setJoiningText(std::string text) { joiningText_ = std::move(text); }

    platform::PickerView& mainPickerView() const { return *mainPickerView_; }
    platform::Label& titleLabel() const { return *titleLabel_; }
    MVCustomPickerFooterView& footerView() const { return *footer_; }
    const NameArray& nameArray() const { return nameArray_; }
    // The result text, built on confirm.
    const std::string& string() const { return string_; }
    void setString(std::string text) { string_ = std::move(text); }
    // The texts the first and the second value wheel stand on.
    const std::string& string1() const { return string1_; }
    const std::string& string2() const { return string2_; }
    // The starting rows of wheel 0 and wheel 2.
    long long selectHour() const { return selectHour_; }
    long long selectMin() const { return selectMin_; }

    // The wheels' data source and delegate.
    int numberOfComponents() const { return int(nameArray_.size()); }
    int numberOfRowsInComponent(int component) const;
    std::string titleForRow(int row, int component) const;
    double widthForComponent(int component) const;
    double rowHeightForComponent(int component) const;
    platform::ViewRef viewForRow(int row, int component, platform::ViewRef reusing) const;
    void didSelectRow(int row, int component);

    // The footer's delegate.
    void transformCancelBtnAction();
    void transformConfirmBtnAction();

private:
    class Wiring;

    NameArray nameArray_;
    std::weak_ptr<MVCustomPickerViewDelegate> delegate_;
    std::string joiningText_ = ":";
    std::string string_, string1_, string2_;
    long long selectHour_ = 0, selectMin_ = 0;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::PickerView> mainPickerView_;
    std::shared_ptr<MVCustomPickerFooterView> footer_;
    std::shared_ptr<platform::Label> titleLabel_;
};

// A wheel's row as the picker cards show it: `text` centred in bold 15 points, shrunk to fit;
// `reusing` is filled again when it is such a label.
platform::ViewRef pickerRowLabel(platform::ViewRef reusing, const std::string& text);

}  // namespace muyou
