#include "orders/AboutSingleViewController.h"

#include <fmt/format.h>

#include "home/CityList.h"
#include "home/HomeUserHeadView.h"
#include "home/UserDetailsViewController.h"
#include "home/UserHeaderImageView.h"
#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "net/ReferenceLists.h"
#include "orders/OrderDetailCells.h"
#include "orders/OrderListViewController.h"
#include "orders/OrderRequests.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/StatusHUD.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/screens/NavigationBar.h"
#include "platform/views/screens/NavigationController.h"
#include "platform/views/text/TextLayout.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/base/DismissBarButton.h"
#include "ui/overlays/BlockAlertView.h"
#include "ui/overlays/JRToast.h"

namespace muyou {

using platform::Color;
using platform::Font;
using platform::Image;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kUnfilled = "未填";
constexpr double kHeadHeight = 130;

double singleWidth() { return platform::Screen::main().points.width; }
double line14() { return platform::textSize("啊啊啊啊啊", Font::system(14)).height; }

std::string textAt(const Json& user, const char* key) { return kv::textAt(user, key).value_or(""); }
std::string unlessBlank(const std::string& text) { return isBlankString(text) ? kUnfilled : text; }

std::shared_ptr<platform::Button> footerButton(const char* title, const char* colour, const Rect& frame) {
    auto button = View::make<platform::Button>(frame);
    button->setTitle(std::string(title));
    button->setTitleColor(Color::whiteColor());
    button->setBackgroundColor(hexColor(colour));
    button->setCornerRadius(5);
    return button;
}

}  // namespace

bool isBlankString(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

std::string detailFeeText(const std::string& willing) {
    const auto fen = kv::integerValue(Json(willing)).value_or(0);
    return fmt::format("{}元/小时", fen / 100);
}

const std::vector<std::string>& AboutSingleViewController::illustrateArray() {
    static const std::vector<std::string> titles{"预约日期", "预约时间", "预约地点", "联系手机", "微信号", "愿付费用"};
    return titles;
}

AboutSingleViewController::AboutSingleViewController() = default;
AboutSingleViewController::~AboutSingleViewController() = default;

void AboutSingleViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Color::whiteColor());
    setTitleLabelString(isJudge ? "约单详情" : "租单详情");
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));

    const auto screen = platform::Screen::main().points;
    tableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64));
    tableView_->setBackgroundColor(hexColor("#f5f5f5"));
    tableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    tableView_->registerClass<DetailsAboutAnTableViewCell>(DetailsAboutAnTableViewCell::reuseIdentifier);
    tableView_->registerClass<LabelTableViewCell>(LabelTableViewCell::reuseIdentifier);
    tableView_->registerClass<AboutSingleDescriptionTableViewCell>(AboutSingleDescriptionTableViewCell::reuseIdentifier);
    auto self = std::dynamic_pointer_cast<AboutSingleViewController>(shared_from_this());
    tableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    tableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(tableView_);

    std::weak_ptr<AboutSingleViewController> weakSelf = self;
    platform::NotificationCenter::defaultCenter().addObserver(
        notificationOwner(), ReferenceLists::kCityListWritten, [weakSelf](const platform::Notification&) {
            if (auto shown = weakSelf.lock()) shown->nameWaitingCity();
        });

    setMyheadView();
    if (!isPop) {
        // The footer of a list-opened detail follows the status it was handed, once.
        if (isJudge || status == "1") setFooter(false, false);
        else if (status == "0") setFooter(true, false);
    }
    setHeadViewData();
    tagArray_ = splitTags(skill);
}

std::vector<std::string> AboutSingleViewController::splitTags(const std::string& text) {
    std::vector<std::string> tags;
    if (text.empty()) return tags;
    std::size_t start = 0;
    while (true) {
        const auto comma = text.find(',', start);
        tags.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return tags;
}

void AboutSingleViewController::viewWillAppear(bool animated) {
    BaseViewController::viewWillAppear(animated);
    if (auto* navigation = navigationController()) navigation->navigationBar().setTranslucent(false);
    if (isPop) navigationItem().setLeftBarButtonItem(dismissBarButton(*this));
    loadOrder();
}

void AboutSingleViewController::loadOrder() {
    const std::weak_ptr<AboutSingleViewController> weakSelf =
        std::dynamic_pointer_cast<AboutSingleViewController>(shared_from_this());
    const bool judge = isJudge;
    CommonRequestService::create()->getCommonNetworkData(
        Json{{"orderid", orderid}}, judge ? kQueryYueOrderDetailPath : kQueryZuOrderDetailPath,
        [weakSelf, judge](const std::optional<Json>& data, const StatusManager& status) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (status.networkStatus != 0) {
                JRToast::showWithText(judge ? "请求失败,请检查网络连接" : "请求失败,请检查网络连接!", 1.0);
                return;
            }
            // A reply without an order object carries nothing to show.
            if (!data || !data->is_object() || !data->contains("user") || !(*data)["user"].is_object()) return;
            self->showReply((*data)["user"]);
        });
}

