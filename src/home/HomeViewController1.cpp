/*
 * Runs a screen with a paged list of people and the controls that decide what it requests. The
 * city button, filter panel, class strip, pulls and publish reset each change saveDic_, from_ and
 * isUp_, then call dataLoad(), which adds the stored filters and paging and posts the request.
 * replied() accepts just the newest load's reply, replaces or extends dataSource_, and reloads the
 * table. viewDidLoad() must set the city and build the table before the first load, because the
 * button reads area_ and the reply uses the table. Callbacks hold the screen weakly, so it must be
 * owned by a shared_ptr.
 */
#include "home/HomeViewController1.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "account/LoginViewController.h"
#include "account/SignInSequence.h"
#include "home/HomeLocationSwitch.h"
#include "home/HomeNotifications.h"
#include "home/HomeViewCell.h"
#include "home/UserViewController.h"
#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/lists/RefreshView.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/TextLayout.h"

namespace muyou {

using platform::Color;
using platform::Json;
using platform::Rect;
using platform::UserDefaults;
using platform::View;

namespace {

constexpr const char* kAllCities = "全国";
constexpr const char* kSignedInNotification = "changeTabBarLastItemColor";
constexpr double kPanelFade = 0.3;

platform::Size screenSize() { return platform::Screen::main().points; }

// The city button: the name from its left end, then the drop-down arrow ("sanjiao" draws it in
// its right 11 points) 4 points after the measured name. Never narrower than the 54 points the
// two-character names were drawn for, never into the 56-point title in the bar's middle (a name
// too long for that is cut short before the arrow).
constexpr double kCityButtonMinWidth = 54, kCityArrowRoom = 15, kHomeTitleWidth = 56, kBarItemClearance = 16;

// Rounds the name up, adds the arrow's room and keeps the result within both limits. On a
// 375-point screen the widest is (375 - 56) / 2 - 16 = 143.5: a 64.2-point name gives 65 + 15 =
// 80, a 32-point name gives 47 and is raised to 54, and a 200-point name is held at 143.5.
double cityButtonWidth(double nameWidth, double screenWidth) {
    // The max keeps the upper limit from falling below the lower one, which std::clamp requires;
    // without it a screen under 196 points wide would break that rule.
    const double widest = std::max(kCityButtonMinWidth, (screenWidth - kHomeTitleWidth) / 2 - kBarItemClearance);
    return std::clamp(std::ceil(nameWidth) + kCityArrowRoom, kCityButtonMinWidth, widest);
}

StoredFilters storedFilters() { return StoredFilters::read(UserDefaults::standard()); }

}  // namespace

HomeViewController1::HomeViewController1() = default;

// The members are tested because they stay null when the view was never loaded.
HomeViewController1::~HomeViewController1() {
    if (refreshHeader_) refreshHeader_->removeFromScrollView();
    if (refreshFooter_) refreshFooter_->removeFromScrollView();
    if (locationSwitch_) locationSwitch_->stop();
}

// The member keeps a closed panel until the next one replaces it, so being attached to a
// superview, not being non-null, is what tells that the panel is open.
FilterSelectView* HomeViewController1::filterMenuView() const {
    return filterMenuView_ && filterMenuView_->superview() ? filterMenuView_.get() : nullptr;
}

void HomeViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    UserDefaults& defaults = UserDefaults::standard();

    // Restores the city of the last run. A blank name falls back to all cities, and a name without
    // a known id still shows on the button but puts no "area" in the request.
    if (const auto stored = defaults.stringForKey("MVArea")) {
        area_ = *stored;
        const Json name = area_;
        if (isBlankString(&name)) {
            area_ = kAllCities;
        } else if (const auto id = cityIdForName(area_)) {
            saveDic_["area"] = *id;
        }
    } else {
        defaults.setString(std::string(kAllCities), "MVArea");
        area_ = kAllCities;
    }

    saveDic_["haveSearch"] = "1";
    saveDic_["rentType"] = "999";
    // Reads the other way round from what one may expect: true means the panel is closed and the
    // next press of the filter button shows it.
    isShow_ = true;
    isUp_ = true;
    from_ = 0;
    pageSize_ = 10;

