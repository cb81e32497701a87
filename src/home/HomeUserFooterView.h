#pragma once
// A view with the two actions a person's page can offer under its content: "我要预约" pushes the
// reservation form ("预约", SubscribeViewController) for the person, "加为好友" the friend-request
// screen. Both push on `naVC` with `userId`; with no navigation controller left a tap does
// nothing. No screen places it yet.

#include <memory>
#include <string>

#include "platform/views/core/View.h"

namespace platform {
class Button;
class NavigationController;
}  // namespace platform

namespace muyou {

class HomeUserFooterView : public platform::View {
public:
    // Builds the buttons; `frame` is the view's (the buttons stand at x 20, the screen's width
    // less 40 wide).
    static std::shared_ptr<HomeUserFooterView> create(const platform::Rect& frame);
    explicit HomeUserFooterView(const platform::Rect& frame);
    std::string className() const override { return "HomeUserFooterView"; }

    std::string userId;                                 // the person the buttons act for
    std::weak_ptr<platform::NavigationController> naVC; // the stack they push on
    std::shared_ptr<platform::Button> subscribeButton;  // "我要预约"
    std::shared_ptr<platform::Button> reportButton;     // "加为好友"

private:
    void build();
    void subscribeAction();
    void addFriendAction();
};

}  // namespace muyou