void AboutSingleViewController::showReply(const Json& user) {
    img = textAt(user, "headPhotoUrl");
    if (const auto nickname = kv::textAt(user, "nickname")) name = *nickname;
    age = textAt(user, "age");
    phone = textAt(user, "phone");
    if (const auto value = kv::integerAt(user, "gender")) gender = *value;
    mivuid = textAt(user, "mivuid");
    time = textAt(user, "reservationdate");
    date = textAt(user, "reservationtime");

    const auto areaText = textAt(user, "area");
    waitingCityId_.reset();
    if (isBlankString(areaText)) {
        area = kUnfilled;
    } else if (const auto id = kv::integerValue(Json(areaText))) {
        // A city the list does not hold keeps the earlier text until a list written later names it.
        if (const auto city = cityNameForId(*id)) area = *city;
        else waitingCityId_ = *id;
    }
    wechart = unlessBlank(textAt(user, "wechartAccount"));
    willing = textAt(user, "willing");
    reservation = unlessBlank(textAt(user, "reservation"));
    ask = unlessBlank(textAt(user, "ask"));
    skill = textAt(user, "skill");
    tagArray_ = splitTags(skill);
    if (const auto count = kv::textAt(user, "friendCount")) friendCount = *count;
    if (const auto verified = kv::textAt(user, "type")) type = *verified;

    if (isJudge) {
        userId = textAt(user, "useid");
    } else {
        sendId = textAt(user, "useid");
        if (const auto id = kv::textAt(user, "orderid")) orderid = *id;
        canceled = textAt(user, "canceled");
        userId = textAt(user, "useid");
    }
    rebuildRowValues();
    setHeadViewData();
    if (!isJudge && isPop) setFooter(canceled == "0", true);
    tableView_->reloadData();
}

void AboutSingleViewController::nameWaitingCity() {
    if (!waitingCityId_) return;
    const auto city = cityNameForId(*waitingCityId_);
    if (!city) return;
    area = *city;
    waitingCityId_.reset();
    setHeadViewData();
}

void AboutSingleViewController::rebuildRowValues() {
    std::optional<std::pair<std::string, std::string>> contact;
    if (isJudge) {
        if (status == "0") contact = {"对方同意后可见", "对方同意后可见"};
        else if (status == "1") contact = {phone, wechart};
    } else {
        if (isPop || status == "0") contact = {"同意后可见", "同意后可见"};
        else if (status == "1") contact = {phone, wechart};
    }
    if (!contact) return;
    rowValues_ = {time, date, reservation, contact->first, contact->second, detailFeeText(willing)};
}

void AboutSingleViewController::setMyheadView() {
    const double W = singleWidth();
    headView_ = HomeUserHeadView::create(Rect(0, 0, W, kHeadHeight));
    friendImgFrame_ = headView_->friendImg->frame();
    friendLabelFrame_ = headView_->friendLabel->frame();

    const std::weak_ptr<AboutSingleViewController> weakSelf =
        std::dynamic_pointer_cast<AboutSingleViewController>(shared_from_this());
    headView_->setTouchBlock([weakSelf](const std::optional<std::string>&) {
        if (auto self = weakSelf.lock()) self->headImageTapped();
    });
    auto details = View::make<platform::Button>(Rect(W - 98, 10, 88, 28));
    details->setImage(Image::named("查看详情--未选中"));
    details->setAccessibilityLabel("查看详情");
    details->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control&) {
        if (auto self = weakSelf.lock()) self->detailsButtonAction();
    });
    headView_->addSubview(details);
    if (isJudge && status != "0") {
        auto contact = View::make<platform::Button>(Rect(W - 98, 53, 88, 28));
        contact->setImage(Image::named("联系方式--未选中"));
        contact->setAccessibilityLabel("联系方式");
        contact->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock()) self->phoneButtonAction();
        });
        headView_->addSubview(contact);
    }
    tableView_->setTableHeaderView(headView_);
}

void AboutSingleViewController::headImageTapped() {
    const platform::ImageView& image = *headView_->imageView;
    if (!image.image()) return;  // nothing shown yet
    UserHeaderImageView::showViewWithImage(image.image(), image.convertRectTo(image.bounds(), view().get()));
}