    const std::weak_ptr<HomeViewController1> weakSelf =
        std::static_pointer_cast<HomeViewController1>(shared_from_this());
    locationSwitch_ = HomeLocationSwitch::create({
        .positionKnown =
            [weakSelf](const HomePosition& position) {
                if (auto self = weakSelf.lock()) self->locationFound(position.latitude, position.longitude);
            },
        .areaChanged = [weakSelf](const std::string& name) {
            if (auto self = weakSelf.lock()) self->area_ = name;
        },
        .citySelected = [weakSelf](const CityInfo& city) {
            if (auto self = weakSelf.lock()) self->CitySelect(city);
        },
    });
    locationSwitch_->start();

    creatFilterButton();
    creatCenterTitle();
    creatAddressButton();
    creatTableView();

    // A reset left pending as "1" is taken up here and marked "2", so that it does not run again
    // at the next start. Either branch ends in one dataLoad(), since remindLoadDataAction() loads
    // by itself.
    if (defaults.stringForKey("isShowMe") == "1") {
        defaults.setString(std::string("2"), "isShowMe");
        remindLoadDataAction();
    } else {
        dataLoad();
    }

    muyou::autoLogin(std::static_pointer_cast<BaseViewController>(shared_from_this()));

    platform::NotificationCenter::defaultCenter().addObserver(
        notificationOwner(), kRemindHomeViewReloadData, [weakSelf](const platform::Notification&) {
            auto self = weakSelf.lock();
            if (!self) return;
            // Marked as done here too, because this reset runs at once and must not be repeated
            // from the stored flag at the next start.
            UserDefaults::standard().setString(std::string("2"), "isShowMe");
            self->remindLoadDataAction();
        });
}

// The location check is started in viewDidLoad(), so this class does not start it again when the
// screen comes back.
void HomeViewController1::viewWillDisappear(bool animated) {
    BaseViewController::viewWillDisappear(animated);
    if (locationSwitch_) locationSwitch_->stop();
}

// --- The navigation bar and the table ---

void HomeViewController1::creatCenterTitle() {
    auto title = View::make<platform::ImageView>(Rect(0, 0, 56, 24));
    title->setImage(platform::Image::named("首页标题"));
    navigationItem().setTitleView(title);
}

void HomeViewController1::creatAddressButton() {
    cityButton_ = View::make<platform::Button>(Rect(0, 0, kCityButtonMinWidth, 20));
    // The arrow keeps its place at the right end however wide the button grows with the name.
    cityButton_->setBackgroundImage(
        platform::Image::named("sanjiao")->resizableImage({.top = 0, .left = 0, .bottom = 0, .right = kCityArrowRoom}));
    cityButton_->titleLabel().setFont(platform::Font::system(16));
    cityButton_->setContentHorizontalAlignment(platform::ContentHorizontalAlignment::Left);
    // Keeps the title out of the arrow's 15 points, so a long name is cut before it reaches the
    // arrow.
    cityButton_->setContentEdgeInsets({.top = 0, .left = 0, .bottom = 0, .right = kCityArrowRoom});
    // Must follow the font, which showCity() measures with. The button has no superview yet at
    // this point, so no bar layout is asked for.
    showCity(area_);
    cityButton_->addTarget(std::weak_ptr<HomeViewController1>(std::static_pointer_cast<HomeViewController1>(shared_from_this())),
                           &HomeViewController1::doLeftBarButtonItemAction, platform::ControlEventTouchUpInside);
    navigationItem().setLeftBarButtonItem(platform::BarButtonItem::withCustomView(cityButton_));
}

void HomeViewController1::creatFilterButton() {
    auto item = platform::BarButtonItem::withImage(platform::Image::named("筛选-4"));
    const std::weak_ptr<HomeViewController1> weakSelf =
        std::static_pointer_cast<HomeViewController1>(shared_from_this());
    item->setAction([weakSelf](platform::BarButtonItem&) {
        if (auto self = weakSelf.lock()) self->doFilterButton();
    });
    navigationItem().setRightBarButtonItem(item);
}

