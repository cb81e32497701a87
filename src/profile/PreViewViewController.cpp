#include "profile/PreViewViewController.h"

#include <cmath>

#include <fmt/format.h>

#include "diary/HomeMoodDiaryModel.h"
#include "diary/MoodDiaryViewController1.h"
#include "home/HomeUserCells.h"
#include "home/HomeUserHeadView.h"
#include "home/UserDetailsCells.h"
#include "home/UserHeaderImageView.h"
#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/UserPersonalInfo.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "rentout/RentoutRules.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Color;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kPhotosPath = "photo/findPhotoList";
constexpr double kPreviewToastSeconds = 0.5;
constexpr double kSectionHeader = 10;
constexpr double kInformationRow = 48;
constexpr double kSignatureRow = 150;

platform::Size previewScreen() { return platform::Screen::main().bounds().size; }

// A number of the session as "%@" writes it: whole numbers without a fraction.
std::string numberText(const std::optional<double>& value) {
    if (!value) return "(null)";
    if (std::isfinite(*value) && *value == std::floor(*value) && std::abs(*value) < 1e15) {
        return fmt::format("{}", static_cast<std::int64_t>(*value));
    }
    return fmt::format("{}", *value);
}

std::string orUnfilled(const std::optional<std::string>& value) {
    return rentout::isBlankString(value) ? std::string("未填") : *value;
}

}  // namespace

PreViewViewController::~PreViewViewController() {
    if (tableView) {
        tableView->setDataSource({});
        tableView->setDelegate({});
    }
}

void PreViewViewController::viewDidLoad() {
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    BaseViewController::viewDidLoad();

    auto self = std::static_pointer_cast<PreViewViewController>(shared_from_this());
    const auto screen = previewScreen();
    tableView = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    tableView->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView->setBackgroundColor(colorWithHexString("#f5f5f5").value_or(Color::rgb(245, 245, 245)));
    tableView->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    tableView->registerClass<HomeUserImageCell>(HomeUserImageCell::reuseIdentifier);
    tableView->registerClass<PersonalInformationTableViewCell>("cell");
    tableView->registerClass<AutographTableViewCell>(AutographTableViewCell::reuseIdentifier);

    headView = HomeUserHeadView::create(Rect(0, 0, screen.width, 130));
    headView->setBackgroundColor(Color::whiteColor());
    const std::weak_ptr<PreViewViewController> weak = self;
    headView->setTouchBlock([weak](const std::optional<std::string>&) {
        if (auto strong = weak.lock()) strong->openHeadImage();
    });
    tableView->setTableHeaderView(headView);
    auto footer = View::make(Rect(0, 0, screen.width, 100));
    footer->setBackgroundColor(Color::whiteColor());
    tableView->setTableFooterView(footer);
    view()->addSubview(tableView);

    fillHeadView();
    const auto session = UserPersonalInfo::instance();
    const std::array<std::optional<std::string>, 5> values{
        session->phone ? std::optional(numberText(session->phone)) : std::nullopt, wechartAccount, height, industry,
        constellation};
    for (std::size_t i = 0; i < values.size(); ++i) dataArray[i] = orUnfilled(values[i]);
    imageArray.clear();
    loadPhotos();
    setTitleLabelString("预览信息");
}

void PreViewViewController::fillHeadView() {
    const auto session = UserPersonalInfo::instance();
    auto& head = *headView;
    const auto placeholder = platform::Image::named("约单头像加载");
    if (rentout::isBlankString(session->headPhotoUrl)) head.imageView->setImage(placeholder);
    else platform::setImageWithURL(*head.imageView, *session->headPhotoUrl, placeholder);
    head.nameLable->setText(name.value_or(""));
    if (sex == 1) head.sexImg->setImage(platform::Image::named("女--1"));
    else if (sex == 2) head.sexImg->setImage(platform::Image::named("男--1"));
    head.ageLable->setText(age.value_or(""));
    head.numberLable->setText(fmt::format("沐柚号:{}", session->mivuid.value_or("(null)")));

    // The city ends 10 points from the right edge, the pin 3 points in front of it.
    const std::string city = area.value_or("");
    const auto font = platform::Font::system(14);
    const double lineHeight = platform::textSize("啊啊啊啊啊", font).height;
    const double width = HomeUserHeadView::widthForString(city);
    const double y = head.line->frame().maxY() + 10;
    const double W = previewScreen().width;
    head.addressLable->setText(city);
    head.addressLable->setFrame(Rect(W - 10 - width, y, width, lineHeight));
    const double pinWidth = lineHeight * 22 / 25;
    head.addressImg->setFrame(Rect(W - 10 - width - 3 - pinWidth, y, pinWidth, lineHeight));

    head.friendLabel->setText(fmt::format("好友数:{}", numberText(session->friendCount)));
    if (session->type == 2.0) {
        head.statusLabel->setText("身份已认证");
        head.statusImg->setImage(platform::Image::named("身份已认证"));
    } else {
        const Rect iconFrame = head.statusImg->frame(), textFrame = head.statusLabel->frame();
        head.statusLabel->removeFromSuperview();
        head.statusImg->removeFromSuperview();
        head.friendImg->setFrame(iconFrame);
        head.friendLabel->setFrame(textFrame);
    }
}

