/*
 * Shows one side's orders in three tabs and carries out what the user does with them. Each
 * appearance of the screen requests the list; the reply is split into tabs, stored in orders_ and
 * shown from the first tab, or replaced by an empty notice. The table callbacks read the selected
 * tab through shownOrders(), so orders_ and the selected title must be up to date before the table
 * is told to reload or delete rows. Row taps lead to the detail or to a delete question, and the
 * row buttons call, agree or refuse. Replies and button handlers hold the controller weakly, so
 * they do nothing once it is gone.
 */
#include "orders/OrderListViewController.h"

#include <algorithm>

#include "net/KeyValue.h"
#include "orders/AboutSingleViewController.h"
#include "orders/OrderListCell.h"
#include "orders/OrderRequests.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/base/DismissBarButton.h"
#include "ui/overlays/BlockAlertView.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Rect;
using platform::View;

namespace {

constexpr double kTabHeaderHeight = 54;
// Used twice: as the page size asked of the service and as the cap on what the appointment list
// keeps of the reply.
constexpr int kPageSize = 10;
constexpr double kListToastSeconds = 1.0;

// For "  138 " the first kept index is 2 and the last is 4, so substr(2, 3) gives "138". Blank
// text has to return early, because substr() throws when it starts at npos.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A value that textOf() turns into empty text is shown as "未填", so the detail has no blank line
// for it.
std::string placeOrUnfilled(const std::optional<Json>& value) {
    const auto text = textOf(value);
    return text.empty() ? "未填" : text;
}

}  // namespace

// Blanks around the number are ignored and blanks inside it are allowed: " 010 123 " passes, while
// "010a" fails on the letter. Empty or blank text is refused explicitly, since all_of() is true
// for an empty range.
bool isDiallablePhone(const std::string& phone) {
    const auto text = trimmed(phone);
    if (text.empty()) return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || c == ' ' || c == '+' || c == '-' || c == '*' || c == '#';
    });
}

OrderListViewController::OrderListViewController(OrderSide side) : side_(side) {}

OrderListViewController::~OrderListViewController() = default;

void OrderListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    setTitleLabelString(side_ == OrderSide::Appointment ? "我的约单" : "我的租单");
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (isPop) navigationItem().setLeftBarButtonItem(dismissBarButton(*this));

    const auto screen = platform::Screen::main().points;
    tableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView_->setBounces(false);
    if (side_ == OrderSide::Appointment) {
        tableView_->registerClass<MyCovenantTableViewCell>(MyCovenantTableViewCell::reuseIdentifier);
    } else {
        tableView_->registerClass<MyReceiptsTableViewCell>(MyReceiptsTableViewCell::reuseIdentifier);
    }
    // shared_from_this() needs a controller that is already owned by a shared_ptr, which is why
    // this is done here and not in the constructor. The table gets weak references, so the
    // controller owns the table without a cycle.
    auto self = std::dynamic_pointer_cast<OrderListViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(tableView_);
    buildTabHeader();
}

void OrderListViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    view()->setBackgroundColor(Color::whiteColor());
    // The bar belongs to the navigation controller and is shared with its other screens, so its
    // look is set again at each appearance. Without a navigation controller this is skipped.
    if (auto* navigation = navigationController()) {
        auto& bar = navigation->navigationBar();
        bar.setTranslucent(false);
        bar.setBarTintColor(Color::black());
        bar.setTintColor(Color::whiteColor());
        bar.setTitleTextAttributes({.color = Color::whiteColor(), .font = std::nullopt});
    }
    // Coming back from the detail also lands here, so a change made there shows up with the fresh
    // list.
    requestQueryYueOrder();
}