void HomeViewController1::creatTableView() {
    const auto self = std::static_pointer_cast<HomeViewController1>(shared_from_this());
    const platform::Size screen = screenSize();
    mainTableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 108));
    mainTableView_->setBackgroundColor(Color::rgb(245, 245, 245));
    mainTableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView_->setTableFooterView(View::make(Rect()));
    mainTableView_->registerClass<HomeViewCell>(HomeViewCell::reuseIdentifier);
    mainTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));

    headView_ = HomeHeadView::create(Rect(0, 0, screen.width, homeHeadViewHeight(platform::Screen::main())));
    headView_->setDelegate(std::weak_ptr<HomeHeadViewDelegate>(self));
    // Shared with the strip, not a copy: marking a class through this pointer changes the list the
    // strip draws from.
    collectionArr_ = headView_->dataSource();
    mainTableView_->setTableHeaderView(headView_);

    const std::weak_ptr<HomeViewController1> weakSelf = self;
    refreshHeader_ = platform::RefreshHeader::attach(*mainTableView_);
    refreshHeader_->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        if (auto strong = weakSelf.lock()) strong->pullHeader();
    });
    refreshFooter_ = platform::RefreshFooter::attach(*mainTableView_);
    refreshFooter_->setRefreshingTarget([weakSelf](platform::RefreshView&) {
        if (auto strong = weakSelf.lock()) strong->pullFooter();
    });
    // The footer's own text has to be saved before the next line blanks it; reloadRows() puts it
    // back once there are rows.
    loadMoreTitle_ = refreshFooter_->title(platform::RefreshState::Idle);
    refreshFooter_->setTitle(platform::RefreshState::Idle, std::string());  // no rows yet
    view()->addSubview(mainTableView_);
}

// Chooses the footer text from dataSource_, so it must be called after the rows change, and not
// before creatTableView() has made the footer and table.
void HomeViewController1::reloadRows() {
    refreshFooter_->setTitle(platform::RefreshState::Idle, dataSource_.empty() ? std::string() : loadMoreTitle_);
    mainTableView_->reloadData();
}

int HomeViewController1::numberOfRows(platform::TableView& tableView, int section) {
    (void)tableView, (void)section;
    return static_cast<int>(dataSource_.size());
}

std::shared_ptr<platform::TableViewCell> HomeViewController1::cellForRow(platform::TableView& tableView,
                                                                         platform::IndexPath indexPath) {
    // The cast relies on creatTableView() having registered HomeViewCell under this identifier.
    auto cell = std::static_pointer_cast<HomeViewCell>(
        tableView.dequeueReusableCell(HomeViewCell::reuseIdentifier, indexPath));
    // at() throws for a row outside dataSource_, so whoever changes the list must call
    // reloadRows() before the table next asks for cells.
    cell->setModel(dataSource_.at(static_cast<std::size_t>(indexPath.row)));
    return cell;
}

double HomeViewController1::heightForRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    (void)tableView, (void)indexPath;
    return HomeViewCell::heightForHeight();
}

// --- Loading ---

void HomeViewController1::dataLoad() {
    std::optional<HomePositionTexts> position;
    // A position is passed on only when both texts are known, which is the case once
    // locationFound() has run.
    if (myLatitudeStr_ && myLongitudeStr_) position = HomePositionTexts{*myLatitudeStr_, *myLongitudeStr_};
    applyStoredFilters(saveDic_, storedFilters(), position);
    saveDic_["from"] = std::to_string(from_);
    saveDic_["pageSize"] = std::to_string(pageSize_);

    platform::StatusHUD::showWait("加载中");

    // Load-more replaces the plain offset written above with the one fromField() works out from
    // the offset and the last row's star. An empty list has no last row and passes none.
    if (!isUp_) {
        const auto lastStar = dataSource_.empty() ? std::nullopt : HomeViewModel::integer(dataSource_.back()->star);
        saveDic_["from"] = fromField(from_, isUp_, lastStar);
    }

    platform::logf("{}", saveDic_.dump());
    // Each load takes the next number and its reply carries it back. If load 4 is a footer pull
    // and a header pull starts load 5, reply 4 no longer matches and is dropped, whichever arrives
    // first.
    const std::uint64_t generation = ++generation_;
    // Captured by value so that the reply is applied in the direction its own request was made
    // for.
    const bool isUp = isUp_;
    const std::weak_ptr<HomeViewController1> weakSelf =
        std::static_pointer_cast<HomeViewController1>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        saveDic_, "user/homepage",
        [weakSelf, generation, isUp](const std::optional<Json>& data, const StatusManager& status) {
            if (auto self = weakSelf.lock()) self->replied(generation, isUp, data, status);
        });
}

