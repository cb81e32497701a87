/*
 * Shows one record as a table of two sections, the picture in the first and one row per title in
 * the second, and lets the user ask for its deletion. The texts are worked out once at load and
 * the table callbacks then look them up by row, while the picture's URL is read from the model
 * each time its row is filled. Deletion runs from the footer button to an alert, and from the
 * alert's answer to the pop and the presenter's block.
 */
#include "rentout/RequirementRentDetailController.h"

#include "platform/core/Color.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "rentout/RentRecordTexts.h"
#include "rentout/RequirementRentCells.h"
#include "rentout/RequirementRentDetailCells.h"
#include "ui/forms/MVSaveButtonView.h"

namespace muyou {

using platform::IndexPath;
using platform::Rect;
using platform::View;

namespace {

constexpr const char* kDetailNoValue = "未填";
constexpr int kDetailConfirmIndex = 1;  // "确定", after the cancel button

}  // namespace

RequirementRentDetailController::RequirementRentDetailController() = default;
RequirementRentDetailController::~RequirementRentDetailController() = default;

void RequirementRentDetailController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("详情");
    // The texts have to exist before the table does, since numberOfRows() and heightForRow() take
    // their answers from these arrays.
    setDataArray();
    creatTableView();
}

void RequirementRentDetailController::setDataArray() {
    // Titles and values are matched by position, so both lists need the same order and length. The
    // last entry is the one drawn as wrapped text, so a new title belongs before it.
    labelArray_ = {"出租内容", "均价", "档期时间", "手机", "微信", "具体内容"};
    // Without a model a default record stands in, and the rows still appear. This is a copy, so
    // changing the model after loading does not alter the texts.
    const RequirementRentRecodeModel record = model ? *model : RequirementRentRecodeModel();
    // value_or() replaces only an absent value; a string that is present but empty is shown as it
    // is. A missing tag text or phone leaves its row blank.
    placeholderArray_ = {
        rentalrangeStr.value_or(""),
        rentPriceText(record.price),
        rentWindowText(record.starttime, record.endtime),
        record.phone.value_or(""),
        record.wechat.value_or(kDetailNoValue),
        record.ask.value_or(kDetailNoValue),
    };
}

void RequirementRentDetailController::creatTableView() {
    const auto screen = platform::Screen::main().points;
    mainTableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64),
                                                     platform::TableViewStyle::Plain);
    mainTableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView_->setBackgroundColor(platform::Color::rgb(245, 245, 245));

    footer_ = View::make<MVSaveButtonView>(Rect(0, 0, screen.width, 201));
    footer_->button->setBackgroundImage(platform::Image::named("删除"));
    footer_->button->setTitle("");
    // shared_from_this() needs a shared_ptr that already owns the controller, so this cannot be
    // moved into the constructor. The button and the table receive weak pointers because the
    // controller owns both, and strong ones could form a cycle.
    const auto self = std::static_pointer_cast<RequirementRentDetailController>(shared_from_this());
    footer_->button->addTarget(std::weak_ptr<RequirementRentDetailController>(self),
                               &RequirementRentDetailController::delBtnAction, platform::ControlEventTouchUpInside);
    mainTableView_->setTableFooterView(footer_);

    // cellForRow() dequeues by these identifiers and casts the result without a check, so each
    // identifier must stay registered with the class it is cast to.
    mainTableView_->registerClass<RequirementSkillPublishCell>(RequirementSkillPublishCell::reuseIdentifier);
    mainTableView_->registerClass<RequirementRentDetailCell>(RequirementRentDetailCell::reuseIdentifier);
    mainTableView_->registerClass<RequirementRentRecodeHeadImgCell>(RequirementRentRecodeHeadImgCell::reuseIdentifier);
    mainTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(mainTableView_);
}

// Only puts the question; the controller is the alert's delegate, and clickedButtonAtIndex() acts
// on the answer.
void RequirementRentDetailController::delBtnAction() {
    const auto self = std::static_pointer_cast<RequirementRentDetailController>(shared_from_this());
    auto alert = std::make_shared<platform::AlertView>("您确认要删除这条记录吗", "",
                                                       std::weak_ptr<platform::AlertViewDelegate>(self), "取消",
                                                       std::vector<std::string>{"确定"});
    alert->show();
}

void RequirementRentDetailController::clickedButtonAtIndex(platform::AlertView&, int index) {
    if (index != kDetailConfirmIndex) return;
    // Keep the screen (and so the block) alive past the pop that lets it go.
    const auto self = shared_from_this();
    if (auto* navigation = navigationController()) navigation->popViewController(true);
    // The block is tested first because calling an empty std::function throws. It runs even when
    // there is no navigation controller to pop.
    if (delegateBlock) delegateBlock();
}

int RequirementRentDetailController::numberOfSections(platform::TableView&) { return 2; }

int RequirementRentDetailController::numberOfRows(platform::TableView&, int section) {
    return section == 0 ? 1 : int(labelArray_.size());
}

// Picks the row type by position, using the same tests as heightForRow(); the two must change
// together, or a row gets the height of another kind.
std::shared_ptr<platform::TableViewCell> RequirementRentDetailController::cellForRow(platform::TableView& tableView,
                                                                                     IndexPath indexPath) {
    std::shared_ptr<platform::TableViewCell> cell;
    if (indexPath.section == 0) {
        auto image = std::static_pointer_cast<RequirementRentRecodeHeadImgCell>(
            tableView.dequeueReusableCell(RequirementRentRecodeHeadImgCell::reuseIdentifier, indexPath));
        // A record without a picture still goes through setUrl(), so the row's URL is overwritten
        // and not left from an earlier fill.
        image->setUrl(model && model->personalimages ? *model->personalimages : std::string());
        cell = image;
    } else if (indexPath.row == int(labelArray_.size()) - 1) {
        auto text = std::static_pointer_cast<RequirementRentDetailCell>(
            tableView.dequeueReusableCell(RequirementRentDetailCell::reuseIdentifier, indexPath));
        text->label->setText(labelArray_.at(indexPath.row));
        // Also sizes the label, with the same measurement that heightForRow() uses for this row.
        text->setString(placeholderArray_.at(indexPath.row));
        cell = text;
    } else {
        auto row = std::static_pointer_cast<RequirementSkillPublishCell>(
            tableView.dequeueReusableCell(RequirementSkillPublishCell::reuseIdentifier, indexPath));
        row->label->setText(labelArray_.at(indexPath.row));
        row->firstLabel->setText(placeholderArray_.at(indexPath.row));
        cell = row;
    }
    // Set after the branches so that it covers all three kinds of row.
    cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    return cell;
}

double RequirementRentDetailController::heightForRow(platform::TableView&, IndexPath indexPath) {
    const double W = platform::Screen::main().points.width;
    // The picture's side plus the 15 points above and below it; a width of 414 gives 140 + 30 =
    // 170.
    if (indexPath.section == 0) return W * 140 / 414 + 30;
    if (indexPath.row == int(labelArray_.size()) - 1) {
        return RequirementRentDetailCell::heightForCell(placeholderArray_.at(indexPath.row));
    }
    return 48;
}

// The gap stands above both sections, the picture's included.
double RequirementRentDetailController::heightForHeader(platform::TableView&, int) { return 10; }

}  // namespace muyou
