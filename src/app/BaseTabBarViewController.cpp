#include "app/BaseTabBarViewController.h"

#include <algorithm>
#include <cmath>

#include "account/LoginViewController.h"
#include "app/NoSelectedController.h"
#include "chat/chatListViewController.h"
#include "home/HomeViewController1.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/BarButtonItem.h"
#include "profile/PersonalCenterViewController1.h"
#include "profile/PersonalInfoViewController.h"
#include "rentout/RequirementMyRentViewController.h"
#include "ui/base/BaseNavigationViewController.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using namespace platform;

namespace {

ImageRef original(const std::string& name) {
    return Image::named(name)->withRenderingMode(ImageRenderingMode::AlwaysOriginal);
}

// The tab a login started from a tab should come back to, by the tapped stack's title.
int tabIndexForTitle(const std::string& title) {
    if (title == "发现") return 0;
    if (title == "我要出租") return 1;
    if (title == "租友") return 2;
    if (title == "我的") return 3;
    return 0;
}

constexpr double kMenuStripHeight = 130;
constexpr double kMenuDuration = 0.3;

}  // namespace

BaseTabBarViewController::BaseTabBarViewController() = default;

BaseTabBarViewController::~BaseTabBarViewController() {
    unregisterNotifications();
    NotificationCenter::defaultCenter().removeObserver(this);
}

void BaseTabBarViewController::viewDidLoad() {
    TabBarController::viewDidLoad();
    tabBar().setBarTintColor(Color::whiteColor());
    isShow = true;
    addControllers();
    if (Screen::main().systemVersionNumber() >= 7.0) setEdgesForExtendedLayout(RectEdgeNone);
    tabBar().setTintColor(colorWithHexString("#6CC3F0"));
    registerNotifications();
    setupUnreadMessageCount();

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, "changeTabBarLastItemColor", [this](const Notification&) { receiveNotification(); });
    center.addObserver(this, "registerSuccessPushMyInfo",
                       [this](const Notification&) { receivePushMyInfoNotification(); });
    center.addObserver(this, "registerMyAccount", [this](const Notification&) { receiveRegister(); });
}

void BaseTabBarViewController::addControllers() {
    setDelegate(std::weak_ptr<TabBarControllerDelegate>(
        std::static_pointer_cast<BaseTabBarViewController>(sharedFromThis())));

    auto wrap = [](const ViewControllerRef& root, const char* title, const char* image,
                   const char* selectedImage) {
        auto stack = std::make_shared<BaseNavigationViewController>(root);
        TabBarItem& item = stack->tabBarItem();
        item.setTitle(title);
        item.setImage(original(image));
        if (selectedImage) item.setSelectedImage(original(selectedImage));
        return stack;
    };

    homeVC = std::make_shared<HomeViewController1>();
    homeNaVC = wrap(homeVC, "发现", "首页--未选中", "首页--选中");
    homeNaVC->navigationBar().setTranslucent(true);

    publicVC = std::make_shared<RequirementMyRentViewController>();
    publicNaVC = wrap(publicVC, "我要出租", "我要出租--未选中", "我要出租--选中");

    _home = std::make_shared<chatListViewController>();
    _messageNaVC = wrap(_home, "租友", "好友--未选中", "好友--选中");
    _messageNaVC->navigationBar().setTranslucent(true);

    personCenterVC = std::make_shared<PersonalCenterViewController1>();
    personCenterNaVC = wrap(personCenterVC, "我的", "我的--未选中", nullptr);

    setViewControllers({homeNaVC, publicNaVC, _messageNaVC, personCenterNaVC});
}

bool BaseTabBarViewController::shouldSelect(TabBarController& tabs, ViewController& controller) {
    (void)tabs;
    if (UserPersonalInfo::instance()->token) return true;
    pushLogin(tabIndexForTitle(controller.tabBarItem().title()), nullptr);
    StatusHUD::showError("请先登录", 1.0);
    return false;
}

void BaseTabBarViewController::setupUnreadMessageCount() {
    const int unread = unreadMessageCount();
    if (_messageNaVC) {
        _messageNaVC->tabBarItem().setBadgeValue(unread > 0 ? std::optional(std::to_string(unread)) : std::nullopt);
    }
    Application::shared().setApplicationIconBadgeNumber(unread);
}