void HomeViewController1::replied(std::uint64_t generation, bool isUp, const std::optional<Json>& data,
                                  const StatusManager& status) {
    if (generation != generation_) {
        // A later load superseded this one: its reply must neither append to nor replace the list.
        platform::logf("homepage reply of a superseded load dropped");
        // Leaves before the HUD is dismissed: the wait display now belongs to the newer load,
        // whose own reply takes it down.
        return;
    }
    platform::StatusHUD::dismiss();
    // A failed load leaves the rows as they are and shows the error text for one second, if there
    // is one.
    if (status.networkStatus != 0) {
        if (status.errDesc && !status.errDesc->empty()) platform::Toast::show(*view(), *status.errDesc, 1.0);
        return;
    }
    platform::logf("{}", data ? data->dump() : std::string("(null)"));
    // A first page replaces the list and a later page is appended. Clearing comes after the error
    // check, so a failed refresh does not empty the screen; a successful first page whose data is
    // not an array does leave it empty.
    if (isUp) dataSource_.clear();
    if (data && data->is_array()) {
        for (const Json& element : *data) {
            // Elements from which no model can be made are skipped, so a page may add fewer rows
            // than it had elements.
            if (auto model = HomeViewModel::fromReply(element)) dataSource_.push_back(std::move(model));
        }
    }
    platform::logf("{}", UserDefaults::standard().stringForKey("MVArea").value_or("(null)"));
    reloadRows();
    refreshHeader_->endRefreshing();
    refreshFooter_->endRefreshing();
    // A one-point rectangle at the origin brings the list back to its top without animation;
    // load-more keeps the reader's place.
    if (isUp) mainTableView_->scrollRectToVisible(Rect(0, 0, 1, 1), false);
}

// Starts again from offset 0 and works out "haveSearch" anew from the filters as they are stored
// now.
void HomeViewController1::pullHeader() {
    isUp_ = true;
    from_ = 0;
    saveDic_["haveSearch"] = haveSearchRuleA(storedFilters(), saveDic_);
    dataLoad();
}

// Moves one page on, 0 to 10 to 20 with the page size of 10. "haveSearch" is left alone, so the
// next page goes out with the same value as the one before.
void HomeViewController1::pullFooter() {
    isUp_ = false;
    from_ += pageSize_;
    dataLoad();
}

void HomeViewController1::locationFound(double latitude, double longitude) {
    myLatitude_ = latitude;
    myLongitude_ = longitude;
    // Fixed notation with six decimals: 31.2304 becomes "31.230400".
    myLatitudeStr_ = fmt::format("{:f}", latitude);
    myLongitudeStr_ = fmt::format("{:f}", longitude);
    // Only type 1 makes the list depend on the position; for other types the texts simply wait for
    // the next load. The rows are emptied and redrawn before loading, so the old order is gone
    // while the new one is fetched.
    if (storedFilters().type == 1) {
        dataSource_.clear();
        reloadRows();
        dataLoad();
    }
}

// --- City ---

void HomeViewController1::showCity(const std::string& name) {
    area_ = name;
    cityButton_->setTitle(name);
    const double width = cityButtonWidth(platform::textSize(name, cityButton_->titleLabel().font()).width,
                                         screenSize().width);
    const Rect frame = cityButton_->frame();
    cityButton_->setFrame(Rect(frame.x(), frame.y(), width, frame.height()));
    // The bar placed the button by its earlier width, so it is asked to lay out again.
    if (auto* bar = cityButton_->superview()) bar->setNeedsLayout();
}

void HomeViewController1::doLeftBarButtonItemAction() {
    auto picker = std::make_shared<SelectCityViewController>();
    picker->setHidesBottomBarWhenPushed(true);
    // The picker holds this screen weakly and reports the choice through CitySelect().
    picker->setDelegate(std::weak_ptr<CitySelectDelegate>(std::static_pointer_cast<HomeViewController1>(shared_from_this())));
    picker->isAll = true;
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setTintColor(Color::whiteColor());
        navigation->pushViewController(picker, true);
    }
}

void HomeViewController1::CitySelect(const CityInfo& city) {
    showCity(city.areaName);
    // The rule is given saveDic_ while it still holds the previous city's "area", which is
    // replaced further down.
    saveDic_["haveSearch"] = haveSearchRuleA(storedFilters(), saveDic_);
    // Stores area_, which showCity() has just set, so that call has to come first.
    UserDefaults::standard().setString(area_, "MVArea");
    if (city._id) saveDic_["area"] = *city._id;
    else saveDic_.erase("area");
    from_ = 0;
    isUp_ = true;
    dataLoad();
}

