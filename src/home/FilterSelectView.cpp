/*
 * Builds a sheet of option buttons in three sections and lets the user move one choice per
 * section. Stored filters become positions (index1 to index3), readData() turns the option texts
 * and those positions into shared models, and the Wiring object hands the models to the collection
 * view's cells. A tap returns through Wiring to didSelectOption(), which changes models and
 * positions in memory only; doConfirmBtnAction() writes them to the user defaults and then calls
 * the delegate. The positions must be set before readData() runs, since the marks are derived from
 * them.
 */
#include "home/FilterSelectView.h"
#include "home/HomeNotifications.h"

#include <algorithm>

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

constexpr const char* kFilterCellIdentifier = "FilterCollectionCell";
constexpr const char* kHeadIdentifier = "FilterSelectHeadView";
constexpr const char* kFootIdentifier = "FilterSelectFootView";

double panelScreenWidth() { return Screen::main().points.width; }
constexpr EdgeInsets kPanelSectionInsets{10, 10, 0, 23};
constexpr int kOptionsPerLine = 3;
// 66 points are kept back for insets and gaps: on a screen 375 wide an option is (375 - 66) / 3 =
// 103 wide. The cell's label, the layout's item size and the gap calculation all use this
// function, so they stay in step.
double panelOptionWidth() { return (panelScreenWidth() - 66) / kOptionsPerLine; }
Color accent() { return Color::rgb(126, 206, 244); }
Color panelGrey() { return Color::rgb(245, 245, 245); }
Color bodyText() { return *colorWithHexString("111111"); }

}  // namespace

// --- FilterCollectionCell ---

FilterCollectionCell::FilterCollectionCell() {
    label_ = View::make<Label>(Rect(0, 0, panelOptionWidth(), 32));
    label_->setBackgroundColor(Color::whiteColor());
    label_->setFont(Font::system(16));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setCornerRadius(4);
    label_->setClipsToBounds(true);
    label_->setTextColor(bodyText());
    contentView().addSubview(label_);
}

// Text and colour are both set on each call with a model, because a dequeued cell may still show
// another option. A null model is stored, but the label keeps its earlier text and colour.
void FilterCollectionCell::setModel(std::shared_ptr<FilterSelectModel> model) {
    model_ = std::move(model);
    if (!model_) return;
    label_->setText(model_->string);
    label_->setTextColor(model_->isSelected ? accent() : bodyText());
}

// --- FilterSelectHeadView ---

FilterSelectHeadView::FilterSelectHeadView() {
    setBackgroundColor(panelGrey());
    const Font font = Font::system(16);
    // The title is not known yet, so a sample text in the same font gives the label its height;
    // setString() fills in the text later.
    const double height = sizeWithFont("智能排序", font, {0, 0}).height;
    titleLabel_ = View::make<Label>(Rect(10, 20, panelScreenWidth() / 2, height));
    titleLabel_->setFont(font);
    titleLabel_->setTextColor(*colorWithHexString("646464"));
    addSubview(titleLabel_);
}

void FilterSelectHeadView::setString(std::string text) {
    string_ = std::move(text);
    titleLabel_->setText(string_);
}

// --- FilterSelectFootView ---

FilterSelectFootView::FilterSelectFootView() : FilterSelectFootView(Rect(0, 0, panelScreenWidth(), 90)) {}

FilterSelectFootView::FilterSelectFootView(const Rect& frame) : CollectionReusableView(frame) {
    setBackgroundColor(panelGrey());
    // Laid out from the screen width, not from the frame, so a narrower frame does not shrink the
    // button.
    confirmBtn_ = View::make<Button>(Rect(30, 30, panelScreenWidth() - 60, 40), ButtonType::Custom);
    confirmBtn_->setTitle("确定");
    confirmBtn_->setTitleColor(Color::whiteColor());
    confirmBtn_->titleLabel().setFont(Font::system(16));
    confirmBtn_->setCornerRadius(5);
    confirmBtn_->setClipsToBounds(true);
    confirmBtn_->setBackgroundColor(accent());
    addSubview(confirmBtn_);
}

// --- FilterSelectView ---

