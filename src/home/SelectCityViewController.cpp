/*
 * Shows a city picker: a sectioned list with a row of hot-city buttons on top, and a search over
 * the city names. loadData fills afterSort_ and nameArray_ from the shared lists or from the
 * server, and Wiring answers both tables from them. Typed text goes into string_, from which
 * numberOfRows makes searchArray_. A hot button, a list row, a search result and clickAllCity all
 * lead to choose, which tells the delegate and then pops the picker.
 */
#include "home/SelectCityViewController.h"

#include <cmath>

#include "net/CommonRequestService.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/SearchBar.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/SearchDisplayController.h"
#include "platform/views/lists/TableView.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationController.h"

namespace muyou {

using namespace platform;

namespace {

constexpr const char* kCityCellIdentifier = "MyCityCell";

// What one run of the process fetched, shared by every picker.
struct SharedCityLists {
    // Set by viewDidLoad before any fetch, so its presence does not mean that cities have arrived.
    std::optional<std::vector<CityRef>> hot;
    // Present only after a successful reply; loadData takes it as the sign that names is filled
    // too.
    std::optional<std::vector<CityTypeSet>> sections;
    std::vector<std::string> names;
};

SharedCityLists& shared() {
    static SharedCityLists lists;
    return lists;
}

}  // namespace

// The picker's answers to its list, its results list and its search.
class SelectCityViewController::Wiring : public TableViewDataSource, public TableViewDelegate, public SearchDisplayDelegate {
public:
    explicit Wiring(SelectCityViewController& picker) : picker_(picker) {}

    bool isResults(const TableView& table) const {
        // Both tables share this one object, so they are told apart by address. The null test
        // matters because the main table is wired before viewDidLoad makes the search controller.
        return picker_.searchController_ && &table == &picker_.searchController_->searchResultsTableView();
    }

    // No sections until loadData has filled afterSort_, so the table has no reason to ask for
    // section 0, whose hot() needs a non-empty list.
    int numberOfSections(TableView& table) override { return isResults(table) ? 1 : int(picker_.afterSort_.size()); }

    int numberOfRows(TableView& table, int section) override {
        if (isResults(table)) {
            // The search runs when the rows are counted, so searchArray_ holds exactly the rows
            // just reported. cellForRow and didSelectRow then index that same array.
            picker_.searchArray_ = searchCityNames(picker_.nameArray_, picker_.string_);
            return int(picker_.searchArray_.size());
        }
        // All hot cities share a single row, which hotCell fills with buttons.
        if (section == 0) return 1;
        return int(picker_.afterSort_.at(std::size_t(section)).cityArray.size());
    }

    double heightForRow(TableView& table, IndexPath indexPath) override {
        if (!isResults(table) && indexPath.section == 0) return hotRowHeight();
        return kRowHeight;
    }

    std::optional<std::string> titleForHeader(TableView& table, int section) override {
        if (isResults(table)) return searchSectionTitle(picker_.string_);
        return picker_.afterSort_.at(std::size_t(section)).cityType;
    }

    std::vector<std::string> sectionIndexTitles(TableView& table) override {
        std::vector<std::string> titles;
        if (isResults(table)) return titles;
        // One title per section and in the same order, so a title's position is also its section's
        // number.
        for (const CityTypeSet& section : picker_.afterSort_) titles.push_back(section.cityType);
        return titles;
    }

    std::shared_ptr<TableViewCell> cellForRow(TableView& table, IndexPath indexPath) override {
        if (!isResults(table) && indexPath.section == 0) return hotCell();
        // viewDidLoad registers this identifier with both tables; a new identifier needs the same.
        auto cell = table.dequeueReusableCell(kCityCellIdentifier, indexPath);
        if (isResults(table)) {
            cell->textLabel().setText(picker_.searchArray_.at(std::size_t(indexPath.row)));
        } else {
            cell->textLabel().setText(city(indexPath)->areaName);
        }
        return cell;
    }