void PreViewViewController::openHeadImage() {
    if (!headView) return;
    const auto& image = *headView->imageView;
    UserHeaderImageView::showViewWithImage(image.image(), image.convertRectTo(image.bounds(), view().get()));
}

// --- The photos ---

void PreViewViewController::loadPhotos() {
    const std::weak_ptr<PreViewViewController> weak = std::static_pointer_cast<PreViewViewController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        nullptr, kPhotosPath, [weak](const std::optional<platform::Json>& data, const StatusManager& status) {
            if (auto self = weak.lock()) self->photosAnswered(data, status);
        });
}

void PreViewViewController::photosAnswered(const std::optional<platform::Json>& data, const StatusManager& status) {
    if (status.networkStatus != 0) {
        platform::Toast::show(*view(), status.errDesc.value_or(""), kPreviewToastSeconds);
        return;
    }
    if (data && data->is_array() && !data->empty()) {
        // Read as the diary reads a post's photos: a trailing "," adds no empty URL.
        imageArray = diaryImageUrls(kv::textAt((*data)[0], "images").value_or(""));
    }
    tableView->reloadData();
}

// --- The list ---

int PreViewViewController::numberOfSections(platform::TableView&) { return 3; }

int PreViewViewController::numberOfRows(platform::TableView&, int section) {
    if (section == 1) return static_cast<int>(illustrateArray.size());
    return section == 0 || section == 2 ? 1 : 0;
}

std::shared_ptr<platform::TableViewCell> PreViewViewController::cellForRow(platform::TableView& table,
                                                                          platform::IndexPath indexPath) {
    std::shared_ptr<platform::TableViewCell> made;
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<HomeUserImageCell>(
            table.dequeueReusableCell(HomeUserImageCell::reuseIdentifier, indexPath));
        cell->setImagesArray(imageArray);
        made = cell;
    } else if (indexPath.section == 1) {
        auto cell = std::static_pointer_cast<PersonalInformationTableViewCell>(table.dequeueReusableCell("cell", indexPath));
        const auto row = static_cast<std::size_t>(indexPath.row);
        cell->titleLabel->setText(illustrateArray.at(row));
        cell->contentLabel->setText(dataArray.at(row));
        made = cell;
    } else {
        auto cell = std::static_pointer_cast<AutographTableViewCell>(
            table.dequeueReusableCell(AutographTableViewCell::reuseIdentifier, indexPath));
        cell->contentLabel->setText(UserPersonalInfo::instance()->introduction.value_or(""));
        made = cell;
    }
    made->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return made;
}

double PreViewViewController::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section == 0) return HomeUserImageCell::heightForImageCell(imageArray);
    return indexPath.section == 1 ? kInformationRow : kSignatureRow;
}

double PreViewViewController::heightForHeader(platform::TableView&, int) { return kSectionHeader; }

platform::ViewRef PreViewViewController::viewForHeader(platform::TableView&, int) {
    return View::make(Rect(0, 0, previewScreen().width, kSectionHeader));
}

void PreViewViewController::didSelectRow(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section != 0) return;
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    auto* navigation = navigationController();
    if (!navigation) return;
    navigation->navigationBar().setTintColor(Color::whiteColor());
    navigation->pushViewController(std::make_shared<MoodDiaryViewController1>(), true);
}

}  // namespace muyou
