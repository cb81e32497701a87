/*
 * Lays out a user block and a menu table once on loading, then refreshes them from
 * UserModel::selfModel(). initUserBlock must run before initMenuTable, which takes its top from
 * the capacity label's frame. Afterwards one notification refills the user block and another marks
 * the message row, while viewWillAppear sets that mark from the unread count. The refresh methods
 * skip views that do not exist yet, so they can be called before loading.
 */
#include "settings/SideMenuViewController.h"
#include <fmt/format.h>

#include "frame/AppFrame.h"
#include "net/FileUtil.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/Image.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "settings/SideMenuCell.h"
#include "settings/UserModel.h"
#include "ui/forms/SectorView.h"
#include "ui/forms/ViewFactory.h"

namespace muyou {

namespace {

// The single-precision 0.03 the layout is measured in.
const double kGap = static_cast<double>(0.03f);

platform::Size menuScreenSize() { return platform::Screen::main().bounds().size; }

}  // namespace

double SideMenuViewController::usedFraction(double usageCapacity, double totalCapacity) {
    // Dividing doubles by 0 would give infinity, or NaN for 0 / 0. With a quota, 25 of 100 gives
    // 0.25.
    return totalCapacity == 0 ? 0 : usageCapacity / totalCapacity;
}

std::string SideMenuViewController::capacityText(double usageCapacity, double totalCapacity) {
    const std::string used = FileUtil::sizeStringFromFileLength(usageCapacity);
    // Both branches are string_views so that the conditional has one type; the view into used
    // stays valid because used lives until the function returns. Only the used size has the "0"
    // fallback.
    return fmt::format("容量：{} / {}", used.empty() ? std::string_view("0") : std::string_view(used),
                       FileUtil::sizeStringFromFileLength(totalCapacity));
}

void SideMenuViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::rgb(37, 55, 98));
    initUserBlock();
    initMenuTable();
    // The callbacks hold the screen weakly, so being registered does not keep it alive; lock()
    // then holds it for the length of a call.
    const std::weak_ptr<SideMenuViewController> weak =
        std::static_pointer_cast<SideMenuViewController>(shared_from_this());
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, kGetUserInforNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->updateUserInfor();
    });
    center.addObserver(this, kHasNewMessageNotification, [weak](const platform::Notification&) {
        if (auto self = weak.lock()) self->showMessageBadge();
    });
}

void SideMenuViewController::initUserBlock() {
    const auto screen = menuScreenSize();
    // The same 0.82 sets the table's width in initMenuTable, so the two have to change together.
    const double menuWidth = screen.width * 0.82;
    // On a 375 x 812 screen the ring starts at x 25 and y 812 * 0.03 * 2, about 48.7.
    avatarBgSectorView = std::make_shared<SectorView>(
        platform::Rect{screen.width / 15, screen.height * kGap * 2, kRingSide, kRingSide});
    avatarBgSectorView->bgColor = platform::Color::rgb(69, 86, 121);
    avatarBgSectorView->fgColor = platform::Color::rgb(65, 193, 253);
    avatarBgSectorView->reverse = true;
    view()->addSubview(avatarBgSectorView);
    const auto ring = avatarBgSectorView->frame();

    // The inset is (82 - 70) / 2 = 6, in the ring's own coordinates because the avatar is its
    // subview, which leaves a 6-point rim of the ring visible.
    const double inset = (kRingSide - kAvatarSide) / 2;
    avatarImageView = std::make_shared<platform::ImageView>(platform::Rect{inset, inset, kAvatarSide, kAvatarSide});
    avatarImageView->setCornerRadius(kAvatarSide / 2);
    // The rounded corners cut the image itself only with clipping on; a radius of 35 on a 70-point
    // square makes a circle.
    avatarImageView->setClipsToBounds(true);
    avatarImageView->setImage(platform::Image::named("default_avatar"));
    avatarImageView->setUserInteractionEnabled(true);
    // The tap is recognised; what it opens is left to whoever links the menu.
    avatarImageView->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([](platform::GestureRecognizer&) {}));
    avatarBgSectorView->addSubview(avatarImageView);

    // The width leaves 10 points free on either side. On a 375-point screen the ring ends at 107
    // and the menu at 307.5, so the name runs from 117 to 297.5.
    userNameLabel = ViewFactory::labelWithText(" ", platform::Color::whiteColor(), platform::Font::system(18),
                                               {ring.maxX() + 10, 0, menuWidth - ring.maxX() - 20, 0});
    // The y is set only now because centring needs the height the label came out with. With the
    // ring's middle at 89.7, a height of 22 gives y 78.7.
    auto name = userNameLabel->frame();
    name.origin.y = ring.midY() - name.size.height / 2;
    userNameLabel->setFrame(name);
    view()->addSubview(userNameLabel);

    capacityLabel = ViewFactory::labelWithText(" ", platform::Color::whiteColor(), platform::Font::system(15),
                                               {ring.minX() + 10, ring.maxY() + screen.height * kGap,
                                                menuWidth - ring.minX(), 0});
    capacityLabel->setNumberOfLines(1);
    view()->addSubview(capacityLabel);
    // Replaces the blank placeholders at once with what the self user already holds, without
    // waiting for a notification.
    updateUserInfor();
}

