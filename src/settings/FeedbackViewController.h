#pragma once
// The feedback form of the unlinked template set, pushed by SettingViewController. Plain title
// "用户反馈" and a bordered "提交" button on the right of the bar.
//
// Layout (W the view's width): a scroll view over the whole view (a tap on it outside the inputs
// ends editing)
// holds the opinion field `contentTextView` at (-0.5, 15, W + 1, 100) (white, 17-pt, a 0.5-point
// RGB (220, 220, 220) border, placeholder "请输入反馈内容") and, 15 points below it, a white
// 44-point bar (-0.5, W + 1) with `contactInfoTextfield` at (5, 0, bar width - 10, 44),
// placeholder "请输入您的联系方式: 邮箱或者手机".
//
// "提交": an empty opinion shows "请输入反馈内容" for 0.5 s at the centre and gives the opinion
// field the focus; nothing is sent. Otherwise the waiting indicator shows and the older request
// engine sends a GET to feedbackURL() with "desc", "email", "type" "ios" and "action" "gen"
// (each key and value escaped on its own by the engine), without the response cache and without
// the engine's own messages. When the page answers with success the screen shows "提交成功" for
// 0.5 s and pops itself; on a refusal or a transport failure it shows the engine's error text
// (the page's message, else the engine's default) and stays with what was typed.
//
// While shown, the screen follows the keyboard: when it would cover the focused input (the
// opinion field, or the contact field's bar) the scroll view's content grows by the overlap and
// scrolls it into view; when it goes (or covers nothing) the content shrinks back to the scroll
// view's size and scrolls to the top. Both animate with the keyboard's duration.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/Json.h"
#include "platform/views/controls/TextField.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class GestureRecognizerDelegate;
class PlaceholderTextView;
class ScrollView;
class View;
struct Notification;
}  // namespace platform

namespace muyou {

class FeedbackViewController : public BaseViewController,
                               public platform::TextFieldDelegate {
public:
    // The feedback page's full address, a setting; by default the API base URL + kDefaultPath.
    static constexpr const char* kFeedbackURLSetting = "TemplateFeedbackURL";
    static constexpr const char* kDefaultPath = "feedback/page";

    std::string className() const override { return "FeedbackViewController"; }

    static std::string feedbackURL();
    // The page's query fields, in the order they are sent.
    static platform::Json feedbackParameters(const std::string& opinion, const std::string& contact);

    std::shared_ptr<platform::ScrollView> scrollView;
    std::shared_ptr<platform::PlaceholderTextView> contentTextView;
    std::shared_ptr<platform::TextField> contactInfoTextfield;
    // The white bar that holds the contact field.
    platform::View* contactBar() const { return contactBar_.get(); }

    void submit();
    void keyboardWillShowOrHide(const platform::Notification& notification);
    bool textFieldShouldBeginEditing(platform::TextField& field) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void initScrollView();
    void initInputs();
    void submitted(bool succeeded, const std::string& errorText);

    std::shared_ptr<platform::View> contactBar_;
    platform::View* lastFocused_ = nullptr;  // the input the keyboard last came for (one of ours)
};

}  // namespace muyou
