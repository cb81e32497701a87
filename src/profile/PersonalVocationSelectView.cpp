#include "profile/PersonalVocationSelectView.h"

#include "net/KeyValue.h"
#include "net/ReferenceLists.h"
#include "platform/core/PlistFile.h"
#include "platform/views/controls/Label.h"
#include "platform/views/pickers/PickerView.h"
#include "ui/overlays/ProgressHUDAdd.h"
#include "ui/pickers/MVCustomPickerFooterView.h"
#include "ui/pickers/PickerCardWiring.h"

namespace muyou {

using namespace platform;

class PersonalVocationSelectView::Wiring : public PickerCardWiring<PersonalVocationSelectView> {
public:
    using PickerCardWiring::PickerCardWiring;
};

namespace {

// The groups of the list file: an object of arrays; none when the file is missing, unreadable,
// of another shape or without a group.
std::optional<Json> readGroups() {
    const auto value = readPlistFile(ReferenceLists::path(ReferenceLists::kVocationWholeFile));
    if (!value) return std::nullopt;
    Json groups = jsonFromPlist(*value);
    if (!groups.is_object() || groups.empty()) return std::nullopt;
    return groups;
}

}  // namespace

PersonalVocationSelectView::PersonalVocationSelectView(const Rect& frame)
    : View(frame), wiring_(std::make_shared<Wiring>(*this)) {
    const double w = frame.width(), h = frame.height();
    auto groups = readGroups();
    if (!groups) {
        Add::showError(kMissingListText, nullptr);
        return;
    }
    dataDic_ = std::move(*groups);
    setBackgroundColor(Color::whiteColor());
    mainPickerView_ = View::make<PickerView>(Rect(0, 0, w, h - 40));
    mainPickerView_->setBackgroundColor(Color::whiteColor());
    mainPickerView_->setDataSource(wiring_);
    mainPickerView_->setDelegate(wiring_);
    addSubview(mainPickerView_);
    didSelectRow(0, 0);
    didSelectRow(0, 1);
    mainPickerView_->selectRow(0, 0, false);
    mainPickerView_->selectRow(0, 1, false);

    footer_ = View::make<MVCustomPickerFooterView>(Rect(0, h - 40, w, 40));
    footer_->setDelegate(wiring_);
    addSubview(footer_);
    setCornerRadius(4);
    setClipsToBounds(true);
}

PersonalVocationSelectView::~PersonalVocationSelectView() = default;

const Json* PersonalVocationSelectView::groupRecords() const {
    if (selectRow_ < 0 || std::size_t(selectRow_) >= dataDic_.size()) return nullptr;
    auto it = dataDic_.begin();
    std::advance(it, selectRow_);
    return it->is_array() ? &*it : nullptr;
}

int PersonalVocationSelectView::numberOfRowsInComponent(int component) const {
    if (component == 0) return int(dataDic_.size());
    if (component == 1) {
        const Json* records = groupRecords();
        return records ? int(records->size()) : 0;
    }
    return 0;
}

std::string PersonalVocationSelectView::titleForRow(int row, int component) const {
    if (row < 0) return {};
    if (component == 0) {
        if (std::size_t(row) >= dataDic_.size()) return {};
        auto it = dataDic_.begin();
        std::advance(it, row);
        return it.key();
    }
    const Json* records = groupRecords();
    if (component != 1 || !records || std::size_t(row) >= records->size()) return {};
    return kv::textAt((*records)[std::size_t(row)], "industrylist").value_or("");
}

double PersonalVocationSelectView::rowHeightForComponent(int) const {
    return mainPickerView_ ? mainPickerView_->bounds().height() / 3 : 0;
}

ViewRef PersonalVocationSelectView::viewForRow(int row, int component, ViewRef reusing) const {
    auto label = std::dynamic_pointer_cast<Label>(reusing);
    if (!label) {
        label = View::make<Label>();
        label->setAdjustsFontSizeToFitWidth(true);
        label->setTextAlignment(TextAlignment::Center);
        label->setFont(Font::boldSystem(17));
    }
    label->setText(titleForRow(row, component));
    return label;
}

void PersonalVocationSelectView::takeRecord(int row) {
    // No record there (a group without industries): no choice, not the one taken before.
    model_ = PersonalVocationModel();
    const Json* records = groupRecords();
    if (!records || row < 0 || std::size_t(row) >= records->size()) return;
    const Json& record = (*records)[std::size_t(row)];
    if (record.is_object() && record.contains("_id")) kv::assign(model_.Id, record["_id"]);
    model_.industrylist = kv::textAt(record, "industrylist").value_or("");
}

void PersonalVocationSelectView::didSelectRow(int row, int component) {
    if (component == 0) {
        selectRow_ = row;
        if (mainPickerView_) {
            mainPickerView_->reloadComponent(1);
            mainPickerView_->selectRow(0, 1, true);
        }
        takeRecord(0);
    } else if (component == 1) {
        takeRecord(row);
    }
}

void PersonalVocationSelectView::transformCancelBtnAction() {
    if (auto d = delegate()) d->transformPersonalVocationSelectViewCancelAction();
}

void PersonalVocationSelectView::transformConfirmBtnAction() {
    if (auto d = delegate()) d->transformPersonalVocationSelectViewConfirmAction(model_);
}

}  // namespace muyou