void OrderListViewController::buildTabHeader() {
    const double W = platform::Screen::main().points.width;
    tabHeader_ = View::make(Rect(0, 0, W, kTabHeaderHeight));
    tabHeader_->setBackgroundColor(Color::whiteColor());
    // The controller owns the header, the header its buttons and the buttons their handlers; a
    // strong capture would close that circle and keep the controller alive.
    const std::weak_ptr<OrderListViewController> weakSelf =
        std::dynamic_pointer_cast<OrderListViewController>(shared_from_this());
    for (int i = 0; i < 3; ++i) {
        auto button = View::make<platform::Button>(Rect(W / 3 * i, 5, W / 3, 49));
        button->setTitle(kOrderTabTitles[i]);
        button->titleLabel().setFont(Font::system(18));
        button->addTarget(platform::ControlEventTouchUpInside, [weakSelf, i](platform::Control&) {
            // The button's index doubles as the OrderTab value, so the enum and kOrderTabTitles
            // must keep the same order.
            if (auto self = weakSelf.lock()) self->selectTab(static_cast<OrderTab>(i));
        });
        tabHeader_->addSubview(button);
        tabButtons_[i] = button;
        tabLines_[i] = View::make(Rect(W / 3 * i, 52, W / 3, 2));
        tabLines_[i]->setBackgroundColor(hexColor("7ecef4"));
        tabHeader_->addSubview(tabLines_[i]);
    }
    // The selection line covers y = 52 to 54 and the rule 53 to 54. Added later, the rule draws
    // over the lower half of the line.
    auto rule = View::make(Rect(0, 53, W, 1));
    rule->setBackgroundColor(hexColor("d2d2d2"));
    tabHeader_->addSubview(rule);
    // The dividers stand where two buttons meet: at 125 and 250 on a 375-point screen.
    for (int i = 1; i <= 2; ++i) {
        auto divider = View::make(Rect(W / 3 * i, 15, 1, 34));
        divider->setBackgroundColor(hexColor("d2d2d2"));
        tabHeader_->addSubview(divider);
    }
    // Before the first selection the header shows "已同意" as selected.
    for (int i = 0; i < 3; ++i) {
        tabLines_[i]->setHidden(i != 0);
        tabButtons_[i]->setTitleColor(hexColor(i == 0 ? "7ecef4" : "111111"));
    }
}

// Uses the header's lines and buttons without a null test, so buildTabHeader() must have run.
void OrderListViewController::selectTab(OrderTab tab) {
    // The title is set before the reload because the reload asks for the rows of the selected tab;
    // the other way round the table would show the tab just left.
    selectedTitle_ = kOrderTabTitles[static_cast<int>(tab)];
    if (tableView_) tableView_->reloadSections({0}, platform::TableViewRowAnimation::Automatic);
    for (int i = 0; i < 3; ++i) {
        const bool selected = i == static_cast<int>(tab);
        tabLines_[i]->setHidden(!selected);
        tabButtons_[i]->setTitleColor(hexColor(selected ? "7ecef4" : "111111"));
    }
}

// Picks path and fields by side: the appointment list asks for its first page, the rent list sends
// no fields and is not shortened.
void OrderListViewController::requestQueryYueOrder() {
    const std::weak_ptr<OrderListViewController> weakSelf =
        std::dynamic_pointer_cast<OrderListViewController>(shared_from_this());
    const bool appointment = side_ == OrderSide::Appointment;
    sendOrderGet(
        appointment ? kQueryYueOrderPath : kQueryZuOrderPath,
        appointment ? queryYueOrderFields(0, kPageSize) : OrderFields{},
        [weakSelf, appointment](const Json& reply) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The reply is const, so the cut is made on a copy. Of 12 orders the last two are
            // erased, and this happens before the split, so the ten are shared among the three
            // tabs.
            Json shortened = reply;
            // The appointment list shows one page: the first ten orders the service returns.
            if (appointment && shortened.is_object() && shortened.contains("data") && shortened["data"].is_array() &&
                shortened["data"].size() > kPageSize) {
                auto& data = shortened["data"];
                data.erase(data.begin() + kPageSize, data.end());
            }
            // An empty optional means the reply gave no lists to show. It is handled as "no data",
            // apart from the network failure below.
            if (auto tabs = ordersOfListReply(shortened)) self->showOrders(std::move(*tabs));
            else self->showNoOrders();
        },
        [weakSelf] {
            // Only a message is shown; the orders loaded earlier stay on screen.
            if (weakSelf.lock()) JRToast::showWithText("请求失败,请检查网络连接!", kListToastSeconds);
        });
}

// Replaces all three tabs at once and hides the notice an earlier empty reply may have left.
void OrderListViewController::showOrders(OrderTabs tabs) {
    orders_ = std::move(tabs);
    if (emptyLabel_) emptyLabel_->setHidden(true);
    // Each loaded list starts at "已同意", whichever tab was open before. selectTab() also does the
    // reload that brings the new orders up.
    selectTab(OrderTab::Agreed);
}

void OrderListViewController::showNoOrders() {
    JRToast::showWithText("当前数据为空", kListToastSeconds);
    // The orders are cleared before the reload, so that the table counts zero rows. The selected
    // tab stays as it was.
    orders_.clear();
    if (tableView_) tableView_->reloadSections({0}, platform::TableViewRowAnimation::Automatic);
    // The notice is built on the first empty reply and then kept; later replies only hide or show
    // it.
    if (!emptyLabel_) {
        emptyLabel_ = View::make<platform::Label>(Rect(0, 70, platform::Screen::main().points.width, 30));
        emptyLabel_->setText("啥都木有~");
        emptyLabel_->setTextColor(Color::lightGray());
        emptyLabel_->setTextAlignment(platform::TextAlignment::Center);
        view()->addSubview(emptyLabel_);
    }
    emptyLabel_->setHidden(false);
    // Keeps the notice above the table, which fills the same view.
    view()->bringSubviewToFront(emptyLabel_.get());
}

