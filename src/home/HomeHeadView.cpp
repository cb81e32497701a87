/*
 * Shows a strip of class tiles whose sizes are computed from the screen and whose contents come
 * from a network reply. build() starts the request and creates the collection view; the reply
 * fills one shared list of models and reloads the view. Taps pass through Wiring to the delegate,
 * and the free functions markTappedClass() and unmarkClass() change the models and their cells.
 * The chosen state lives in each model's isSelected, so a cell built later shows it too. The same
 * size calculation serves the layout, the cells and the content size, which keeps them aligned.
 */
#include "home/HomeHeadView.h"
#include "home/HomeNotifications.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "net/CommonRequestService.h"
#include "net/KeyValue.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/web/WebImage.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

constexpr const char* kCellIdentifier = "HomeCollectionViewCell";

bool oneOf(const std::string& model, std::initializer_list<std::string_view> ids) {
    return std::find(ids.begin(), ids.end(), model) != ids.end();
}

// Compares exactly and in this order, so a mode of 960 by 640 does not match 640 by 960.
bool modeIs(const Screen& screen, double width, double height) {
    const Size mode = screen.modeSize();
    return mode.width == width && mode.height == height;
}

}  // namespace

// --- Device classes ---

HomeDeviceClass homeDeviceClass(const Screen& screen) {
    // Either the identifier or the pixel mode is enough, and the first match wins: an identifier
    // from the B list with a 640 by 960 mode is still class A. A screen that matches nothing is D.
    const std::string& model = screen.modelIdentifier;
    if (oneOf(model, {"iPhone4,1", "iPhone3,1", "iPhone3,2", "iPhone3,3"}) || modeIs(screen, 640, 960)) {
        return HomeDeviceClass::A;
    }
    if (oneOf(model, {"iPhone5,1", "iPhone5,2", "iPhone5,3", "iPhone5,4", "iPhone6,1", "iPhone6,2"}) ||
        modeIs(screen, 640, 1136)) {
        return HomeDeviceClass::B;
    }
    if (model == "iPhone7,2" || modeIs(screen, 750, 1334)) return HomeDeviceClass::C;
    return HomeDeviceClass::D;
}

double emptyTextHeight(double fontSize) { return sizeWithFont("", Font::system(fontSize), {0, 0}).height; }

HomeStripMetrics HomeStripMetrics::forScreen(const Screen& screen) {
    struct Row {
        double textSize, labelGap, itemExtra;  // h = s + itemExtra + t
        double collectionY, collectionExtra;   // collection height = 2h + collectionExtra
        double contentExtra;                   // content height = 2h + contentExtra
        EdgeInsets insets;
    };
    // The rows stand in the order of HomeDeviceClass, whose value is the index below, so a new
    // class needs its row at the same place. In each row itemExtra is labelGap + 20: 10 points
    // above the icon and 10 below the label.
    static const std::array<Row, 4> rows{{
        {.textSize = 9.3, .labelGap = 7, .itemExtra = 27, .collectionY = 10, .collectionExtra = 10, .contentExtra = 8,
         .insets = {0, 10, 0, 10}},
        {.textSize = 12, .labelGap = 8, .itemExtra = 28, .collectionY = 10, .collectionExtra = 10, .contentExtra = 8,
         .insets = {0, 10, 0, 10}},
        {.textSize = 14, .labelGap = 10, .itemExtra = 30, .collectionY = 0, .collectionExtra = 15, .contentExtra = 15,
         .insets = {10, 10, 30, 10}},
        {.textSize = 16, .labelGap = 10, .itemExtra = 30, .collectionY = 0, .collectionExtra = 20, .contentExtra = 20,
         .insets = {10, 10, 35, 10}},
    }};
    const Row& row = rows[std::size_t(homeDeviceClass(screen))];
    HomeStripMetrics m;
    m.textSize = row.textSize;
    m.labelGap = row.labelGap;
    // A width of 375 gives s = 57.5 and tiles of 77.5. Four tiles always take the width less 65;
    // with side insets of 10 each, 45 points remain for the three gaps between them.
    m.s = (screen.points.width - 145) * 0.25;
    m.t = emptyTextHeight(row.textSize);
    m.itemWidth = m.s + 20;
    // For class C at a width of 375 this is 87.5 + t, so the collection view below becomes 190 +
    // 2t high.
    m.itemHeight = m.s + row.itemExtra + m.t;
    m.collectionY = row.collectionY;
    m.collectionHeight = 2 * m.itemHeight + row.collectionExtra;
    m.contentHeight = 2 * m.itemHeight + row.contentExtra;
    m.sectionInsets = row.insets;
    return m;
}