void BaseTabBarViewController::didUpdateConversationList(const kits::IMConversations& conversations) {
    (void)conversations;
    setupUnreadMessageCount();
}
void BaseTabBarViewController::didUnreadMessagesCountChanged() { setupUnreadMessageCount(); }
void BaseTabBarViewController::didFinishedReceiveOfflineMessages() { setupUnreadMessageCount(); }

void BaseTabBarViewController::receiveNotification() {
    TabBarItem& item = personCenterNaVC->tabBarItem();
    item.setImage(original("xaunzhong1"));
    item.setSelectedImage(original("xaunzhong1"));
    item.setTitleTextAttributes({.color = Color::red(), .font = std::nullopt}, false);
    closeGateLogin();
}

void BaseTabBarViewController::closeGateLogin() {
    const auto login = gateLogin_.lock();
    if (!login || !UserPersonalInfo::instance()->token || !homeNaVC) return;
    const auto& stack = homeNaVC->viewControllers();
    const auto it = std::find(stack.begin(), stack.end(), login);
    if (it == stack.end() || it == stack.begin()) return;  // gone already
    gateLogin_.reset();
    homeNaVC->popToViewController((it - 1)->get(), true);
    setSelectedIndex(static_cast<std::size_t>(std::clamp(login->selectItem, 0, 3)));
}

void BaseTabBarViewController::receivePushMyInfoNotification() {
    auto editor = std::make_shared<PersonalInfoViewController>();
    editor->setHidesBottomBarWhenPushed(true);
    const auto& stack = selectedIndex() == 0 ? homeNaVC : publicNaVC;
    stack->pushViewController(editor, true);
    if (!stack->viewControllers().empty()) {
        stack->viewControllers().front()->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("返回"));
    }
    stack->navigationBar().setTintColor(Color::whiteColor());
}

void BaseTabBarViewController::receiveRegister() {
    TabBarItem& item = personCenterNaVC->tabBarItem();
    item.setImage(original("我的--未选中"));
    item.setSelectedImage(original("我的--选中"));
    item.setTitleTextAttributes({.color = Color::white(0.5), .font = std::nullopt}, false);
}

void BaseTabBarViewController::pushLogin(std::optional<int> selectItem, std::function<void()> successBlock) {
    auto login = std::make_shared<LoginViewController>();
    login->isHome = false;
    if (selectItem) login->selectItem = *selectItem;
    login->isPresent = false;
    login->setHidesBottomBarWhenPushed(true);
    login->mySuccessBlock = std::move(successBlock);
    gateLogin_ = login;
    homeNaVC->pushViewController(login, true);
    homeVC->navigationItem().setBackBarButtonItem(BarButtonItem::withTitle("返回"));
    homeNaVC->navigationBar().setTintColor(Color::whiteColor());
}

int BaseTabBarViewController::unreadMessageCount() const {
    int unread = 0;
    for (const auto& conversation : kits::IMClient::shared().conversations()) {
        unread += conversation->unreadMessagesCount();
    }
    return unread;
}

void BaseTabBarViewController::registerNotifications() {
    auto& im = kits::IMClient::shared();
    im.removeDelegate(this);
    im.addDelegate(std::weak_ptr<kits::IMClientDelegate>(
                       std::static_pointer_cast<BaseTabBarViewController>(sharedFromThis())),
                   nullptr);
}

void BaseTabBarViewController::unregisterNotifications() {
    kits::IMClient::shared().removeDelegate(this);
}

// ---- The centre publish menu, as built: nothing opens it ----

void BaseTabBarViewController::doButtonAction() {
    if (!UserPersonalInfo::instance()->token) {
        std::weak_ptr<BaseTabBarViewController> weakSelf =
            std::static_pointer_cast<BaseTabBarViewController>(sharedFromThis());
        pushLogin(std::nullopt, [weakSelf] {
            if (auto self = weakSelf.lock()) self->setSelectedIndex(0);
        });
        StatusHUD::showError("请先登录", 1.0);
        return;
    }
    if (isShow) {
        openMenu();
    } else {
        closeMenu(Screen::main().points.height);
    }
}