void AboutSingleViewController::setHeadViewData() {
    HomeUserHeadView& head = *headView_;
    if (!isBlankString(img)) platform::setImageWithURL(*head.imageView, img);
    head.nameLable->setText(name ? *name : std::string(kUnfilled));
    if (gender == 2) head.sexImg->setImage(Image::named("男--1"));
    else if (gender == 1) head.sexImg->setImage(Image::named("女--1"));
    head.ageLable->setText(age);
    head.friendLabel->setText(friendCount ? fmt::format("好友数:{}", *friendCount) : std::string("好友数:0"));
    if (type == "2") {
        head.statusLabel->setText("身份已认证");
        head.statusImg->setImage(Image::named("身份已认证"));
        if (!head.statusLabel->superview()) {
            // Verified after all: the verification stands at the line's start again.
            head.addSubview(head.statusImg);
            head.addSubview(head.statusLabel);
            head.friendImg->setFrame(friendImgFrame_);
            head.friendLabel->setFrame(friendLabelFrame_);
        }
    } else if (head.statusLabel->superview()) {
        // Unverified: the friend information moves to the line's start.
        head.friendImg->setFrame(head.statusImg->frame());
        head.friendLabel->setFrame(head.statusLabel->frame());
        head.statusImg->removeFromSuperview();
        head.statusLabel->removeFromSuperview();
    }
    const double W = singleWidth(), h = line14();
    const double y = head.line->frame().maxY() + 10;
    const double width = HomeUserHeadView::widthForString(area);
    head.addressLable->setFrame(Rect(W - 10 - width, y, width, h));
    head.addressLable->setText(area);
    head.addressImg->setFrame(Rect(W - 10 - width - 3 - h * 22 / 25, y, h * 22 / 25, h));
    head.numberLable->setText(fmt::format("沐柚号:{}", mivuid));
}

void AboutSingleViewController::setFooter(bool agreeAndRefuse, bool pushOpened) {
    const double W = singleWidth();
    const std::weak_ptr<AboutSingleViewController> weakSelf =
        std::dynamic_pointer_cast<AboutSingleViewController>(shared_from_this());
    if (pushOpened && !agreeAndRefuse) {
        auto empty = View::make(Rect(0, 0, W, 10));
        empty->setBackgroundColor(Color::whiteColor());
        refuseButton_.reset();
        favorButton_.reset();
        tableView_->setTableFooterView(empty);
        return;
    }
    auto footer = View::make(Rect(0, 0, W, pushOpened ? 130 : 350));
    footer->setBackgroundColor(hexColor("#f5f5f5"));
    if (agreeAndRefuse) {
        const double width = (W - 40) / 2;
        refuseButton_ = footerButton("拒绝", "#ed5145", Rect(10, 60, width, 40));
        favorButton_ = footerButton("同意", "#5e9709", Rect(25 + width, 60, width, 40));
        refuseButton_->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock()) self->agreeOrRefuseToRequest("2");
        });
        favorButton_->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock()) self->agreeOrRefuseToRequest("1");
        });
        footer->addSubview(refuseButton_);
        footer->addSubview(favorButton_);
    } else {
        auto cancel = footerButton("取消约会", "#f34384", Rect(10, 60, W - 20, 40));
        cancel->addTarget(platform::ControlEventTouchUpInside, [weakSelf](platform::Control&) {
            if (auto self = weakSelf.lock()) self->cancelButtonAction();
        });
        footer->addSubview(cancel);
    }
    tableView_->setTableFooterView(footer);
}

void AboutSingleViewController::cancelButtonAction() {
    const std::weak_ptr<AboutSingleViewController> weakSelf =
        std::dynamic_pointer_cast<AboutSingleViewController>(shared_from_this());
    auto alert = std::make_shared<BlockAlertView>(
        "是否确定取消约会?", "",
        [weakSelf](BlockAlertView&, bool cancelled, int) {
            if (cancelled) return;
            if (auto self = weakSelf.lock()) self->CancelAnAppointmentRequest();
        },
        "取消", std::vector<std::string>{"确认"});
    alert->show();
}

void AboutSingleViewController::CancelAnAppointmentRequest() {
    const std::weak_ptr<AboutSingleViewController> weakSelf =
        std::dynamic_pointer_cast<AboutSingleViewController>(shared_from_this());
    platform::StatusHUD::showWait("加载中");
    sendOrderGet(
        kCancelOrderPath, cancelOrderFields(orderid, isJudge ? OrderSide::Appointment : OrderSide::Rent),
        [weakSelf](const Json& reply) {
            const auto outcome = orderMoveOutcome(reply);
            if (!outcome.done) {
                platform::StatusHUD::showError(outcome.message, 2.0);
                return;
            }
            platform::StatusHUD::showSuccess("取消成功!", 1.0);
            if (auto self = weakSelf.lock()) self->close();
        },
        [] { platform::StatusHUD::showError("请求失败,请检查网络是否连接", 2.0); });
}

