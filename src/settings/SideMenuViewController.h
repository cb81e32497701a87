#pragma once
// The side-drawer menu of the unlinked file-storage set (nothing in the running app opens it):
// on a RGB (37, 55, 98) view, the shared self user's block (UserModel::selfModel) over a menu of
// seven rows (SideMenuCell).
//
// With W and H the screen's size and f the single-precision constant 0.03:
// - the ring (`avatarBgSectorView`, 82 x 82) at (W / 15, 2fH): the share of the quota used,
//   RGB (65, 193, 253) over RGB (69, 86, 121), drawn counter-clockwise; with no quota
//   (totalCapacity 0) it shows nothing used rather than an undefined share. Inside it, centred,
//   the round 70-point avatar ("default_avatar" until the user's image loads; it takes taps and
//   does nothing with them yet).
// - the white 18-pt name right of the ring, centred on it; the white 15-pt one-line capacity
//   text "容量：<used> / <total>" (FileUtil sizes; nothing used shows "0") fH below it.
// - the menu table fH below that: 0.82 W wide, not scrolling, clear, without separators; rows
//   0.08 H high; a tap only deselects the row.
// updateUserInfor() shows the self user again; the notifications "NotificationGetUserInfor" and
// "NotificationHasNewMessage" (a badge on "消息通知") call it and showMessageBadge(). Each time
// the screen appears the badge shows exactly when the user has unread messages.
//
// pushController() pushes a screen on the application frame's navigation stack (when it has one)
// and then asks the delegate to close the menu.

#include <memory>
#include <string>

#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class SectorView;
class SideMenuCell;

// The owner of the menu; every member is optional.
class SideMenuViewControllerDelegate {
public:
    virtual ~SideMenuViewControllerDelegate() = default;
    virtual void closeSideMenu() {}
};

class SideMenuViewController : public BaseViewController,
                               public platform::TableViewDataSource,
                               public platform::TableViewDelegate {
public:
    static constexpr const char* kGetUserInforNotification = "NotificationGetUserInfor";
    static constexpr const char* kHasNewMessageNotification = "NotificationHasNewMessage";
    static constexpr int kMessageRow = 3;
    static constexpr double kRingSide = 82;
    static constexpr double kAvatarSide = 70;

    std::string className() const override { return "SideMenuViewController"; }

    // The ring's end fraction for a user: used / total, 0 when there is no quota.
    static double usedFraction(double usageCapacity, double totalCapacity);
    // The capacity text for a user: "容量：<used> / <total>".
    static std::string capacityText(double usageCapacity, double totalCapacity);

    std::weak_ptr<SideMenuViewControllerDelegate> delegate;
    // The drawer container holding the menu, when one does.
    std::weak_ptr<platform::ViewController> drawer;

    std::shared_ptr<SectorView> avatarBgSectorView;
    std::shared_ptr<platform::ImageView> avatarImageView;
    std::shared_ptr<platform::Label> userNameLabel;
    std::shared_ptr<platform::Label> capacityLabel;
    std::shared_ptr<platform::TableView> menuTableView;

    void updateUserInfor();
    void showMessageBadge();
    void updateBadge(bool show, int row);
    void pushController(const platform::ViewControllerRef& controller);

    // platform::TableViewDataSource, platform::TableViewDelegate
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void initUserBlock();
    void initMenuTable();
};

}  // namespace muyou
