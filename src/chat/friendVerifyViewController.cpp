/*
 * Lays out a small form and sends its text as a friend request. The opener's setters only store
 * the two ids; addFriend reads userId_ when the button is tapped and personChatId_ when a
 * successful reply arrives, so both should be set before the form is shown. sending_ spans the
 * time from the tap to the reply.
 */
#include "chat/friendVerifyViewController.h"

#include "chat/FriendBlockList.h"
#include "net/CommonRequestService.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/PlaceholderTextView.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kAddFriendListSavePath = "addfriendlist/addfriendlistsave";
constexpr double kVerifyMessageSeconds = 1.0;
constexpr double kVerifyPanelHeight = 120;

}  // namespace

friendVerifyViewController::friendVerifyViewController() = default;

friendVerifyViewController::~friendVerifyViewController() = default;

void friendVerifyViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("租友验证");
    if (auto* navigation = navigationController()) navigation->navigationBar().setTintColor(Color::whiteColor());
    view()->setBackgroundColor(hexColor("f5f5f5"));
    const double W = platform::Screen::main().points.width;

    backgroundView_ = View::make(Rect(0, 0, W, kVerifyPanelHeight));
    backgroundView_->setBackgroundColor(Color::whiteColor());
    view()->addSubview(backgroundView_);

    titlelabel_ = View::make<platform::Label>(Rect(15, 10, W - 30, 30));
    titlelabel_->setText("您需要发送验证申请，等对方通过");
    titlelabel_->setTextColor(hexColor("646464"));
    titlelabel_->setFont(Font::system(14));
    backgroundView_->addSubview(titlelabel_);

    messageView_ = View::make<platform::PlaceholderTextView>(Rect(10, 50, W - 20, 70));
    messageView_->setFont(Font::system(14));
    messageView_->setPlaceholder("嗨，说点什么吧！");
    messageView_->setPlaceholderColor(hexColor("646464"));
    backgroundView_->addSubview(messageView_);

    // Takes 119 to 120, the panel's bottom edge. The message box also ends at 50 + 70 = 120, so
    // the line is added after it to lie on top.
    line_ = View::make(Rect(10, 119, W - 20, 1));
    line_->setBackgroundColor(hexColor("d2d2d2"));
    backgroundView_->addSubview(line_);

    // The top is 120 + 40 - 20 = 140, which leaves 20 points below the panel; the button ends at
    // 180.
    sendBtn_ = View::make<platform::Button>(Rect(30, kVerifyPanelHeight + 40 - 20, W - 60, 40));
    sendBtn_->setTitle("发送");
    sendBtn_->setTitleColor(Color::whiteColor());
    sendBtn_->titleLabel().setFont(Font::system(16));
    sendBtn_->setBackgroundColor(hexColor("6CC3F0"));
    sendBtn_->setCornerRadius(4);
    // Weak, because the controller owns the button and the button keeps the handler: a strong
    // pointer would close a cycle and neither would be freed.
    const std::weak_ptr<friendVerifyViewController> weakSelf =
        std::dynamic_pointer_cast<friendVerifyViewController>(shared_from_this());
    sendBtn_->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control&) {
        if (auto self = weakSelf.lock()) self->addFriend();
    });
    view()->addSubview(sendBtn_);
}

void friendVerifyViewController::addFriend() {
    // One request at a time: a second tap would send the same request again.
    if (sending_) return;
    Json params = Json::object();
    params["friendid"] = userId_;
    // Before viewDidLoad there is no message box; the request then goes out without "friendname",
    // as with an empty box.
    const auto message = messageView_ ? messageView_->text() : std::string();
    if (!message.empty()) params["friendname"] = message;
    // Set before the request is made, so that a reply can only clear it afterwards.
    sending_ = true;
    const std::weak_ptr<friendVerifyViewController> weakSelf =
        std::dynamic_pointer_cast<friendVerifyViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        params, kAddFriendListSavePath, [weakSelf](const std::optional<Json>&, const StatusManager& status) {
            auto self = weakSelf.lock();
            if (!self) return;
            // Cleared ahead of the status check, so a failed request can be sent again from the
            // same form.
            self->sending_ = false;
            if (status.networkStatus != 0) {
                platform::Toast::show(*self->view(), status.errDesc.value_or(""), kVerifyMessageSeconds);
                return;
            }
            platform::StatusHUD::showSuccess("申请发送成功", kVerifyMessageSeconds);
            if (auto* navigation = self->navigationController()) navigation->popViewController(true);
            // Still readable after the pop, since self holds the controller until the callback
            // ends. This undoes the block that the friend list sets when it deletes a friend.
            liftImBlock(self->personChatId_);
        });
}

}  // namespace muyou
