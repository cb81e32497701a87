#pragma once
// The start/end time card: two rows, "开始时间" and "结束时间"; a tap on a row opens hour and
// minute wheels (MVCustomPickerView with two wheels joined by ":") on the key window over a clear
// cover, and their "确定" writes the "HH:mm" into that row. The card's own "确定" reports the two
// row texts joined by "~", start first, as they stand: an untouched row gives its title, and
// nothing compares the two. Only one set of wheels is open at a time; a tap on the cover or
// their "取消" closes them. The card never shows or removes itself.

#include <memory>
#include <string>
#include <vector>

#include "platform/views/core/View.h"
#include "ui/pickers/MVCustomPickerView.h"

namespace platform {
class TableView;
class Window;
}  // namespace platform

namespace muyou {

class MVCustomPickerFooterView;

class MVTimequantumViewDelegate {
public:
    virtual ~MVTimequantumViewDelegate() = default;
    virtual void cancelAction() = 0;
    virtual void confirmAction(const std::string& text) = 0;
};

class MVTimequantumView : public platform::View {
public:
    explicit MVTimequantumView(const platform::Rect& frame);
    ~MVTimequantumView() override;
    std::string className() const override { return "MVTimequantumView"; }

    // Held weakly.
    std::shared_ptr<MVTimequantumViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVTimequantumViewDelegate> delegate) { delegate_ = std::move(delegate); }

    const std::vector<std::string>& labelArray() const { return labelArray_; }
    platform::TableView& mainTableView() const { return *mainTableView_; }
    MVCustomPickerFooterView& footerView() const { return *footer_; }
    // The open wheels and their cover, none while closed.
    const std::shared_ptr<MVCustomPickerView>& pickerView() const { return pickerView_; }
    const platform::ViewRef& menuView() const { return menuView_; }
    int tableViewIndex() const { return tableViewIndex_; }

    // A tap on row `row`: opens its wheels.
    void didSelectRow(int row);
    // Closes the wheels and their cover.
    void removeSubviews();
    // The footer's buttons.
    void transformCancelBtnAction();
    void transformConfirmBtnAction();

private:
    class Wiring;
    class WheelAnswers;

    std::vector<std::string> labelArray_{"开始时间", "结束时间"};
    std::weak_ptr<MVTimequantumViewDelegate> delegate_;
    std::weak_ptr<platform::Window> window_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<WheelAnswers> wheelAnswers_;
    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<MVCustomPickerFooterView> footer_;
    std::shared_ptr<MVCustomPickerView> pickerView_;
    platform::ViewRef menuView_;
    int tableViewIndex_ = 0;
};

}  // namespace muyou