    void didSelectRow(TableView& table, IndexPath indexPath) override {
        if (isResults(table)) {
            if (std::size_t(indexPath.row) < picker_.searchArray_.size()) {
                picker_.chooseSearchResult(picker_.searchArray_[std::size_t(indexPath.row)]);
            }
            return;
        }
        if (indexPath.section == 0) {
            picker_.chooseHot(0);  // the row itself, outside every button: "全国"
            return;
        }
        picker_.choose(*city(indexPath));
    }

    bool shouldReloadTableForSearchString(SearchDisplayController&, const std::string& text) override {
        // Stored before the answer true lets the results table reload, because the reload searches
        // with string_.
        picker_.string_ = text;
        return true;
    }

private:
    const std::vector<CityRef>& hot() const { return picker_.afterSort_.front().cityArray; }

    // Rounds up to full lines: 7 cities give 7 / 3 = 2.33, so 3 lines. Without the cast to double
    // the division would cut to 2 and the last button would fall outside the row.
    double hotRowHeight() const { return std::ceil(double(hot().size()) / 3) * kRowHeight; }

    const CityRef& city(IndexPath indexPath) const {
        return picker_.afterSort_.at(std::size_t(indexPath.section)).cityArray.at(std::size_t(indexPath.row));
    }

    // A new cell each time: one button per hot city, three a line.
    std::shared_ptr<TableViewCell> hotCell() {
        const double width = Screen::main().points.width;
        auto cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "");
        cell->setFrame(Rect(0, 0, width, hotRowHeight()));
        // Cut to whole points: a width of 320 gives 106 a button and leaves 2 points free at the
        // right.
        const double w = std::floor(width / 3);
        // Held weakly, because the picker owns the table that holds these buttons; a strong
        // pointer would form a cycle.
        std::weak_ptr<Responder> weakPicker = picker_.weak_from_this();
        for (std::size_t i = 0; i < hot().size(); ++i) {
            auto button = View::make<Button>(Rect(double(i % 3) * w, double(i / 3) * kRowHeight, w, kRowHeight));
            button->setTitle(hot()[i]->areaName);
            button->setTitleColor(Color::rgb(51, 51, 51));
            button->addTarget(ControlEventTouchUpInside, [weakPicker, i](Control&) {
                if (auto picker = std::dynamic_pointer_cast<SelectCityViewController>(weakPicker.lock())) picker->chooseHot(i);
            });
            cell->contentView().addSubview(button);
        }
        return cell;
    }

    SelectCityViewController& picker_;  // the picker owns the wiring
};

// The wiring only stores the reference at this point; it must not read the picker, which is still
// being built.
SelectCityViewController::SelectCityViewController() : wiring_(std::make_shared<Wiring>(*this)) {}

SelectCityViewController::~SelectCityViewController() = default;

// Pickers already filled keep showing their own copies; the next one to load asks the server
// again.
void SelectCityViewController::resetSharedLists() { shared() = SharedCityLists{}; }

void SelectCityViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitle("城市选择");
    allCityInfo_ = std::make_shared<CityInfo>(CityInfo::all());
    // Seeded only when absent, so a second picker does not add the entry again. The reply in
    // loadData appends the hot cities behind it.
    if (!shared().hot) shared().hot = std::vector<CityRef>{allCityInfo_};

    const Size screen = Screen::main().points;
    view()->setBackgroundColor(Color::whiteColor());
    auto bar = View::make(Rect(0, 0, screen.width, 44));
    bar->setBackgroundColor(Color::whiteColor());
    searchBar_ = View::make<SearchBar>(Rect(0, 0, screen.width, 44));
    bar->addSubview(searchBar_);
    view()->addSubview(bar);

    cityTableView_ = View::make<TableView>(Rect(0, 44, screen.width, screen.height - 108), TableViewStyle::Plain);
    cityTableView_->setDataSource(wiring_);
    cityTableView_->setDelegate(wiring_);
    cityTableView_->registerClass<TableViewCell>(kCityCellIdentifier);
    cityTableView_->setTableFooterView(View::make());
    view()->addSubview(cityTableView_);

    // sharedFromThis needs the picker to be owned by a shared pointer already, which rules out
    // doing this in the constructor.
    searchController_ = std::make_shared<SearchDisplayController>(searchBar_, sharedFromThis());
    searchController_->setDelegate(wiring_);
    searchController_->setSearchResultsDataSource(wiring_);
    searchController_->setSearchResultsDelegate(wiring_);
    searchController_->searchResultsTableView().registerClass<TableViewCell>(kCityCellIdentifier);

    // Comes last, so that the table its answers reload exists.
    loadData();
}

