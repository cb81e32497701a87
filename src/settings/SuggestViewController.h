#pragma once
// The "意见反馈" screen: the signed-in user leaves a contact (a phone number or an e-mail, free
// text) and an opinion of at most 255 UTF-16 units, and sends both in one request,
// "feedback/findfeedbacksave" with "title" (the contact) and "detail" (the opinion), through the
// request service, which adds the session's token. The settings screen creates it with its plain
// constructor and pushes it; nothing is passed in or returned.
//
// "提交" checks the inputs in order and toasts the first failure for 0.8 seconds at the centre:
// no contact, no opinion, an opinion over 255 units; nothing is sent then. A sent form shows the
// waiting indicator; success shows "提交成功" for 1 second and pops the screen (animated); a
// refusal or a transport failure toasts the service's text for 0.5 seconds and keeps what was
// typed. A tap on the screen ends editing. Neither input is trimmed; a second tap while a request
// is under way sends again.

#include <memory>
#include <string>

#include "platform/views/controls/TextView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class PlaceholderTextView;
class TextField;
}  // namespace platform

namespace muyou {

class MVSaveButtonView;

class SuggestViewController : public BaseViewController, public platform::TextViewDelegate {
public:
    SuggestViewController() = default;
    std::string className() const override { return "SuggestViewController"; }

    // Checks the inputs and sends the form; bound to the save bar's "提交".
    void submitAction();

    // The inputs, once the view has loaded: `phone` the contact, `content` the opinion.
    platform::TextField* phone() const { return phone_.get(); }
    platform::PlaceholderTextView* content() const { return content_.get(); }

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<platform::TextField> phone_;
    std::shared_ptr<platform::PlaceholderTextView> content_;
    std::shared_ptr<MVSaveButtonView> saveBar_;
};

}  // namespace muyou