// --- Filter panel ---

void HomeViewController1::doFilterButton() {
    platform::Window* window = platform::Application::shared().keyWindow();
    // Leaves before isShow_ changes, so a press without a key window does not count as opening the
    // panel.
    if (!window) return;
    if (!isShow_) {
        closeFilterPanel(true);
        return;
    }
    isShow_ = false;
    const platform::Size screen = screenSize();
    const std::weak_ptr<HomeViewController1> weakSelf =
        std::static_pointer_cast<HomeViewController1>(shared_from_this());
    const auto tapCloses = [weakSelf](platform::GestureRecognizer&) {
        if (auto self = weakSelf.lock()) self->doTapSelectViewShowAndDismiss();
    };

    // The three views go on the window, not on this screen's view, so that they can cover the
    // navigation bar as well. The panel is added last and so lies above the backdrop.
    menuView_ = View::make(Rect(0, 64, screen.width, screen.height - 64));
    menuView_->setBackgroundColor(Color::black());
    menuView_->setAlpha(0);
    menuView_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(tapCloses));
    window->addSubview(menuView_);

    // An invisible strip over the top 64 points, where the bar is: a tap there closes the panel
    // and does not reach the bar's buttons.
    menuView1_ = View::make(Rect(0, 0, screen.width, 64));
    menuView1_->setBackgroundColor(Color::clear());
    menuView1_->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>(tapCloses));
    window->addSubview(menuView1_);

    filterMenuView_ = FilterSelectView::create(Rect(0, 64, screen.width, 432));
    filterMenuView_->setDelegate(std::weak_ptr<FilterSelectViewDelegate>(weakSelf.lock()));
    filterMenuView_->setAlpha(0);
    window->addSubview(filterMenuView_);

    // The views start at alpha 0 and fade in over 0.3 seconds. The closure owns both, so it does
    // not depend on the members.
    View::animate(kPanelFade, [backdrop = menuView_, panel = filterMenuView_] {
        backdrop->setAlpha(0.7);
        panel->setAlpha(0.9);
    });
}

void HomeViewController1::closeFilterPanel(bool animated) {
    isShow_ = true;
    // Local copies, because the filter button can open a new panel during the fade and replace the
    // members. The completion then removes the old views and leaves the new ones in place.
    auto backdrop = menuView_;
    auto strip = menuView1_;
    auto panel = filterMenuView_;
    const auto removeAll = [backdrop, strip, panel](bool) {
        for (View* view : {backdrop.get(), strip.get(), static_cast<View*>(panel.get())}) {
            if (view) view->removeFromSuperview();
        }
    };
    if (!animated) {
        removeAll(true);
        return;
    }
    View::animate(
        kPanelFade,
        [backdrop, panel] {
            if (backdrop) backdrop->setAlpha(0);
            if (panel) panel->setAlpha(0);
        },
        removeAll);
}

void HomeViewController1::doTapSelectViewShowAndDismiss() {
    if (isShow_) return;  // the panel is already closing
    isShow_ = true;
    if (menuView_) menuView_->removeFromSuperview();
    if (filterMenuView_) filterMenuView_->removeFromSuperview();
    // The backdrop and panel go at once, but the strip stays 0.3 seconds longer, so the second tap
    // of a double tap on the bar lands on it and ends at the check above. The strip is captured by
    // value, so a panel opened in the meantime keeps its own.
    platform::RunLoop::main().postAfter(platform::Duration(kPanelFade), [strip = menuView1_] {
        if (strip) strip->removeFromSuperview();
    });
}

// The panel must have written its choices to the defaults before calling this, because both the
// rule here and dataLoad() read them from there.
void HomeViewController1::transformAction() {
    const StoredFilters filters = storedFilters();
    platform::logf("FilterSex {} FilterAge {} FilterType {}", filters.sex.value_or(0), filters.age.value_or(0),
                   filters.type.value_or(0));
    saveDic_["haveSearch"] = haveSearchRuleA(filters, saveDic_);
    from_ = 0;
    isUp_ = true;
    dataLoad();
    closeFilterPanel(true);
}

// --- Skill classes ---