void AboutSingleViewController::agreeOrRefuseToRequest(const std::string& newStatus) {
    if (moving_) return;  // one request for each answer
    moving_ = true;
    const std::weak_ptr<AboutSingleViewController> weakSelf =
        std::dynamic_pointer_cast<AboutSingleViewController>(shared_from_this());
    // A list-opened detail names the booking user by the id the list handed in until a reply
    // names it.
    const auto sender = sendId ? *sendId : userId;
    const bool closeAtOnce = isPop && newStatus == "1";
    auto onAgree = handleAgreeSuccessBlock;
    auto onRefuse = handleRefuseSuccessBlock;
    sendOrderGet(
        kUpdateOrderStatusPath, updateOrderStatusFields(newStatus, orderid, sender),
        [weakSelf, newStatus, closeAtOnce, onAgree, onRefuse](const Json& reply) {
            const auto outcome = orderMoveOutcome(reply);
            auto self = weakSelf.lock();
            if (self) self->moving_ = false;
            if (!outcome.done) {
                JRToast::showWithText(outcome.message, 1.0);
                return;
            }
            platform::StatusHUD::showSuccess("操作成功!", 1.0);
            if (newStatus == "1" && onAgree) onAgree();
            if (newStatus == "2" && onRefuse) onRefuse();
            if (self && !closeAtOnce) self->close();
        },
        [weakSelf] {
            if (auto self = weakSelf.lock()) self->moving_ = false;
        });
    if (closeAtOnce) close();
}

void AboutSingleViewController::close() {
    if (isPop) {
        dismissViewController(true);
    } else if (auto* navigation = navigationController()) {
        if (navigation->topViewController() == this) navigation->popViewController(true);
    }
}

void AboutSingleViewController::detailsButtonAction() {
    navigationItem().setBackBarButtonItem(platform::BarButtonItem::withTitle("返回"));
    auto details = std::make_shared<UserDetailsViewController>();
    details->setUserId(userId);
    if (auto* navigation = navigationController()) navigation->pushViewController(details, true);
}

void AboutSingleViewController::phoneButtonAction() {
    const auto number = phone;
    auto alert = std::make_shared<BlockAlertView>(
        number, "",
        [number](BlockAlertView&, bool cancelled, int) {
            if (cancelled || !isDiallablePhone(number)) return;
            platform::Application::shared().openURL("tel:" + number.substr(number.find_first_not_of(" \t\r\n")));
        },
        "取消", std::vector<std::string>{"拨打"});
    alert->show();
}

int AboutSingleViewController::numberOfRows(platform::TableView&, int section) { return section == 0 ? 6 : 1; }

std::shared_ptr<platform::TableViewCell> AboutSingleViewController::cellForRow(platform::TableView& tableView,
                                                                               platform::IndexPath indexPath) {
    if (indexPath.section == 0) {
        auto cell = std::static_pointer_cast<DetailsAboutAnTableViewCell>(
            tableView.dequeueReusableCell(DetailsAboutAnTableViewCell::reuseIdentifier, indexPath));
        cell->titleLabel().setText(illustrateArray()[indexPath.row]);
        cell->valueLabel().setText(rowValues_.size() == 6 ? rowValues_[indexPath.row] : std::string());
        return cell;
    }
    if (indexPath.section == 1) {
        auto cell = std::static_pointer_cast<LabelTableViewCell>(
            tableView.dequeueReusableCell(LabelTableViewCell::reuseIdentifier, indexPath));
        cell->cellSetArray(tagArray_);
        return cell;
    }
    auto cell = std::static_pointer_cast<AboutSingleDescriptionTableViewCell>(
        tableView.dequeueReusableCell(AboutSingleDescriptionTableViewCell::reuseIdentifier, indexPath));
    cell->cellSetModel(isBlankString(ask) ? std::string() : ask);
    return cell;
}

double AboutSingleViewController::heightForRow(platform::TableView&, platform::IndexPath indexPath) {
    if (indexPath.section == 0) return 50;
    if (indexPath.section == 1) return 120;
    return AboutSingleDescriptionTableViewCell::heightForCell(isBlankString(ask) ? std::string() : ask);
}

double AboutSingleViewController::heightForHeader(platform::TableView&, int) { return 10; }

platform::ViewRef AboutSingleViewController::viewForHeader(platform::TableView&, int) {
    auto gap = View::make(Rect(0, 0, singleWidth(), 10));
    gap->setBackgroundColor(hexColor("#f5f5f5"));
    return gap;
}

}  // namespace muyou