int OrderListViewController::numberOfRows(platform::TableView&, int) { return int(shownOrders().size()); }

std::shared_ptr<platform::TableViewCell> OrderListViewController::cellForRow(platform::TableView& tableView,
                                                                             platform::IndexPath indexPath) {
    const char* identifier = side_ == OrderSide::Appointment ? MyCovenantTableViewCell::reuseIdentifier
                                                             : MyReceiptsTableViewCell::reuseIdentifier;
    auto cell = std::static_pointer_cast<OrderListCell>(tableView.dequeueReusableCell(identifier, indexPath));
    const int row = indexPath.row;
    // A row outside the list gets its cell back unfilled, because the table needs a cell in any
    // case.
    if (row < 0 || row >= int(shownOrders().size())) return cell;
    cell->cellSetModel(shownOrders()[row]);

    const std::weak_ptr<OrderListViewController> weakSelf =
        std::dynamic_pointer_cast<OrderListViewController>(shared_from_this());
    // Ties a button to its row through the tag, which the handler reads at the moment of the
    // press. The side's missing buttons arrive as null and are skipped, so the three calls below
    // serve both lists.
    const auto wire = [&](platform::Button* button, std::function<void(OrderListViewController&, int)> action) {
        if (!button) return;
        button->setTag(row);
        // A reused cell still has the handler of its last fill. Without this, a single press would
        // run the action once for each time the cell was filled.
        button->removeTarget(nullptr);
        button->addTarget(platform::ControlEventTouchUpInside, [weakSelf, action](platform::Control& sender) {
            if (auto self = weakSelf.lock()) action(*self, sender.tag());
        });
    };
    wire(cell->tepButton(), [](OrderListViewController& self, int tag) { self.phoneAction(tag); });
    wire(cell->agrdeButton(), [](OrderListViewController& self, int tag) { self.agreeOrRefuse(tag, "1"); });
    wire(cell->rejectedButton(), [](OrderListViewController& self, int tag) { self.agreeOrRefuse(tag, "2"); });
    return cell;
}

double OrderListViewController::heightForRow(platform::TableView&, platform::IndexPath) { return OrderListCell::height; }

double OrderListViewController::heightForHeader(platform::TableView&, int) { return kTabHeaderHeight; }

// The same header view is returned each time, so the tab colours and lines survive a reload of the
// section.
platform::ViewRef OrderListViewController::viewForHeader(platform::TableView&, int) { return tabHeader_; }

void OrderListViewController::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
    const int row = indexPath.row;
    if (row < 0 || row >= int(shownOrders().size())) return;
    // A copy, so the record stays valid whatever happens to the list while it is used.
    const auto record = shownOrders()[row];
    if (orderRow(record, side_).tap == OrderRow::Tap::AskToDelete) askToDelete(record);
    else openDetail(record);
}

void OrderListViewController::askToDelete(const AboutTheListModel& record) {
    const std::weak_ptr<OrderListViewController> weakSelf =
        std::dynamic_pointer_cast<OrderListViewController>(shared_from_this());
    // The alert keeps the order's id and not its row: the list may be reloaded while the question
    // is open, and the row could then mean another order.
    const auto orderid = textOf(record.orderid);
    auto alert = std::make_shared<BlockAlertView>(
        "您确定要删除这条约单吗?", "",
        [weakSelf, orderid](BlockAlertView&, bool cancelled, int) {
            if (cancelled) return;
            if (auto self = weakSelf.lock()) self->deleteOrder(orderid);
        },
        "取消", std::vector<std::string>{"确定"});
    alert->show();
}

void OrderListViewController::deleteOrder(const std::string& orderid) {
    const std::weak_ptr<OrderListViewController> weakSelf =
        std::dynamic_pointer_cast<OrderListViewController>(shared_from_this());
    const char* doneText = side_ == OrderSide::Appointment ? "删除成功" : "删除成功!";
    sendOrderGet(
        kDelOrderPath, delOrderFields(side_, orderid),
        [weakSelf, orderid, doneText](const Json& reply) {
            auto self = weakSelf.lock();
            if (!self) return;
            const auto outcome = orderMoveOutcome(reply);
            // When the service declines, its message is shown and the row stays; the order leaves
            // the list only after a confirmed deletion.
            if (!outcome.done) {
                JRToast::showWithText(outcome.message, kListToastSeconds);
                return;
            }
            self->removeOrder(orderid);
            JRToast::showWithText(doneText, kListToastSeconds);
        },
        nullptr);
}

