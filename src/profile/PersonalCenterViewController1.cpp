/*
 * Drives the personal centre list from two sources: the fixed menu table and the shared user
 * session. viewDidLoad copies the table's titles and icons into per-section vectors, which the
 * data source callbacks then read by index. A tap goes back to the table itself to find its
 * Destination, and ends in a push or in the share sheet. The accreditation state is not kept here
 * but read from the session each time a cell is set up or the row is tapped, so a change of state
 * needs a reload to be seen.
 */
#include "profile/PersonalCenterViewController1.h"

#include "diary/MoodDiaryViewController1.h"
#include "net/UserPersonalInfo.h"
#include "orders/MyCovenantViewController.h"
#include "platform/views/core/Screen.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "profile/PersonalCenterRows.h"
#include "profile/PersonalInfoViewController.h"
#include "rentout/RentoutRules.h"
#include "settings/SettingViewController1.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::IndexPath;
using platform::Rect;
using personal_center::Destination;

namespace {

constexpr double kTabBarHeight = 49;
constexpr double kSectionGap = 10;
constexpr double kRightMargin = 20;
// Measured to size the state label once for every state, so a longer text added to
// accreditationLook must replace it here too.
constexpr const char* kWidestState = "审核未通过";

double centreScreenWidth() { return platform::Screen::main().bounds().width(); }

}  // namespace

PersonalCenterCell1::PersonalCenterCell1(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier)) {
    const double width = centreScreenWidth();
    const auto font = platform::Font::system(16);
    const double h = platform::textSize(kWidestState, font).height;
    // Centres one line of text in the row: with a text height of 20, y is 24 - 10 = 14. The icon
    // is a square of that same height, so it lines up with the title.
    const double y = kRowHeight / 2 - h / 2;

    iconImg = platform::View::make<platform::ImageView>(Rect(10, y, h, h));
    contentView().addSubview(iconImg);

    nameLabel = platform::View::make<platform::Label>(Rect(iconImg->frame().maxX() + 10, y, width / 2, h));
    nameLabel->setFont(font);
    contentView().addSubview(nameLabel);

    const double stateWidth = platform::textSize(kWidestState, font).width;
    // Placed back from the right edge: in a width of 320 with a text 80 wide, x is 320 - 20 - 80 =
    // 220 and the label ends at 300.
    detailLabel = platform::View::make<platform::Label>(Rect(width - kRightMargin - stateWidth, y, stateWidth, h));
    detailLabel->setFont(font);
    detailLabel->setTextColor(Color::rgb(150, 150, 150));
    detailLabel->setHidden(true);
    contentView().addSubview(detailLabel);

    line = platform::View::make(Rect(0, kRowHeight - 0.5, width, 0.5));
    // The fallback is the same colour in decimal (hex d2 is 210), so a failed parse changes
    // nothing on screen.
    line->setBackgroundColor(colorWithHexString("#d2d2d2").value_or(Color::rgb(210, 210, 210)));
    contentView().addSubview(line);
}

// The table is held by a shared pointer and may outlive this screen, so both its links back are
// cut first. The check covers a screen destroyed before its view was loaded, when there is no
// table yet.
PersonalCenterViewController1::~PersonalCenterViewController1() {
    if (mainTableView) {
        mainTableView->setDataSource({});
        mainTableView->setDelegate({});
    }
}