void BaseTabBarViewController::openMenu() {
    isShow = false;
    Window* window = Application::shared().keyWindow();
    if (!window) return;
    if (menuView) menuView->removeFromSuperview();
    if (buttonView) buttonView->removeFromSuperview();
    const double width = Screen::main().points.width;
    const double height = Screen::main().points.height;

    menuView = View::make(Rect(0, 0, width, height));
    menuView->setBackgroundColor(Color::black());
    menuView->setAlpha(0);
    std::weak_ptr<BaseTabBarViewController> weakSelf =
        std::static_pointer_cast<BaseTabBarViewController>(sharedFromThis());
    tap = std::make_shared<TapGestureRecognizer>([weakSelf](GestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->doTapAction();
    });
    menuView->addGestureRecognizer(tap);
    window->addSubview(menuView);

    buttonView = View::make(Rect(0, height, width, kMenuStripHeight));
    buttonView->setBackgroundColor(Color::clear());
    const double side = width / 4;
    auto diary = View::make<Button>(Rect(width * 9 / 64, 0, side, side));
    diary->setImage(Image::named("心情日记--未点击"));
    diary->setImage(Image::named("心情日记--点击"), ControlStateHighlighted);
    diary->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = weakSelf.lock()) self->reqeustBtnAction();
    });
    auto skills = View::make<Button>(Rect(diary->frame().maxX() + width * 7 / 32, 0, side, side));
    skills->setImage(Image::named("技能广场--未点击"));
    skills->setImage(Image::named("技能广场--点击"), ControlStateHighlighted);
    skills->addTarget(ControlEventTouchUpInside, [weakSelf](Control&) {
        if (auto self = weakSelf.lock()) self->publishBtnAction();
    });
    buttonView->addSubview(diary);
    buttonView->addSubview(skills);
    window->addSubview(buttonView);

    const ViewRef cover = menuView, strip = buttonView;
    View::animate(
        kMenuDuration,
        [cover, strip, height] {
            cover->setAlpha(0.5);
            Rect frame = strip->frame();
            frame.origin.y = height - 174;
            strip->setFrame(frame);
        },
        [weakSelf](bool) {
            auto self = weakSelf.lock();
            if (self && self->centerButton) self->centerButton->setImage(Image::named("关闭"));
        });
}

void BaseTabBarViewController::closeMenu(double stripEndY) {
    isShow = true;
    const ViewRef cover = menuView, strip = buttonView;
    std::weak_ptr<BaseTabBarViewController> weakSelf =
        std::static_pointer_cast<BaseTabBarViewController>(sharedFromThis());
    View::animate(
        kMenuDuration,
        [cover, strip, stripEndY] {
            if (strip) {
                Rect frame = strip->frame();
                frame.origin.y = stripEndY;
                strip->setFrame(frame);
            }
            if (cover) cover->setAlpha(0);
        },
        [weakSelf, cover, strip](bool) {
            auto self = weakSelf.lock();
            if (self && self->centerButton) self->centerButton->setImage(Image::named("fabu"));
            if (cover) cover->removeFromSuperview();
            if (strip) strip->removeFromSuperview();
        });
}

void BaseTabBarViewController::reqeustBtnAction() {
    isShow = true;
    if (naVC) naVC->popToRootViewController(false);
    setSelectedIndex(2);
    // The mood-diary publisher comes with its own screens; nothing to push on the unassigned stack.
    closeMenu(Screen::main().points.height);
}

void BaseTabBarViewController::publishBtnAction() {
    isShow = true;
    if (naVC) naVC->popToRootViewController(false);
    setSelectedIndex(2);
    // The skill publisher comes with its own screens; nothing to push on the unassigned stack.
    closeMenu(Screen::main().points.height);
}

void BaseTabBarViewController::doTapAction() {
    closeMenu(Screen::main().points.height * 2 / 3);
}

void BaseTabBarViewController::myTransformAnimation() {
    if (!centerButton) return;
    const ViewRef button = centerButton;
    View::animate(kMenuDuration, [button] { button->setTransform(AffineTransform::rotation(-M_PI / 4)); });
}

}  // namespace muyou