// The panel's answers to its collection view.
class FilterSelectView::Wiring : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // Runs inside the panel's constructor, so it may only keep the reference and must not use the
    // panel yet.
    explicit Wiring(FilterSelectView& panel) : panel_(panel) {}

    // Sections are counted from dataArray and items from the text arrays; the two agree because
    // readData() makes one model per text.
    int numberOfSections(CollectionView&) override { return int(panel_.dataArray.size()); }
    int numberOfItems(CollectionView&, int section) override {
        if (section == 0) return int(panel_.sexArray.size());
        if (section == 1) return int(panel_.ageArray.size());
        return int(panel_.capacityArray.size());
    }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collection, IndexPath indexPath) override {
        // The static cast holds because build() registers FilterCollectionCell under this
        // identifier; change both places together.
        auto cell = std::static_pointer_cast<FilterCollectionCell>(collection.dequeueReusableCell(kFilterCellIdentifier, indexPath));
        cell->setModel(panel_.model(indexPath.section, indexPath.row));
        return cell;
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& collection, const std::string& kind,
                                                                        IndexPath indexPath) override {
        if (indexPath.section == 2 && kind == collectionElementKindSectionFooter) {
            auto foot = std::static_pointer_cast<FilterSelectFootView>(
                collection.dequeueReusableSupplementaryView(kind, kFootIdentifier, indexPath));
            // A reused footer may already have this panel as a target, so that is removed first;
            // otherwise one tap could run doConfirmBtnAction() more than once. The target is added
            // as a weak pointer, which does not keep the panel alive.
            foot->confirmBtn().removeTarget(&panel_);
            foot->confirmBtn().addTarget(std::weak_ptr<View>(panel_.sharedFromThis()), &FilterSelectView::doConfirmBtnAction,
                                         ControlEventTouchUpInside);
            return foot;
        }
        auto head = std::static_pointer_cast<FilterSelectHeadView>(collection.dequeueReusableSupplementaryView(
            collectionElementKindSectionHeader, kHeadIdentifier, indexPath));
        if (std::size_t(indexPath.section) < panel_.titleArray.size()) head->setString(panel_.titleArray[std::size_t(indexPath.section)]);
        return head;
    }
    void didSelectItem(CollectionView&, IndexPath indexPath) override { panel_.didSelectOption(indexPath.section, indexPath.row); }
    std::optional<Size> referenceSizeForFooter(CollectionView&, int section) override {
        // Sections 0 and 1 get an empty footer size, so the button appears once, under the last
        // row. The 90 points match the default frame of FilterSelectFootView.
        return section == 2 ? Size{panelScreenWidth(), 90} : Size{0, 0};
    }
    std::optional<EdgeInsets> insetForSection(CollectionView&, int) override { return kPanelSectionInsets; }
    // Three options a line, every line spread from inset to inset, so the gaps of a section of
    // one line equal those of the age lines and the options stand in the same columns.
    std::optional<double> minimumInteritemSpacingForSection(CollectionView& collection, int) override {
        // With a collection view 375 wide on a screen of the same width, the insets leave 342;
        // three options of 103 take 309, and the remaining 33 make two gaps of 16.5. std::max
        // keeps the gap from turning negative in a narrower view.
        const double between = collection.bounds().width() - kPanelSectionInsets.left - kPanelSectionInsets.right;
        return std::max(0.0, (between - kOptionsPerLine * panelOptionWidth()) / (kOptionsPerLine - 1));
    }

private:
    FilterSelectView& panel_;  // the panel owns the wiring
};

std::shared_ptr<FilterSelectView> FilterSelectView::create(const Rect& frame) {
    auto panel = View::make<FilterSelectView>(frame);
    // Done after construction, once a shared_ptr owns the panel: the footer wiring calls
    // sharedFromThis().
    panel->build();
    return panel;
}

FilterSelectView::FilterSelectView(const Rect& frame) : View(frame), wiring_(std::make_shared<Wiring>(*this)) {}

// The observer's lambda holds a raw this, so it has to be removed before the panel is gone.
FilterSelectView::~FilterSelectView() { NotificationCenter::defaultCenter().removeObserver(this); }

