#pragma once
// The city picker, "城市选择": a search bar over a list whose first section is a grid of buttons
// for the hot cities (led by "全国"), then the cities by the first letter of their short pinyin,
// with a section index. A chosen city goes to the delegate (CitySelect), then the screen pops.
//
// The list is fetched once per process ("city/findcitylist", "level" "2"): the first successful
// load fills the hot list, the sections and the names that every later picker shows, 0.1 s after
// it loads, without a request. A failure shows "获取城市列表失败 " and leaves them empty, so the
// next picker asks again.
//
// What the delegate gets: a letter row hands the list's record; a hot button the hot list's
// ("全国" carries only its name); a search result a new record with the name and the id that
// "city.plist" gives for it (none when it gives none).
//
// Presenters: make it, setDelegate, set isAll (the picker does not read it), push it.

#include <memory>
#include <string>
#include <vector>

#include "home/CityList.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class SearchBar;
class SearchDisplayController;
class TableView;
}  // namespace platform

namespace muyou {

class CitySelectDelegate {
public:
    virtual ~CitySelectDelegate() = default;
    virtual void CitySelect(const CityInfo& city) = 0;
};

class SelectCityViewController : public BaseViewController {
public:
    SelectCityViewController();
    ~SelectCityViewController() override;
    std::string className() const override { return "SelectCityViewController"; }

    void setDelegate(std::weak_ptr<CitySelectDelegate> delegate) { delegate_ = std::move(delegate); }
    bool isAll = false;

    static constexpr double kRowHeight = 45;

    platform::TableView& cityTableView() const { return *cityTableView_; }
    platform::SearchBar& searchBar() const { return *searchBar_; }
    platform::SearchDisplayController& searchController() const { return *searchController_; }
    const std::vector<CityTypeSet>& afterSort() const { return afterSort_; }

    // A record of "全国" with areaId -1 to the delegate, then pops. Nothing calls it.
    void clickAllCity();

    // Forgets what the process fetched (the hot list, sections and names): a new run.
    static void resetSharedLists();

protected:
    void viewDidLoad() override;

private:
    class Wiring;
    friend class Wiring;
    void loadData();
    void choose(const CityInfo& city);
    void chooseHot(std::size_t position);
    void chooseSearchResult(const std::string& name);

    std::weak_ptr<CitySelectDelegate> delegate_;
    CityRef allCityInfo_;
    std::vector<CityRef> cityArray_;
    std::vector<CityTypeSet> afterSort_;
    std::vector<std::string> nameArray_;
    std::vector<std::string> searchArray_;
    std::string string_;
    std::shared_ptr<platform::TableView> cityTableView_;
    std::shared_ptr<platform::SearchBar> searchBar_;
    std::shared_ptr<platform::SearchDisplayController> searchController_;
    std::shared_ptr<Wiring> wiring_;
};

}  // namespace muyou
