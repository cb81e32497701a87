#pragma once
// The frame of a moments list that nothing fills yet: a screen with the base look and no title,
// whose table (creatTableView: grouped, the size of the screen) would show one section a post,
// each one PretendFriendsDynamicCell. It makes no request, and its list stays empty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "diary/PretendFriendsDynamicModel.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class RefreshView;
}

namespace muyou {

class PretendFriendsDynamicController : public BaseViewController,
                                        public platform::TableViewDataSource,
                                        public platform::TableViewDelegate {
public:
    PretendFriendsDynamicController();
    ~PretendFriendsDynamicController() override;
    std::string className() const override { return "PretendFriendsDynamicController"; }

    std::shared_ptr<platform::TableView> mainTableView;
    std::vector<std::shared_ptr<PretendFriendsDynamicModel>> dataSource;
    std::shared_ptr<platform::RefreshView> refreshHeader, refreshFooter;  // never made
    std::int64_t from = 0, pageSize = 0, type = 0;

    // Builds the table and puts it on the screen.
    void creatTableView();

    int numberOfSections(platform::TableView& tableView) override;
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
};

}  // namespace muyou