void SideMenuViewController::initMenuTable() {
    const auto screen = menuScreenSize();
    const double top = capacityLabel->frame().maxY() + screen.height * kGap;
    menuTableView = std::make_shared<platform::TableView>(platform::Rect{
        0, top, screen.width * 0.82, view()->bounds().size.height - capacityLabel->frame().maxY() - 30});
    menuTableView->setScrollEnabled(false);
    menuTableView->setBackgroundColor(platform::Color::clear());
    menuTableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    auto self = std::static_pointer_cast<SideMenuViewController>(shared_from_this());
    menuTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    menuTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(menuTableView);
}

void SideMenuViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Passes the result either way, so a badge left from earlier disappears once nothing is
    // unread; showMessageBadge can only turn it on.
    updateBadge(UserModel::selfModel()->unreadMessageCount > 0, kMessageRow);
}

void SideMenuViewController::updateUserInfor() {
    const auto user = UserModel::selfModel();
    if (avatarImageView) {
        // A user without an avatar is passed as an empty address, with the default picture as the
        // placeholder.
        platform::setImageWithURL(*avatarImageView, user->avatar.value_or(""), platform::Image::named("default_avatar"));
    }
    if (avatarBgSectorView) {
        avatarBgSectorView->endPercent = usedFraction(user->usageCapacity, user->totalCapacity);
        // The new fraction is only assigned above, so the redraw is asked for separately.
        avatarBgSectorView->setNeedsDisplay();
    }
    if (userNameLabel) userNameLabel->setText(user->nickName.value_or(""));
    if (capacityLabel) capacityLabel->setText(capacityText(user->usageCapacity, user->totalCapacity));
}

void SideMenuViewController::showMessageBadge() { updateBadge(true, kMessageRow); }

void SideMenuViewController::updateBadge(bool show, int row) {
    if (!menuTableView) return;
    // When the table gives no cell for the row, the cast yields null and the request is dropped;
    // it is not remembered for a cell made later.
    if (auto* cell = dynamic_cast<SideMenuCell*>(menuTableView->cellForRow(platform::IndexPath{0, row}))) {
        cell->setBadgeShow(show);
    }
}

void SideMenuViewController::pushController(const platform::ViewControllerRef& controller) {
    const auto app = AppFrame::shared();
    // Either the frame or its stack may be absent; the push is then skipped, but the delegate is
    // still asked to close the menu.
    if (const auto stack = app ? app->frameNavigationController() : nullptr; stack && controller) {
        stack->pushViewController(controller, true);
    }
    if (auto owner = delegate.lock()) owner->closeSideMenu();
}

int SideMenuViewController::numberOfRows(platform::TableView&, int) {
    // A new kRows entry adds a row by itself, but inserting one before the message entry also
    // means changing kMessageRow.
    return static_cast<int>(SideMenuCell::kRows.size());
}

std::shared_ptr<platform::TableViewCell> SideMenuViewController::cellForRow(platform::TableView&,
                                                                            platform::IndexPath indexPath) {
    // Makes a new cell each time instead of reusing one, since a SideMenuCell takes its icon and
    // title only in its constructor. A new cell starts without a badge.
    return std::make_shared<SideMenuCell>(platform::TableViewCellStyle::Default, "", indexPath.row);
}

double SideMenuViewController::heightForRow(platform::TableView&, platform::IndexPath) {
    // Seven rows take 0.56 of the screen's height, about 455 points of 812; the table does not
    // scroll, so more or taller rows need that much more room.
    return menuScreenSize().height * 0.08;
}

void SideMenuViewController::didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    tableView.deselectRow(indexPath, true);
}

}  // namespace muyou
