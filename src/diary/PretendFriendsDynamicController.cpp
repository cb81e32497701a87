/*
 * Shows a grouped table with one section per entry of `dataSource` and a single row in each. The
 * constructor builds no table: creatTableView makes it, names this controller as its data source
 * and delegate, and registers the cell class that cellForRow later dequeues.
 */
#include "diary/PretendFriendsDynamicController.h"

#include "diary/PretendFriendsDynamicCell.h"
#include "platform/views/core/Screen.h"

namespace muyou {

PretendFriendsDynamicController::PretendFriendsDynamicController() = default;

PretendFriendsDynamicController::~PretendFriendsDynamicController() = default;

void PretendFriendsDynamicController::creatTableView() {
    // shared_from_this needs a controller already owned by a shared_ptr, so this cannot run from
    // the constructor. The table gets weak references, because the controller holds the table.
    const auto self = std::static_pointer_cast<PretendFriendsDynamicController>(shared_from_this());
    const platform::Size screen = platform::Screen::main().points;
    mainTableView = platform::View::make<platform::TableView>(platform::Rect(0, 0, screen.width, screen.height),
                                                              platform::TableViewStyle::Grouped);
    mainTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    mainTableView->registerClass<PretendFriendsDynamicCell>(PretendFriendsDynamicCell::reuseIdentifier);
    view()->addSubview(mainTableView);
}

int PretendFriendsDynamicController::numberOfSections(platform::TableView&) {
    return static_cast<int>(dataSource.size());
}

int PretendFriendsDynamicController::numberOfRows(platform::TableView&, int) { return 1; }

std::shared_ptr<platform::TableViewCell> PretendFriendsDynamicController::cellForRow(platform::TableView& tableView,
                                                                                     platform::IndexPath indexPath) {
    // The identifier must be the one registered in creatTableView. The cell is returned as
    // dequeued, with no record put in.
    return tableView.dequeueReusableCell(PretendFriendsDynamicCell::reuseIdentifier, indexPath);
}

}  // namespace muyou
