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
// What the filter panel, the skill-class strip, the city picker and the location check call:
// transformAction(), the class taps, CitySelect() and locationFound(). Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "home/HomeViewModel.h"
#include "platform/core/Json.h"
#include "ui/BaseViewController.h"

namespace platform {
class Button;
class TableView;
class RefreshView;
class View;
}  // namespace platform

namespace muyou {

struct StatusManager;

class HomeViewController1 : public BaseViewController {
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

    // A city was chosen (the city picker, the city switch): the button shows `areaName`, it is
    // stored as "MVArea", "area" takes `id` (dropped when none) and the list reloads from 0.
    void CitySelect(const std::string& areaName, std::optional<std::int64_t> id);
    // The filter panel stored its choices: the list reloads from 0.
    void transformAction();
    // A skill class at `position` of the strip's classes was tapped, or lost the selection.
    void clickHomeHeadViewCellAction(std::size_t position);
    void deClickHomeHeadViewCellAction(std::size_t position);
    // The located position: kept as the "lat"/"lon" texts (six decimals) that nearest-first sends;
    // with "FilterType" 1 the list is emptied and loaded again with the current paging.
    void locationFound(double latitude, double longitude);
    // The publish reset ("RemindHomeViewReloadData").
    void remindLoadDataAction();

    // Pull-to-refresh: the header (first page) or the footer (next page) was pulled.
    void pullHeader();
    void pullFooter();

    platform::TableView* mainTableView() const { return mainTableView_.get(); }
    platform::Button* cityButton() const { return cityButton_.get(); }

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    struct Impl;
    void creatCenterTitle();
    void creatAddressButton();
    void creatFilterButton();
    void creatTableView();
    void replied(std::uint64_t generation, const std::optional<platform::Json>& data, const StatusManager& status);
    void openRow(std::size_t position);
    void rowTapped(std::size_t position);
    void doFilterButton();
    void autoLogin();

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
    std::unique_ptr<Impl> impl_;
};

}  // namespace muyou
