#include "rentout/RequirementRentRecodeViewController.h"

#include <algorithm>

#include "net/CommonRequestService.h"
#include "platform/core/Color.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/overlays/Toast.h"
#include "rentout/RequirementRentDetailController.h"
#include "rentout/RequirementRentRecodeCell.h"

namespace muyou {

using platform::IndexPath;
using platform::Json;
using platform::Rect;
using platform::View;

namespace {

// The session's token, as the list and the deletion carry it besides the one the service adds.
Json withRecordsToken(Json params) {
    params["token"] = CommonRequestService::sessionToken();
    return params;
}

}  // namespace

RequirementRentRecodeViewController::RequirementRentRecodeViewController() = default;
RequirementRentRecodeViewController::~RequirementRentRecodeViewController() = default;

std::weak_ptr<RequirementRentRecodeViewController> RequirementRentRecodeViewController::weakSelf() {
    return std::static_pointer_cast<RequirementRentRecodeViewController>(shared_from_this());
}

void RequirementRentRecodeViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString("出租记录");

    const auto screen = platform::Screen::main().points;
    mainTableView_ = View::make<platform::TableView>(Rect(0, 0, screen.width, screen.height - 64),
                                                     platform::TableViewStyle::Plain);
    mainTableView_->setBackgroundColor(platform::Color::rgb(245, 245, 245));
    mainTableView_->setSeparatorStyle(platform::TableViewSeparatorStyle::None);
    mainTableView_->setTableFooterView(View::make(Rect()));
    mainTableView_->registerClass<RequirementRentRecodeCell>(RequirementRentRecodeCell::reuseIdentifier);
    const auto self = weakSelf().lock();
    mainTableView_->setDataSource(std::weak_ptr<platform::TableViewDataSource>(self));
    mainTableView_->setDelegate(std::weak_ptr<platform::TableViewDelegate>(self));
    view()->addSubview(mainTableView_);

    loadData();
}

void RequirementRentRecodeViewController::loadData() {
    const auto weak = weakSelf();
    CommonRequestService::create()->getCommonNetworkData(
        withRecordsToken(Json::object()), "letoneself/findletlist",
        [weak](const std::optional<Json>& data, const StatusManager& status) {
            const auto self = weak.lock();
            if (!self) return;
            if (status.networkStatus != 0) {
                platform::Toast::show(*self->view(), status.errDesc.value_or(""), 0.5);
                return;
            }
            if (data && data->is_array()) {
                for (const Json& entry : *data) {
                    if (!entry.is_object()) continue;
                    auto record = std::make_shared<RequirementRentRecodeModel>();
                    record->setValuesForKeysWithDictionary(entry);
                    self->dataSource_.push_back(std::move(record));
                }
            }
            if (self->mainTableView_) self->mainTableView_->reloadData();
        });
}

void RequirementRentRecodeViewController::delDataIndexpath(IndexPath indexPath) {
    if (indexPath.row < 0 || indexPath.row >= int(dataSource_.size())) return;
    deleteRecord(dataSource_[indexPath.row]);
}

void RequirementRentRecodeViewController::deleteRecord(const Record& record) {
    if (!record) return;
    showWaitingIcon();
    const auto weak = weakSelf();
    const std::int64_t recordId = record->_id;
    CommonRequestService::create()->getCommonNetworkData(
        withRecordsToken(Json{{"id", recordId}}), "letoneself/letdel",
        [weak, recordId](const std::optional<Json>&, const StatusManager& status) {
            const auto self = weak.lock();
            if (!self) return;
            self->dismissWaitingIcon();
            if (status.networkStatus != 0) return;
            self->removeDeleted(recordId);
        });
}

void RequirementRentRecodeViewController::removeDeleted(std::int64_t recordId) {
    const auto found = std::find_if(dataSource_.begin(), dataSource_.end(),
                                    [recordId](const Record& record) { return record->_id == recordId; });
    if (found == dataSource_.end()) return;
    const int row = int(found - dataSource_.begin());
    dataSource_.erase(found);
    if (mainTableView_) mainTableView_->deleteRows({IndexPath{0, row}}, platform::TableViewRowAnimation::Automatic);
}

void RequirementRentRecodeViewController::setEditing(bool editing, bool animated) {
    if (mainTableView_) mainTableView_->setEditing(editing, animated);
}

int RequirementRentRecodeViewController::numberOfRows(platform::TableView&, int) { return int(dataSource_.size()); }

std::shared_ptr<platform::TableViewCell> RequirementRentRecodeViewController::cellForRow(platform::TableView& tableView,
                                                                                         IndexPath indexPath) {
    auto cell = std::static_pointer_cast<RequirementRentRecodeCell>(
        tableView.dequeueReusableCell(RequirementRentRecodeCell::reuseIdentifier, indexPath));
    cell->setModel(dataSource_.at(indexPath.row));
    return cell;
}

bool RequirementRentRecodeViewController::canEditRow(platform::TableView&, IndexPath) { return true; }

void RequirementRentRecodeViewController::commitEditingStyle(platform::TableView&,
                                                             platform::TableViewCellEditingStyle style,
                                                             IndexPath indexPath) {
    if (style == platform::TableViewCellEditingStyle::Delete) delDataIndexpath(indexPath);
}

double RequirementRentRecodeViewController::heightForRow(platform::TableView&, IndexPath) {
    return RequirementRentRecodeCell::rowHeight();
}

void RequirementRentRecodeViewController::didSelectRow(platform::TableView& tableView, IndexPath indexPath) {
    const Record record = dataSource_.at(indexPath.row);
    auto detail = std::make_shared<RequirementRentDetailController>();
    if (auto* cell = dynamic_cast<RequirementRentRecodeCell*>(tableView.cellForRow(indexPath))) {
        detail->rentalrangeStr = cell->typeLabel().text();
    }
    detail->model = record;
    // The detail deletes the record it shows, wherever its row has moved by then.
    const auto weak = weakSelf();
    detail->delegateBlock = [weak, record] {
        if (const auto self = weak.lock()) self->deleteRecord(record);
    };
    if (auto* navigation = navigationController()) navigation->pushViewController(detail, true);
    tableView.deselectRow(indexPath, true);
}

}  // namespace muyou