double homeHeadViewHeight(const Screen& screen) {
    // Calculated apart from forScreen(): the icon formula and the 27, 28 and 30 repeat values used
    // there, so a change to either has to be made in both. For class C at a width of 375 the
    // result is 215 plus twice the text height at 16 points.
    const double s = (screen.points.width - 145) * 0.25;
    switch (homeDeviceClass(screen)) {
        case HomeDeviceClass::A: return (s + 27 + emptyTextHeight(14)) * 2 + 30;
        case HomeDeviceClass::B: return (s + 28 + emptyTextHeight(16)) * 2 + 30;
        case HomeDeviceClass::C:
        case HomeDeviceClass::D: break;
    }
    return (s + 30 + emptyTextHeight(16)) * 2 + 40;
}

// --- HomeCollectionViewModel ---

std::int64_t HomeCollectionViewModel::idValue() const {
    // A missing id and one that cannot be read as an integer both give 0, so callers cannot tell
    // them from a real 0.
    return _id ? kv::integerValue(*_id).value_or(0) : 0;
}

const KeyTable& HomeCollectionViewModel::keyTable() const {
    // Pairs each key of the reply with the member it fills; built at the first call and shared by
    // all models. isSelected has no entry because loadData() sets it.
    static const KeyTable table = KeyTable::of<HomeCollectionViewModel>({
        {"classes", &HomeCollectionViewModel::labelStr},
        {"imgurl", &HomeCollectionViewModel::image},
        {"_id", &HomeCollectionViewModel::_id},
        {"type", &HomeCollectionViewModel::type},
    });
    return table;
}

// --- HomeCollectionViewCell ---

HomeCollectionViewCell::HomeCollectionViewCell() {
    // The same metrics give the layout its item size in build(), so the subviews placed here fit
    // the tile the layout reserves.
    const HomeStripMetrics m = HomeStripMetrics::forScreen(Screen::main());
    setFrame(Rect(0, 0, m.itemWidth, m.itemHeight));
    myBackgroundView_ = View::make(Rect(0, 0, m.s + 20, m.s + 30 + m.t));
    myBackgroundView_->setBackgroundColor(Color::whiteColor());
    contentView().addSubview(myBackgroundView_);
    imageView_ = View::make<ImageView>(Rect(10, 10, m.s, m.s));
    contentView().addSubview(imageView_);
    // Starts 5 points further left than the icon and is 10 wider, which leaves room for longer
    // names. At s = 57.5 with a gap of 10 its top is at 77.5.
    label_ = View::make<Label>(Rect(5, 10 + m.s + m.labelGap, m.s + 10, m.t));
    label_->setTextAlignment(TextAlignment::Center);
    label_->setTextColor(*colorWithHexString("111111"));
    label_->setFont(Font::system(m.textSize));
    contentView().addSubview(label_);
}

void HomeCollectionViewCell::setModel(std::shared_ptr<HomeCollectionViewModel> model) {
    model_ = std::move(model);
    if (!model_) return;
    setImageWithURL(*imageView_, model_->image);
    label_->setText(model_->labelStr);
    // Set for both states, because a reused cell may still have the colour of a chosen tile.
    myBackgroundView_->setBackgroundColor(*colorWithHexString(model_->isSelected ? "8ad3f4" : "#ffffff"));
}

// --- MyFlowLayout ---