// Looks for the id in each of the three tabs, because the user may have changed tabs since the
// request was sent. An id that is no longer there changes nothing.
void OrderListViewController::removeOrder(const std::string& orderid) {
    for (const OrderTab tab : {OrderTab::Agreed, OrderTab::Pending, OrderTab::Refused}) {
        auto& list = orders_[tab];
        const auto found = std::find_if(list.begin(), list.end(),
                                        [&](const AboutTheListModel& r) { return textOf(r.orderid) == orderid; });
        if (found == list.end()) continue;
        // The position is taken before erase(), which invalidates the iterator; the third order
        // gives row 2.
        const int row = int(found - list.begin());
        list.erase(found);
        // Only the selected tab has rows on screen. The order is already out of the list here, so
        // the table's row count matches the deletion it is told to animate.
        if (tab == selectedTab() && tableView_) {
            tableView_->deleteRows({platform::IndexPath{0, row}}, platform::TableViewRowAnimation::Fade);
        }
    }
}

// The number is the alert's title, even when it cannot be dialled; in that case pressing "拨打" just
// closes the question without opening a call.
void OrderListViewController::phoneAction(int row) {
    if (row < 0 || row >= int(shownOrders().size())) return;
    const auto phone = textOf(shownOrders()[row].phone);
    auto alert = std::make_shared<BlockAlertView>(
        phone, "",
        [phone](BlockAlertView&, bool cancelled, int) {
            if (cancelled || !isDiallablePhone(phone)) return;
            platform::Application::shared().openURL("tel:" + trimmed(phone));
        },
        "取消", std::vector<std::string>{"拨打"});
    alert->show();
}

// Status "1" agrees and "2" refuses, as wired in cellForRow(). The row comes from a button's tag
// and is checked against the current list before use.
void OrderListViewController::agreeOrRefuse(int row, const std::string& status) {
    if (row < 0 || row >= int(shownOrders().size())) return;
    const auto& record = shownOrders()[row];
    sendOrderGet(kUpdateOrderStatusPath,
                 updateOrderStatusFields(status, textOf(record.orderid), textOf(record.useid)), nullptr, nullptr);
    selectTab(status == "1" ? OrderTab::Agreed : OrderTab::Refused);
    requestQueryYueOrder();
}

// Hands the record over as plain text, so the detail does not depend on this list, which may be
// reloaded while the detail is open.
void OrderListViewController::openDetail(const AboutTheListModel& record) {
    auto detail = std::make_shared<AboutSingleViewController>();
    detail->isPop = false;
    detail->isJudge = side_ == OrderSide::Appointment;
    detail->img = textOf(record.headPhotoUrl);
    // Name, gender and, further down, the friend count are set only when the record has them;
    // otherwise the detail keeps its own initial values.
    if (record.nickname) detail->name = textOf(record.nickname);
    detail->age = textOf(record.age);
    detail->phone = textOf(record.phone);
    if (record.gender) detail->gender = kv::integerValue(*record.gender);
    detail->mivuid = textOf(record.mivuid);
    detail->time = textOf(record.reservationdate);
    detail->date = textOf(record.reservationtime);
    detail->reservation = placeOrUnfilled(record.reservation);
    detail->userId = textOf(record.useid);
    detail->wechart = placeOrUnfilled(record.wechartAccount);
    detail->willing = textOf(record.willing);
    detail->area = textOf(record.area);
    detail->ask = textOf(record.ask);
    detail->skill = textOf(record.skill);
    detail->orderid = textOf(record.orderid);
    detail->status = textOf(record.status);
    detail->lenId = textOf(record.lenId);
    if (side_ == OrderSide::Appointment) {
        detail->type = textOf(record.type);
        if (record.friendCount) detail->friendCount = textOf(record.friendCount);
    } else {
        // Only the rent side can agree or refuse, so only there does the detail report back. The
        // detail stores these callbacks, and the weak capture keeps it from holding the list
        // alive.
        const std::weak_ptr<OrderListViewController> weakSelf =
            std::dynamic_pointer_cast<OrderListViewController>(shared_from_this());
        detail->handleAgreeSuccessBlock = [weakSelf] {
            if (auto self = weakSelf.lock()) self->confirmButton();
        };
        detail->handleRefuseSuccessBlock = [weakSelf] {
            if (auto self = weakSelf.lock()) self->completedButton();
        };
    }
    if (auto* navigation = navigationController()) navigation->pushViewController(detail, true);
}

}  // namespace muyou
