/*
 * Shows another user's details in a table of three sections: photos, information rows and
 * signature. Loading the view builds the table and reads the reference lists; each appearance then
 * requests the record. A usable reply goes to showRecord(), which stores it in infoModel_ and
 * imagesArray_ and reloads the table, whose data source methods read those two fields. Until then
 * the rows show their texts for an absent record. Tapping the head image opens a viewer, and
 * tapping the photo row opens that user's diary.
 */
#include "home/UserDetailsViewController.h"

#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserDetailsCells.h"
#include "home/UserDetailsRows.h"
#include "home/UserHeaderImageView.h"
#include "home/UserPageRules.h"
#include "net/CommonRequestService.h"
#include "net/ReferenceLists.h"
#include "platform/core/Log.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Json;
using platform::Rect;
using platform::View;

namespace {

// The values are the table's section indexes and must agree with the count in numberOfSections().
// The switches below treat the signature section as their default.
enum DetailsSection { kPhotoSection = 0, kInformationSection = 1, kSignatureSection = 2 };

// Anything but an array gives an empty list, and entries that are not strings are skipped: ["a",
// null, "b"] becomes "a", "b".
std::vector<std::string> photoTexts(const Json& photos) {
    std::vector<std::string> texts;
    if (!photos.is_array()) return texts;
    for (const Json& photo : photos) {
        if (photo.is_string()) texts.push_back(photo.get<std::string>());
    }
    return texts;
}

}  // namespace

UserDetailsViewController::UserDetailsViewController() = default;
UserDetailsViewController::~UserDetailsViewController() = default;

void UserDetailsViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    // Creates tableView_, so it has to run before the separator style is set on it.
    setIsTableView();
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
}

void UserDetailsViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    // Asked again on every appearance, so coming back from the diary refreshes the record.
    loadData();
}

void UserDetailsViewController::setIsTableView() {
    vocationDic_ = readReferenceList(ReferenceLists::kVocationFile);
    horoscopeDic_ = readReferenceList(ReferenceLists::kHoroscopeFile);
    setTitleLabelString("租友资料");

    // shared_from_this() requires that a shared_ptr already owns the controller. The table and the
    // head view's block get weak references, because the controller owns both and strong ones
    // would form a cycle.
    const auto self = std::static_pointer_cast<UserDetailsViewController>(shared_from_this());
    const platform::Size screen = platform::Screen::main().points;
    tableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView_->setBackgroundColor(colorWithHexString("#f5f5f5").value_or(platform::Color::rgb(245, 245, 245)));
    // These titles must keep the order of userDetailsInformationRows(): a cell takes its title
    // from here and its value from there by the same index. Their number is also the section's row
    // count, so an extra title would make rows.at() throw.
    illustrateArray_ = {"身高", "职业", "星座"};

    headView_ = HomeUserHeadView::create(Rect(0, 0, screen.width, 130));
    tableView_->setTableHeaderView(headView_);
    view()->addSubview(tableView_);

    const std::weak_ptr<UserDetailsViewController> weakSelf = self;
    headView_->setTouchBlock([weakSelf](const std::optional<std::string>& url) {
        if (auto strong = weakSelf.lock()) strong->headImageTapped(url);
    });

    // The identifiers must match those in cellForRow(), whose static casts rely on the classes
    // registered here.
    tableView_->registerClass<HomeUserImageCell>("HomeUserImageCell");
    tableView_->registerClass<PersonalInformationTableViewCell>(PersonalInformationTableViewCell::reuseIdentifier);
    tableView_->registerClass<AutographTableViewCell>(AutographTableViewCell::reuseIdentifier);
}

void UserDetailsViewController::headImageTapped(const std::optional<std::string>& url) {
    // A missing URL has its own test because isDefaultHeadImageURL() answers false for it.
    if (!url || isDefaultHeadImageURL(url)) return;
    const platform::ImageView& image = *headView_->imageView;
    // The picture's bounds are converted to this view's coordinates, so the viewer is told where
    // the picture stands on the screen's view and not within the header.
    UserHeaderImageView::showViewWithImage(image.image(), image.convertRectTo(image.bounds(), view().get()));
}

void UserDetailsViewController::loadData() {
    // Held weakly, so a pending request does not keep a closed screen alive.
    const std::weak_ptr<UserDetailsViewController> weakSelf =
        std::static_pointer_cast<UserDetailsViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"personId", userId_}}, "user/queryUserInfoByUser",
        [weakSelf](const std::optional<Json>& data, const StatusManager& status) {
            auto self = weakSelf.lock();
            // The order matters: the data must be present, then an object, then hold "user",
            // before "user" is read. A reply that fails any test is logged and leaves the record
            // already shown in place.
            const bool usable = status.networkStatus == 0 && data && data->is_object() && data->contains("user") &&
                                (*data)["user"].is_object();
            if (!usable) {
                platform::logf("请求失败:{}", data ? data->dump() : std::string("(null)"));
                return;
            }
            if (self) self->showRecord(*data);
        });
}