Size MyFlowLayout::collectionViewContentSize() {
    // Depends on the screen and not on the number of classes, so it is the same before the reply
    // arrives. The content is never higher than the collection view: the extra is 8 against 10 in
    // A and B, and equal in C and D.
    const Screen& screen = Screen::main();
    return {screen.points.width, HomeStripMetrics::forScreen(screen).contentHeight};
}

// --- What the home list does on a tap ---

void markTappedClass(const HomeClassList& classes, std::size_t tapped, HomeCollectionViewCell* cell,
                     HomeCollectionViewCell* lastCell) {
    // A tap on 2 marks class 2 and clears class 7; a tap on 7 leaves 7 marked. Other earlier
    // choices are not cleared here but by unmarkClass() on deselection. Position 7 needs its own
    // step because remindLoadData() marks it without selecting it in the collection view.
    if (tapped >= classes.size()) return;
    classes[tapped]->isSelected = true;
    // A null cell is allowed: the model has changed already, and the tile shows it when its cell
    // is next requested.
    if (cell) cell->setModel(classes[tapped]);
    if (tapped != kHomeResetClassPosition && kHomeResetClassPosition < classes.size()) {
        classes[kHomeResetClassPosition]->isSelected = false;
        if (lastCell) lastCell->setModel(classes[kHomeResetClassPosition]);
    }
}

void unmarkClass(const HomeClassList& classes, std::size_t position, HomeCollectionViewCell* cell) {
    if (position >= classes.size()) return;
    classes[position]->isSelected = false;
    if (cell) cell->setModel(classes[position]);
}

// --- HomeHeadView ---

class HomeHeadView::Wiring : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    // The strip is still under construction here, so the reference is kept but not used.
    explicit Wiring(HomeHeadView& strip) : strip_(strip) {}

    // Read from the live list: 0 until the reply arrives, after which loadData() reloads the view.
    int numberOfItems(CollectionView&, int) override { return int(strip_.dataSource_->size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collection, IndexPath indexPath) override {
        auto cell = std::static_pointer_cast<HomeCollectionViewCell>(collection.dequeueReusableCell(kCellIdentifier, indexPath));
        // The cell receives the shared model, not a copy, so it refers to the object that the
        // marking functions change.
        if (std::size_t(indexPath.row) < strip_.dataSource_->size()) cell->setModel((*strip_.dataSource_)[std::size_t(indexPath.row)]);
        return cell;
    }
    std::optional<EdgeInsets> insetForSection(CollectionView&, int) override {
        return HomeStripMetrics::forScreen(Screen::main()).sectionInsets;
    }
    void didSelectItem(CollectionView& collection, IndexPath indexPath) override {
        auto delegate = strip_.delegate_.lock();
        // The strip marks nothing itself, so without a delegate a tap leaves the models as they
        // are.
        if (!delegate) return;
        auto* cell = dynamic_cast<HomeCollectionViewCell*>(collection.cellForItem(indexPath));
        HomeCollectionViewCell* lastCell = nullptr;
        // Checked first so that the collection view is not asked for an item that does not exist.
        // When position 7 itself is tapped, lastCell and cell are looked up at the same position.
        if (kHomeResetClassPosition < strip_.dataSource_->size()) {
            lastCell = dynamic_cast<HomeCollectionViewCell*>(collection.cellForItem({0, int(kHomeResetClassPosition)}));
        }
        delegate->clickHomeHeadViewCellAction(cell, lastCell, indexPath);
    }
    void didDeselectItem(CollectionView& collection, IndexPath indexPath) override {
        auto delegate = strip_.delegate_.lock();
        if (!delegate) return;
        delegate->deClickHomeHeadViewCellAction(dynamic_cast<HomeCollectionViewCell*>(collection.cellForItem(indexPath)),
                                                indexPath);
    }

private:
    HomeHeadView& strip_;  // the strip owns the wiring
};