void PersonalCenterViewController1::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("我的");
    // Sized for sections 0 and 1. The loop below indexes without a bounds check, so a menu row
    // with a higher section needs a larger size here.
    menuArray.assign(2, {});
    iconArray.assign(2, {});
    for (const auto& row : personal_center::kMenuRows) {
        // Rows are appended in table order, and cellForRow finds them by position, while
        // didSelectRow matches the row field. Both agree only while the entries of a section are
        // listed in ascending row order from 0 without gaps.
        menuArray[static_cast<std::size_t>(row.section)].emplace_back(row.title);
        iconArray[static_cast<std::size_t>(row.section)].emplace_back(row.icon);
    }

    // Needs the screen to be owned by a shared_ptr already. The table and the QQ object belong to
    // this screen, so they get weak pointers; strong ones would form a cycle and keep it alive.
    auto self = std::static_pointer_cast<PersonalCenterViewController1>(shared_from_this());
    tencentOAuth = platform::kits::QQAuth::create(UserPageShare::qqAppId(),
                                                  std::weak_ptr<platform::kits::qq::SessionDelegate>(self));
    const auto screen = platform::Screen::main().bounds().size;
    mainTableView = platform::View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - kTabBarHeight));
    // Each cell draws its own bottom line, so the table's separators would double it.
    mainTableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView->setShowsVerticalScrollIndicator(false);
    mainTableView->setBackgroundColor(colorWithHexString("#f5f5f5").value_or(Color::rgb(245, 245, 245)));
    mainTableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));

    headerView = platform::View::make<PersonalCenterHeaderView>(Rect(0, 0, screen.width, PersonalCenterHeaderView::kHeight));
    headerView->personalVC = self;
    headerView->setUp();
    headerView->personalBtn->addTarget(std::weak_ptr<PersonalCenterViewController1>(self),
                                       &PersonalCenterViewController1::doPersonBtnAction,
                                       platform::ControlEventTouchUpInside);
    mainTableView->setTableHeaderView(headerView);
    mainTableView->setTableFooterView(platform::View::make(Rect()));
    // Must come before the first dequeue: cellForRow asks for cells by this identifier and casts
    // the result to this class.
    mainTableView->registerClass<PersonalCenterCell1>(PersonalCenterCell1::reuseIdentifier);
    view()->addSubview(mainTableView);
}

void PersonalCenterViewController1::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) {
        navigation->setToolbarHidden(true, false);
        navigation->setNavigationBarHidden(true, animated);
    }
    // Makes cellForRow read the session again, since the accreditation state may have changed
    // while another screen was in front. The table and the header are used unchecked, so
    // viewDidLoad must have run.
    mainTableView->reloadData();

    const auto session = UserPersonalInfo::instance();
    headerView->showSessionTexts();
    auto& head = *headerView->headerBtn;
    const auto placeholder = platform::Image::named(PersonalCenterHeaderView::kPlaceholderImage);
    // The other branch dereferences headPhotoUrl, so a missing address has to count as blank here.
    if (rentout::isBlankString(session->headPhotoUrl)) {
        // No picture of the user's own: nothing of an earlier one stays over the placeholder.
        platform::cancelImageLoads(head);
        head.setImage(nullptr);
        head.setBackgroundImage(placeholder);
    } else {
        platform::setImageWithURL(head, *session->headPhotoUrl, platform::ControlStateNormal, placeholder);
    }
}

// Called through the form's delegate link set in didSelectRow. It writes to the shared session, so
// other readers see state 1 as well, and the next tap on the row finds opensForm false. The table
// is absent if the view has not loaded.
void PersonalCenterViewController1::transformComeBackAction() {
    UserPersonalInfo::instance()->type = 1;
    if (mainTableView) mainTableView->reloadData();
}

// The back item is set on this screen's own navigation item because the bar takes a pushed
// screen's back button from the screen beneath it.
void PersonalCenterViewController1::changeNextbackItem() {
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    if (auto* navigation = navigationController()) {
        navigation->navigationBar().setTintColor(Color::whiteColor());
        // The pushed screens do not all show the bar themselves; without it there is no way back.
        navigation->setNavigationBarHidden(false, true);
    }
}

void PersonalCenterViewController1::doPersonBtnAction() { push(std::make_shared<PersonalInfoViewController>()); }

// The sheet gets this screen as a weak delegate; its button taps arrive in
// shareWechatMenuViewDidClickButtonType, which hands them back to share_ with this screen's view
// and origin.
void PersonalCenterViewController1::showMenu() {
    share_.open(std::weak_ptr<shareWechatMenuViewDelegate>(
        std::static_pointer_cast<PersonalCenterViewController1>(shared_from_this())));
}

void PersonalCenterViewController1::dismissMenuCover() { share_.close(); }

void PersonalCenterViewController1::shareWechatMenuViewDidClickButtonType(shareWechatMenuView&, int buttonType) {
    share_.clicked(buttonType, *view(), ShareOrigin::PersonalCenter);
}

// Without a navigation controller nothing is pushed and the bar stays as it is. Hiding the tab bar
// is a property of the pushed screen and has to be set before the push that reads it.
void PersonalCenterViewController1::push(const platform::ViewControllerRef& screen) {
    auto* navigation = navigationController();
    if (!navigation) return;
    screen->setHidesBottomBarWhenPushed(true);
    navigation->pushViewController(screen, true);
    changeNextbackItem();
}

// --- The list ---

int PersonalCenterViewController1::numberOfSections(platform::TableView&) { return static_cast<int>(menuArray.size()); }