// Expects "user" to be an object, as loadData() has checked. "photos" may be absent, and a const
// Json must not be indexed by a key it lacks, hence the contains() test; the list is then empty
// but set, which differs from no record yet.
void UserDetailsViewController::showRecord(const Json& data) {
    infoModel_ = HomeUserInfoModel::fromReply(data["user"]);
    headView_->setInfoModel(infoModel_);
    imagesArray_ = photoTexts(data.contains("photos") ? data["photos"] : Json());
    // Photo cells already on screen get the new list directly; the reload then asks again for rows
    // and heights, since the photo row's height depends on the list.
    for (platform::TableViewCell* cell : tableView_->visibleCells()) {
        if (auto* photos = dynamic_cast<HomeUserImageCell*>(cell)) photos->setImagesArray(*imagesArray_);
    }
    tableView_->reloadData();
}

int UserDetailsViewController::numberOfSections(platform::TableView&) { return 3; }

int UserDetailsViewController::numberOfRows(platform::TableView&, int section) {
    return section == kInformationSection ? static_cast<int>(illustrateArray_.size()) : 1;
}

std::shared_ptr<platform::TableViewCell> UserDetailsViewController::cellForRow(platform::TableView& tableView,
                                                                               platform::IndexPath indexPath) {
    switch (indexPath.section) {
    case kPhotoSection: {
        auto cell = std::static_pointer_cast<HomeUserImageCell>(tableView.dequeueReusableCell("HomeUserImageCell", indexPath));
        cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
        // Before the first record the cell is left as it was dequeued.
        if (imagesArray_) cell->setImagesArray(*imagesArray_);
        return cell;
    }
    case kInformationSection: {
        auto cell = std::static_pointer_cast<PersonalInformationTableViewCell>(
            tableView.dequeueReusableCell(PersonalInformationTableViewCell::reuseIdentifier, indexPath));
        // Built anew for each cell from the current record, so no cached text can lag behind
        // infoModel_; a null record gives the "未填" values.
        const auto rows = userDetailsInformationRows(infoModel_.get(), vocationDic_, horoscopeDic_);
        const auto& row = rows.at(static_cast<std::size_t>(indexPath.row));
        cell->titleLabel->setText(illustrateArray_.at(static_cast<std::size_t>(indexPath.row)));
        cell->contentLabel->setText(row.second);
        return cell;
    }
    default: {
        auto cell = std::static_pointer_cast<AutographTableViewCell>(
            tableView.dequeueReusableCell(AutographTableViewCell::reuseIdentifier, indexPath));
        cell->contentLabel->setText(userDetailsSignature(infoModel_.get()));
        return cell;
    }
    }
}

// The photo height is computed from the same list the cell shows, or from an empty one before the
// first record. The 48 matches PersonalInformationTableViewCell, whose separator ends at 47.5 +
// 0.5.
double UserDetailsViewController::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    switch (indexPath.section) {
    case kPhotoSection:
        return HomeUserImageCell::heightForImageCell(imagesArray_.value_or(std::vector<std::string>{}));
    case kInformationSection:
        return 48;
    default:
        return 150;
    }
}

double UserDetailsViewController::heightForHeader(platform::TableView&, int) { return 10; }

void UserDetailsViewController::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section != kPhotoSection) return;
    // No record yet, or one without an id: whose diary would it be (an empty id is the user's own).
    const std::string userId = infoModel_ ? recordText(infoModel_->_id) : std::string();
    if (userId.empty()) return;
    auto diary = std::make_shared<MoodDiaryViewController1>();
    // Set before the push, so the diary knows whose entries to show by the time it appears.
    // Without a navigation controller the new diary is simply released.
    diary->setUserID(userId);
    if (auto* navigation = navigationController()) navigation->pushViewController(diary, true);
}

// Measures the text on a single line: the width limit of 1e9 keeps it from wrapping, and the
// height limit is one line of the same 14-point font. The result fits only text drawn in that
// font.
double UserDetailsViewController::widthForString(const std::string& text) {
    const platform::Font font = platform::Font::system(14);
    const double lineHeight = platform::textSize("啊啊啊啊啊", font).height;
    return platform::boundingRect(text, {1e9, lineHeight}, font).width();
}

}  // namespace muyou