std::shared_ptr<HomeHeadView> HomeHeadView::create(const Rect& frame) {
    auto strip = View::make<HomeHeadView>(frame);
    // Has to follow construction, because loadData() calls sharedFromThis(), which needs an owning
    // shared_ptr.
    strip->build();
    return strip;
}

HomeHeadView::HomeHeadView(const Rect& frame) : View(frame), wiring_(std::make_shared<Wiring>(*this)) {}

// The observer's lambda holds a raw this and must not outlive the strip.
HomeHeadView::~HomeHeadView() { NotificationCenter::defaultCenter().removeObserver(this); }

void HomeHeadView::build() {
    // Requested before the collection view exists, so the reply handler and remindLoadData() both
    // test mainCollectionView_ for null. A reply that came that early would still be shown, since
    // the view reads the list when it loads.
    loadData();
    setBackgroundColor(*colorWithHexString("#ffffff"));
    NotificationCenter::defaultCenter().addObserver(this, kRemindHomeViewReloadData, [this](const Notification&) { remindLoadData(); });

    const Screen& screen = Screen::main();
    const HomeStripMetrics m = HomeStripMetrics::forScreen(screen);
    auto layout = std::make_shared<MyFlowLayout>();
    layout->itemSize = {m.itemWidth, m.itemHeight};
    mainCollectionView_ = View::make<CollectionView>(Rect(0, m.collectionY, bounds().width(), m.collectionHeight), layout);
    mainCollectionView_->setBackgroundColor(Color::whiteColor());
    mainCollectionView_->setDelegate(wiring_);
    mainCollectionView_->setDataSource(wiring_);
    mainCollectionView_->registerClass<HomeCollectionViewCell>(kCellIdentifier);
    addSubview(mainCollectionView_);

    // A grey band over the last 10 points of the strip, placed from the bottom of the frame, so
    // the frame's height must be final when build() runs.
    auto band = View::make(Rect(0, bounds().height() - 10, screen.points.width, 10));
    band->setBackgroundColor(Color::rgb(245, 245, 245));
    addSubview(band);
}

void HomeHeadView::loadData() {
    // Weak, so a pending request does not keep the strip alive; a reply that arrives after its end
    // is dropped.
    std::weak_ptr<HomeHeadView> weak = std::static_pointer_cast<HomeHeadView>(sharedFromThis());
    CommonRequestService::create()->getCommonNetworkData(
        nullptr, "cacheData/getHomePageSkillClassList", [weak](const std::optional<Json>& data, const StatusManager& status) {
            auto self = weak.lock();
            if (!self) return;
            // A non-zero status counts as failure: it is logged and the list stays as it was.
            if (status.networkStatus != 0) {
                logf("请求失败:{}", data ? data->dump() : std::string("(null)"));
                return;
            }
            if (!data || !data->is_array()) return;
            // Non-objects are dropped first so that "last" means the last usable record: with
            // eight objects followed by a null, the eighth is marked. The pointers refer into the
            // reply and are valid only while it is.
            std::vector<const Json*> records;
            for (const Json& record : *data) {
                if (record.is_object()) records.push_back(&record);
            }
            for (std::size_t i = 0; i < records.size(); ++i) {
                auto model = std::make_shared<HomeCollectionViewModel>();
                model->setValuesForKeysWithDictionary(*records[i]);
                model->isSelected = i + 1 == records.size();
                // Appends to the existing list object, which others share through dataSource();
                // replacing it would cut them off. Nothing is cleared first, so a second
                // successful call would add the classes again.
                self->dataSource_->push_back(std::move(model));
            }
            if (self->mainCollectionView_) self->mainCollectionView_->reloadData();
        });
}

void HomeHeadView::remindLoadData() {
    // Clears every mark before setting one, so at most one class ends up chosen whatever was
    // tapped before. The classes themselves are kept and no new request is made.
    for (auto& model : *dataSource_) model->isSelected = false;
    if (kHomeResetClassPosition < dataSource_->size()) (*dataSource_)[kHomeResetClassPosition]->isSelected = true;
    if (mainCollectionView_) mainCollectionView_->reloadData();
}

}  // namespace muyou