void SelectCityViewController::loadData() {
    cityArray_.clear();
    std::weak_ptr<Responder> weak = weak_from_this();
    if (shared().sections) {
        // Copies, so this picker's lists do not change when the shared ones are reset.
        afterSort_ = *shared().sections;
        nameArray_ = shared().names;
        // The reload is put off by 0.1 seconds. The picker may be closed in that time, hence the
        // weak pointer.
        RunLoop::main().postAfter(Duration(0.1), [weak] {
            if (auto self = std::dynamic_pointer_cast<SelectCityViewController>(weak.lock())) self->cityTableView_->reloadData();
        });
        return;
    }
    showWaitingIcon();
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"level", "2"}}, "city/findcitylist", [weak](const std::optional<Json>& data, const StatusManager& status) {
            auto self = std::dynamic_pointer_cast<SelectCityViewController>(weak.lock());
            if (!self) return;
            // Done before the status is looked at, so the icon goes away on failure as well as on
            // success.
            self->dismissWaitingIcon();
            // A failure leaves the shared lists untouched, so the next picker to open tries the
            // request again.
            if (status.networkStatus != 0) {
                Toast::show(*self->view(), "获取城市列表失败 ", 0.5);
                return;
            }
            logf("{}", data ? data->dump() : std::string("(null)"));
            // Relies on viewDidLoad having set hot before it calls loadData. It is a reference, so
            // the cities pushed below go into the shared list itself.
            auto& hot = *shared().hot;
            if (data && data->is_array()) {
                for (const Json& record : *data) {
                    if (!record.is_object()) continue;
                    auto city = std::make_shared<CityInfo>(CityInfo::fromJson(record));
                    // Names and cities are pushed in step. A hot city goes into hot as well as
                    // cityArray_, not into one instead of the other.
                    self->nameArray_.push_back(city->areaName);
                    self->cityArray_.push_back(city);
                    if (city->isHotCity()) hot.push_back(city);
                }
            }
            self->afterSort_ = groupCities(hot, self->cityArray_);
            shared().sections = self->afterSort_;
            shared().names = self->nameArray_;
            self->cityTableView_->reloadData();
        });
}

void SelectCityViewController::choose(const CityInfo& city) {
    // Kept alive across the delegate's answer, which may drop the last other reference.
    auto keep = shared_from_this();
    // The delegate is told before the pop. Without a navigation controller the picker only reports
    // the city and stays where it is.
    if (auto delegate = delegate_.lock()) delegate->CitySelect(city);
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

void SelectCityViewController::chooseHot(std::size_t position) {
    // A button carries just its position, so the position is checked against the list as it is at
    // the time of the tap.
    if (afterSort_.empty() || position >= afterSort_.front().cityArray.size()) return;
    // Its own reference keeps the city alive even if afterSort_ is replaced while the delegate
    // answers.
    const CityRef city = afterSort_.front().cityArray[position];
    choose(*city);
}

void SelectCityViewController::chooseSearchResult(const std::string& name) {
    // The results hold names only, so a new city is made with the name and the id looked up from
    // it. Its other fields keep their defaults, and the delegate can't expect more from a search.
    CityInfo city;
    city.areaName = name;
    city._id = cityIdForName(name);
    choose(city);
}

void SelectCityViewController::clickAllCity() {
    // Works on its own object, so setting areaId to -1 leaves allCityInfo_ and the shared hot list
    // as they are.
    CityInfo city = CityInfo::all();
    city.areaId = -1;
    choose(city);
}

}  // namespace muyou
