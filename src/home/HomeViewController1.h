#pragma once
// The root of the "发现" tab: the list of people offering their time, ten a page, in the chosen
// city, narrowed by a skill class (the strip above the list), by the stored filters ("FilterSex",
// "FilterAge", "FilterType") and ordered by distance when asked. The screen owns the request
// "user/homepage" and everything that feeds it: the city button, the filter panel, the strip,
// pull-to-refresh and load-more, the reset after a published offer ("RemindHomeViewReloadData"),
// the location check with its offer to switch city, and the automatic sign-in at start.
//
// The request's parameters (saveDic) persist for the screen's life; each load changes only the
// keys its step names (home/HomeListRules.h holds the rules). Loads are not serialised on the
// wire, but each carries a generation: a reply of a load that a later one superseded changes
// nothing, so a late reply never appends to or replaces a newer list.
//
// A row tap opens the person's page (UserViewController) when signed in, else the login screen
// (isHome) whose success opens the row then at the same position, or nothing when the position
// is out of range by then.
//
// The filter panel, the skill-class strip and the city picker call back through their delegate
// interfaces; the location check through its hooks (locationFound(), the located area,
// CitySelect()). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/FilterSelectView.h"
#include "home/HomeHeadView.h"
#include "home/HomeListRules.h"
#include "home/HomeViewModel.h"
#include "home/SelectCityViewController.h"
#include "platform/core/Json.h"
#include "platform/views/lists/TableView.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class Button;
class RefreshView;
class View;
}  // namespace platform

namespace muyou {

struct StatusManager;
class HomeLocationSwitch;

class HomeViewController1 : public BaseViewController,
                            public platform::TableViewDataSource,
                            public platform::TableViewDelegate,
                            public HomeHeadViewDelegate,
                            public FilterSelectViewDelegate,
                            public CitySelectDelegate {
public:
    HomeViewController1();
    ~HomeViewController1() override;
    std::string className() const override { return "HomeViewController1"; }

    // The city shown on the city button; "全国" means all cities.
    const std::string& area() const { return area_; }
    // The rows shown, in order.
    const std::vector<std::shared_ptr<HomeViewModel>>& dataSource() const { return dataSource_; }
    // The parameters the next load starts from.
    const platform::Json& saveDic() const { return saveDic_; }
    std::int64_t from() const { return from_; }
    bool isUp() const { return isUp_; }

    // Builds the request from saveDic, the stored filters and the paging, and posts it.
    void dataLoad();

    // A city was chosen (the city picker, the city switch): the button shows its name, it is
    // stored as "MVArea", "area" takes its id (dropped when none) and the list reloads from 0.
    void CitySelect(const CityInfo& city) override;
    // The filter panel stored its choices: the panel closes and the list reloads from 0.
    void transformAction() override;
    // A skill class was tapped (rule B, then a reload from 0 when the class differs from the
    // request's), or lost the selection.
    void clickHomeHeadViewCellAction(HomeCollectionViewCell* cell, HomeCollectionViewCell* lastCell,
                                     platform::IndexPath indexPath) override;
    void deClickHomeHeadViewCellAction(HomeCollectionViewCell* cell, platform::IndexPath indexPath) override;
    // The located position: kept as the "lat"/"lon" texts (six decimals) that nearest-first sends;
    // with "FilterType" 1 the list is emptied and loaded again with the current paging.
    void locationFound(double latitude, double longitude);
    // The publish reset ("RemindHomeViewReloadData").
    void remindLoadDataAction();

    // Pull-to-refresh: the header (first page) or the footer (next page) was pulled.
    void pullHeader();
    void pullFooter();

    // The filter button's action: opens the panel, or closes it while open.
    void doFilterButton();
    // A tap on the backdrop or the strip over the bar while the panel is open: closes it.
    void doTapSelectViewShowAndDismiss();
    // The city button's action: pushes the city picker.
    void doLeftBarButtonItemAction();

    platform::TableView* mainTableView() const { return mainTableView_.get(); }
    platform::Button* cityButton() const { return cityButton_.get(); }
    HomeHeadView* headView() const { return headView_.get(); }
    // The panel while it is on the window, or none.
    FilterSelectView* filterMenuView() const;
    HomeLocationSwitch* locationSwitch() const { return locationSwitch_.get(); }

    // --- Table ---
    int numberOfRows(platform::TableView& tableView, int section) override;
    std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& tableView,
                                                        platform::IndexPath indexPath) override;
    double heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) override;
    void didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    void creatCenterTitle();
    void creatAddressButton();
    void creatFilterButton();
    void creatTableView();
    void replied(std::uint64_t generation, bool isUp, const std::optional<platform::Json>& data,
                 const StatusManager& status);
    void openRow(std::size_t position);
    void closeFilterPanel(bool animated);
    void showCity(const std::string& name);
    // The load-more footer says "上拉加载更多" only under rows: an empty list shows no footer text
    // under the strip (a pull up still loads the next page).
    void reloadRows();

    std::string area_;
    std::int64_t from_ = 0;
    std::int64_t pageSize_ = 10;
    bool isUp_ = true;
    bool isShow_ = true;
    std::vector<std::shared_ptr<HomeViewModel>> dataSource_;
    platform::Json saveDic_ = platform::Json::object();
    std::optional<std::string> myLatitudeStr_, myLongitudeStr_;
    double myLatitude_ = 0, myLongitude_ = 0;
    std::uint64_t generation_ = 0;  // of the newest load; replies of older ones are dropped

    std::shared_ptr<platform::Button> cityButton_;
    std::shared_ptr<platform::TableView> mainTableView_;
    std::shared_ptr<HomeHeadView> headView_;
    std::shared_ptr<HomeClassList> collectionArr_;  // the strip's own list object
    std::shared_ptr<platform::RefreshView> refreshHeader_, refreshFooter_;
    std::string loadMoreTitle_;  // the footer's own idle text
    std::shared_ptr<FilterSelectView> filterMenuView_;
    platform::ViewRef menuView_, menuView1_;  // the backdrop and the strip over the bar
    std::shared_ptr<HomeLocationSwitch> locationSwitch_;
};

}  // namespace muyou
