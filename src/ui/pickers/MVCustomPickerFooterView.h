#pragma once
// The cancel/confirm bar at the bottom of every picker card: a white bar whose left half is the
// button "取消" and right half "确定", black titles in the default button font. A tap on either
// tells the delegate (held weakly; nothing is sent without one). The bar never closes a card.

#include <memory>

#include "platform/views/core/View.h"

namespace platform {
class Button;
}

namespace muyou {

class MVCustomPickerFooterViewDelegate {
public:
    virtual ~MVCustomPickerFooterViewDelegate() = default;
    virtual void transformCancelBtnAction() = 0;   // "取消"
    virtual void transformConfirmBtnAction() = 0;  // "确定"
};

class MVCustomPickerFooterView : public platform::View {
public:
    explicit MVCustomPickerFooterView(const platform::Rect& frame);
    std::string className() const override { return "MVCustomPickerFooterView"; }

    std::shared_ptr<MVCustomPickerFooterViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MVCustomPickerFooterViewDelegate> delegate) { delegate_ = std::move(delegate); }

    // The buttons' actions.
    void cancelBtnAction(platform::Button& sender);
    void confirmBtnAction(platform::Button& sender);

    platform::Button& cancelButton() const { return *cancelButton_; }
    platform::Button& confirmButton() const { return *confirmButton_; }

private:
    std::weak_ptr<MVCustomPickerFooterViewDelegate> delegate_;
    std::shared_ptr<platform::Button> cancelButton_, confirmButton_;
};

}  // namespace muyou