void HomeViewController1::clickHomeHeadViewCellAction(HomeCollectionViewCell* cell, HomeCollectionViewCell* lastCell,
                                                      platform::IndexPath indexPath) {
    const auto position = static_cast<std::size_t>(indexPath.item());
    if (!collectionArr_) return;
    markTappedClass(*collectionArr_, position, cell, lastCell);
    // Set even when the tapped class turns out to be the current one and nothing is loaded; the
    // value then stays in saveDic_ for later requests.
    saveDic_["haveSearch"] = haveSearchRuleB(saveDic_);
    if (position >= collectionArr_->size()) return;
    const HomeCollectionViewModel& tapped = *(*collectionArr_)[position];
    const auto current = saveDic_.contains("rentType") ? kv::integerValue(saveDic_["rentType"]) : std::nullopt;
    // A missing "rentType" counts as 0. After a publish reset, which removes the key, tapping a
    // class with id 0 loads nothing, while one with id 7 does.
    if (tapped.idValue() == current.value_or(0)) return;  // the class already in the request
    saveDic_["rentType"] = tapped._id.value_or(Json());
    from_ = 0;
    isUp_ = true;
    dataLoad();
}

// Changes the marking only; the request keeps its "rentType" until another class is tapped.
void HomeViewController1::deClickHomeHeadViewCellAction(HomeCollectionViewCell* cell, platform::IndexPath indexPath) {
    if (collectionArr_) unmarkClass(*collectionArr_, static_cast<std::size_t>(indexPath.item()), cell);
}

// --- Publish reset ---

void HomeViewController1::remindLoadDataAction() {
    isUp_ = true;
    from_ = 0;
    saveDic_["haveSearch"] = "0";
    // Written before the load at the end, which reads the filters back from the defaults.
    StoredFilters::write(UserDefaults::standard(), -1, 0, 0);
    saveDic_.erase("rentType");

    UserDefaults& defaults = UserDefaults::standard();
    const auto session = UserPersonalInfo::instance();
    if (session->area) {
        // The session holds the area as a floating-point number, so it is rounded to the nearest
        // id: 11.9999 becomes 12, where a plain cast would give 11.
        const auto id = static_cast<std::int64_t>(std::llround(*session->area));
        // If the id has no known name, the button, the request's "area" and the stored city all
        // stay as they were, so the three keep agreeing.
        if (const auto name = cityNameForId(id)) {
            showCity(*name);
            saveDic_["area"] = id;
            defaults.setString(*name, "MVArea");
        }
    } else {
        saveDic_.erase("area");
        showCity(kAllCities);
        defaults.setString(std::string(kAllCities), "MVArea");
    }
    dataLoad();
}

// --- Rows ---

void HomeViewController1::didSelectRow(platform::TableView& tableView, platform::IndexPath indexPath) {
    tableView.deselectRow(indexPath, true);
    const auto position = static_cast<std::size_t>(indexPath.row);
    const auto token = UserPersonalInfo::instance()->token;
    // A missing token and an empty one both count as signed out.
    if (token && !token->empty()) {
        openRow(position);
    } else {
        platform::StatusHUD::showError("请先登录", 1.0);
        auto login = std::make_shared<LoginViewController>();
        login->setHidesBottomBarWhenPushed(true);
        login->isHome = true;
        const std::weak_ptr<HomeViewController1> weakSelf =
            std::static_pointer_cast<HomeViewController1>(shared_from_this());
        // The closure keeps the row's position, not its model, so after signing in the row then at
        // that position opens. If row 12 was tapped and a reload left ten rows, no page opens, but
        // the notification is still posted.
        login->mySuccessBlock = [weakSelf, position] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->openRow(position);  // nothing when a reload left no row there
            platform::NotificationCenter::defaultCenter().post(kSignedInNotification);
        };
        if (auto* navigation = navigationController()) navigation->pushViewController(login, true);
    }
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) navigation->navigationBar().setTintColor(Color::whiteColor());
}

// The bounds check is needed because the position may come from a tap made before the list was
// reloaded.
void HomeViewController1::openRow(std::size_t position) {
    if (position >= dataSource_.size()) return;
    auto page = std::make_shared<UserViewController>();
    page->setUserId(HomeViewModel::text(dataSource_[position]->ID));
    page->setHidesBottomBarWhenPushed(true);
    page->setIsFriendApplicationView(false);
    if (auto* navigation = navigationController()) navigation->pushViewController(page, true);
}

}  // namespace muyou
