/*
 * Shows orders under a bar of three tabs. The list screen requests its orders once, on loading,
 * and sorts the reply into three lists; a tap on the bar then only changes which list the table
 * reads and reloads it, with no new request. The bar reports taps through btnBlock and knows
 * nothing of the orders. The table's row count and cells both read dataSource(), so a change to
 * orders or shown must be followed by a reload.
 */
#include "wallet/PaidOrderLists.h"

#include "net/CommonRequestService.h"
#include "net/HTTPManager.h"
#include "net/UserPersonalInfo.h"
#include "orders/OrderListCell.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;

namespace {

const Color kPaidListAccent = Color::rgb(126, 206, 244);

}  // namespace

// ---------------------------------------------------------------- the tab bar

PersonalCovernantView::PersonalCovernantView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
    const double W = frame.size.width;
    // The two points taken off are the separators. At a width of 320 each tab is 106 wide, the
    // tabs start at 0, 107 and 214, and the separators stand at 106 and 213.
    const double tabWidth = (W - 2) / 3;
    const auto tab = [&](const char* title, int index) {
        auto button = std::make_shared<platform::Button>(Rect(index * (tabWidth + 1), 5, tabWidth, 49));
        button->setTitle(std::string(title));
        // Tab 0 starts in the accent colour, matching the initial style of 0 and the underline at
        // x 0. The block is not called for this first choice.
        button->setTitleColor(index == 0 ? kPaidListAccent : Color::rgb(0, 0, 0));
        button->titleLabel().setFont(platform::Font::system(18));
        button->addTarget(platform::ControlEventTouchUpInside, [this, index](platform::Control&) { choose(index); }, this);
        addSubview(button);
        return button;
    };
    agreeBtn = tab("已同意", 0);
    confirmBtn = tab("待确认", 1);
    refuseBtn = tab("已拒绝", 2);
    const auto rule = [&](const Rect& rect) {
        auto view = std::make_shared<platform::View>(rect);
        view->setBackgroundColor(hexColor("d2d2d2"));
        addSubview(view);
        return view;
    };
    line1 = rule(Rect(tabWidth, 15, 1, 34));
    line2 = rule(Rect(2 * tabWidth + 1, 15, 1, 34));
    line3 = rule(Rect(0, 54, W, 1));
    // Added after line3, so it is drawn over the hairline at the same height.
    bottonLine = std::make_shared<platform::View>(Rect(0, 54, W / 3, 2));
    bottonLine->setBackgroundColor(kPaidListAccent);
    addSubview(bottonLine);
}

void PersonalCovernantView::choose(int index) {
    Rect underline = bottonLine->frame();
    // The underline moves by thirds of the full width and ignores the separators: at 375 wide,
    // index 2 puts it at 250.
    underline.origin.x = index * bounds().size.width / 3;
    bottonLine->setFrame(underline);
    // The order must match the indexes given to the tabs in the constructor.
    const std::shared_ptr<platform::Button> tabs[] = {agreeBtn, confirmBtn, refuseBtn};
    for (int i = 0; i < 3; ++i) tabs[i]->setTitleColor(i == index ? kPaidListAccent : Color::rgb(0, 0, 0));
    // Stored before the block runs, so a handler that reads style sees the new tab. Tapping the
    // tab already chosen calls the block again.
    style = index;
    if (btnBlock) btnBlock(index);
}

// ---------------------------------------------------------------- "我的租单"

void PersonalRentCovenantController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我的租单");
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    const auto screen = platform::Screen::main().bounds().size;
    // shared_from_this needs the controller to be owned by a shared_ptr already, so the view must
    // not be loaded from a constructor.
    auto self = std::static_pointer_cast<PersonalRentCovenantController>(shared_from_this());

    // The table begins under the 55 point tab bar; on a screen 667 high it is 548 high.
    mainTableView = std::make_shared<platform::TableView>(Rect(0, 55, screen.width, screen.height - 64 - 55));
    mainTableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    // The class must be registered before the first reload, since cellForRow dequeues by this
    // identifier.
    mainTableView->registerClass<MyCovenantTableViewCell>(MyCovenantTableViewCell::reuseIdentifier);
    mainTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(mainTableView);

    covernView = std::make_shared<PersonalCovernantView>(Rect(0, 0, screen.width, 55));
    // The controller owns the bar and the bar owns the block, so a strong pointer in the block
    // would keep all of them alive for good.
    std::weak_ptr<PersonalRentCovenantController> weak = self;
    covernView->btnBlock = [weak](int style) {
        auto list = weak.lock();
        if (!list) return;
        // The tab's index is cast straight to OrderTab, so the two numberings must agree. It is
        // set before the reload, which reads the list through it.
        list->shown = static_cast<OrderTab>(style);
        list->mainTableView->reloadSections({0}, platform::TableViewRowAnimation::Automatic);
    };
    view()->addSubview(covernView);

    // A user without a token sends an empty one, and the two numbers travel as text.
    const Json parameters = {{"token", UserPersonalInfo::instance()->token.value_or("")},
                             {"from", std::to_string(from)},
                             {"pageSize", std::to_string(pageSize)}};
    HTTPManager::create()->postDataFromNetworkWithUrl(
        APIBaseURL() + "order/queryZuOrder", parameters,
        [weak](const std::optional<Json>& reply, const std::optional<HTTPManagerError>&) {
            // The reply can arrive after the screen has been closed; the weak pointer then ends
            // the handler before it touches a view.
            auto list = weak.lock();
            if (!list || !reply) return;  // the manager has shown the failure
            // A reply that is not an object yields end() and so goes the way of a failure, with an
            // empty message.
            const auto code = reply->is_object() ? reply->find("errorCode") : reply->end();
            if (code != reply->end() && CommonRequestService::fieldText(*code) == "0") {
                // A success without "data" is sorted as an empty array. The result replaces all
                // three lists, while the chosen tab stays.
                list->orders = sortIntoTabs(reply->value("data", Json::array()));
                list->mainTableView->reloadData();
                return;
            }
            const auto message = reply->is_object() ? reply->value("errormsg", Json("")) : Json("");
            platform::Toast::show(*list->view(), CommonRequestService::fieldText(message), 1.0);
        });
}

int PersonalRentCovenantController::numberOfRows(platform::TableView&, int) {
    return static_cast<int>(dataSource().size());
}

double PersonalRentCovenantController::heightForRow(platform::TableView&, platform::IndexPath) {
    return OrderListCell::height;
}

std::shared_ptr<platform::TableViewCell> PersonalRentCovenantController::cellForRow(platform::TableView& tableView,
                                                                                    platform::IndexPath indexPath) {
    auto cell = std::static_pointer_cast<MyCovenantTableViewCell>(
        tableView.dequeueReusableCell(MyCovenantTableViewCell::reuseIdentifier, indexPath));
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    if (auto* phone = cell->tepButton()) phone->setTag(indexPath.row);  // a tap does nothing here
    // at() throws on a row beyond the list, where plain indexing would read past its end.
    cell->cellSetModel(dataSource().at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

// ---------------------------------------------------------------- "我的约单"

void PersonalAppointmentController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我的约单");
    if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
    // No btnBlock is set on this bar, so a tap moves the underline and the colours and nothing
    // more.
    covernView = std::make_shared<PersonalCovernantView>(Rect(0, 0, platform::Screen::main().bounds().size.width, 55));
    view()->addSubview(covernView);
}

}  // namespace muyou