void FilterSelectView::build() {
    // fromStored() limits each position to its row: a stored sex of 1 opens the row at position 2,
    // a stored sex of 7 at position 0.
    const FilterIndexes indexes = FilterIndexes::fromStored(StoredFilters::read(UserDefaults::standard()));
    index1 = indexes.index1;
    index2 = indexes.index2;
    index3 = indexes.index3;
    readData();

    const double width = panelScreenWidth();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->itemSize = {panelOptionWidth(), 32};
    layout->headerReferenceSize = {width, 36.7};
    mainCollectionView_ = View::make<CollectionView>(Rect(0, 0, bounds().width(), bounds().height()), layout);
    mainCollectionView_->setBackgroundColor(panelGrey());
    mainCollectionView_->setDelegate(wiring_);
    mainCollectionView_->setDataSource(wiring_);
    mainCollectionView_->registerClass<FilterCollectionCell>(kFilterCellIdentifier);
    mainCollectionView_->registerSupplementaryClass<FilterSelectHeadView>(collectionElementKindSectionHeader, kHeadIdentifier);
    mainCollectionView_->registerSupplementaryClass<FilterSelectFootView>(collectionElementKindSectionFooter, kFootIdentifier);
    addSubview(mainCollectionView_);

    // Registered last, because remindLoadData() uses mainCollectionView_ without a null check.
    NotificationCenter::defaultCenter().addObserver(this, kRemindHomeViewReloadData, [this](const Notification&) { remindLoadData(); });
}

void FilterSelectView::readData() {
    dataArray.clear();
    const std::vector<std::string>* rows[] = {&sexArray, &ageArray, &capacityArray};
    const std::int64_t indexes[] = {index1, index2, index3};
    for (std::size_t section = 0; section < 3; ++section) {
        const auto& texts = *rows[section];
        // The chosen text: the option at the row's index (an index outside the row chooses none).
        const std::string* chosen =
            indexes[section] >= 0 && std::size_t(indexes[section]) < texts.size() ? &texts[std::size_t(indexes[section])] : nullptr;
        std::vector<std::shared_ptr<FilterSelectModel>> models;
        for (const std::string& text : texts) {
            auto model = std::make_shared<FilterSelectModel>();
            model->string = text;
            // Matched by text, so the texts within one row must differ; two equal ones would both
            // be marked. With index2 = 3 the chosen text is "25-30岁".
            model->isSelected = chosen && text == *chosen;
            models.push_back(std::move(model));
        }
        dataArray.push_back(std::move(models));
    }
}

std::shared_ptr<FilterSelectModel> FilterSelectView::model(int section, int item) const {
    // Both numbers are tested for being negative before the casts, which would turn them into huge
    // positions. didSelectOption() relies on the null result to ignore positions outside the rows.
    if (section < 0 || item < 0 || std::size_t(section) >= dataArray.size()) return nullptr;
    const auto& row = dataArray[std::size_t(section)];
    return std::size_t(item) < row.size() ? row[std::size_t(item)] : nullptr;
}

std::int64_t& FilterSelectView::indexOf(int section) {
    // Returns a reference so that the caller can move the choice. Sections other than 0 and 1
    // yield index3, so the section must be checked beforehand, as didSelectOption() does through
    // model().
    if (section == 0) return index1;
    if (section == 1) return index2;
    return index3;
}

void FilterSelectView::didSelectOption(int section, int item) {
    auto tapped = model(section, item);
    if (!tapped) return;
    std::int64_t& index = indexOf(section);
    // For a row at 0 and a tap on 2, option 2 turns on here, option 0 is turned off below, and the
    // index becomes 2. For a tap on the marked option 0, this turns it off and the block below
    // turns it on again, since item equals index.
    tapped->isSelected = !tapped->isSelected;
    // Without a cell for this position only the model changes; the cell gets that model when it is
    // next requested.
    if (auto* cell = dynamic_cast<FilterCollectionCell*>(mainCollectionView_->cellForItem({section, item}))) {
        cell->setModel(tapped);
    }
    if (auto previous = model(section, int(index))) {
        previous->isSelected = item == index;
        if (auto* cell = dynamic_cast<FilterCollectionCell*>(mainCollectionView_->cellForItem({section, int(index)}))) {
            cell->setModel(previous);
        }
    }
    // Must stay last: index refers to the member itself, and the steps above need the old
    // position.
    index = item;
}

void FilterSelectView::doConfirmBtnAction() {
    // The sex row's positions 0, 1, 2 are stored as -1, 0, 1; the other rows store the position
    // itself. Writing comes before the delegate call, so a reload started there reads the new
    // values.
    StoredFilters::write(UserDefaults::standard(), index1 - 1, index2, index3);
    if (auto delegate = delegate_.lock()) delegate->transformAction();
}

void FilterSelectView::remindLoadData() {
    for (auto& row : dataArray) {
        // Changes the existing models in place; readData() would mark the options by the indexes
        // instead.
        for (std::size_t i = 0; i < row.size(); ++i) row[i]->isSelected = i == 0;
    }
    mainCollectionView_->reloadData();
}

}  // namespace muyou