int PersonalCenterViewController1::numberOfRows(platform::TableView&, int section) {
    // The sign is tested before the cast, as a negative section would turn into a huge unsigned
    // index.
    if (section < 0 || section >= static_cast<int>(menuArray.size())) return 0;
    return static_cast<int>(menuArray[static_cast<std::size_t>(section)].size());
}

std::shared_ptr<platform::TableViewCell> PersonalCenterViewController1::cellForRow(platform::TableView& tableView,
                                                                                  IndexPath indexPath) {
    auto cell = std::static_pointer_cast<PersonalCenterCell1>(
        tableView.dequeueReusableCell(PersonalCenterCell1::reuseIdentifier, indexPath));
    const auto section = static_cast<std::size_t>(indexPath.section);
    const auto row = static_cast<std::size_t>(indexPath.row);
    // at() throws on an index outside the vectors, so the table must ask only for rows that
    // numberOfSections and numberOfRows have reported.
    cell->iconImg->setImage(platform::Image::named(iconArray.at(section).at(row)));
    cell->nameLabel->setText(menuArray.at(section).at(row));
    // These defaults have to precede the accreditation branch, which overrides them; placed after
    // it, they would wipe out the state text and arrow.
    cell->setAccessoryType(platform::TableViewCellAccessory::DisclosureIndicator);
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::Default);
    cell->detailLabel->setHidden(true);
    cell->detailLabel->setText("");
    // This fixed index path must name the same row that kMenuRows sends to
    // Destination::Accreditation. If the menu is reordered without it, the state shows on one row
    // while another opens the form.
    if (indexPath == personal_center::kAccreditationRow) {
        const auto look = personal_center::accreditationLook(UserPersonalInfo::instance()->type);
        cell->detailLabel->setText(std::string(look.text));
        cell->detailLabel->setHidden(false);
        cell->setAccessoryType(look.arrow ? platform::TableViewCellAccessory::DisclosureIndicator
                                          : platform::TableViewCellAccessory::None);
        cell->setSelectionStyle(look.highlights ? platform::TableViewCellSelectionStyle::Default
                                                : platform::TableViewCellSelectionStyle::None);
    }
    return cell;
}

double PersonalCenterViewController1::heightForRow(platform::TableView&, IndexPath) {
    return PersonalCenterCell1::kRowHeight;
}

double PersonalCenterViewController1::heightForHeader(platform::TableView&, int section) {
    // Only the second group has a gap above it; viewForHeader makes its view for the same section
    // and height, so the two change together.
    return section == 1 ? kSectionGap : 0;
}

platform::ViewRef PersonalCenterViewController1::viewForHeader(platform::TableView&, int section) {
    if (section != 1) return nullptr;
    return platform::View::make(Rect(0, 0, centreScreenWidth(), kSectionGap));  // a clear gap on the list's grey
}

void PersonalCenterViewController1::didSelectRow(platform::TableView& tableView, IndexPath indexPath) {
    // Comes before the lookup so that the highlight fades even when the tap opens nothing.
    tableView.deselectRow(indexPath, true);
    const auto* row = personal_center::menuRow(indexPath);
    if (!row) return;
    switch (row->opens) {
        case Destination::Covenants:
            push(std::make_shared<MyCovenantViewController>());
            break;
        case Destination::Receipts:
            push(std::make_shared<MyReceiptsViewController>());
            break;
        case Destination::MoodDiary:
            push(std::make_shared<MoodDiaryViewController1>());
            break;
        case Destination::Accreditation:
            // The state is read again at the tap: with 1 or 2 the form is never made and the tap
            // ends here.
            if (personal_center::accreditationLook(UserPersonalInfo::instance()->type).opensForm) {
                auto form = std::make_shared<AccreditationViewController>();
                // Set before the push, so the form can report an accepted application from the
                // moment it shows.
                form->delegate = std::static_pointer_cast<PersonalCenterViewController1>(shared_from_this());
                push(form);
            }
            break;
        case Destination::Share:
            showMenu();
            break;
        case Destination::Settings:
            push(std::make_shared<SettingViewController1>());
            break;
    }
}

void PersonalCenterViewController1::scrollViewDidScroll(platform::ScrollView& scrollView) {
    // viewDidLoad makes this screen the table's delegate before it creates the header, so a scroll
    // reported in between finds no header yet.
    if (headerView) headerView->layoutForPull(scrollView.contentOffset().y);
}

}  // namespace muyou
