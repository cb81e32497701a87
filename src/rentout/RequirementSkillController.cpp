/*
 * Drives a grid whose sections come from one catalogue request. On load it subscribes to the
 * custom-tag notifications, starts the request and builds the grid; the reply then fills
 * `dataSource` and sizes `labelArray`. Header taps reach `toggle` through `transformAction`, while
 * tag taps edit `selectLabelArray` and the notifications replace `skillLabelArray`; both lists
 * feed the count on the confirm button. The grid takes its row counts from `labelArray` and
 * `specialArray`, so these must change in step with each insertion or deletion.
 */
#include "rentout/RequirementSkillController.h"

#include <algorithm>

#include <fmt/format.h>

#include "net/CommonRequestService.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/media/Image.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/BarButtonItem.h"
#include "platform/views/web/WebImage.h"
#include "rentout/CustomTagsView.h"

namespace muyou {

using namespace platform;

namespace {

// The header's bottom line starts at 75 and is 0.5 high, so it ends exactly here.
constexpr double kHeaderHeight = 75.5;
// The limit is also written out in the button title ("/3") and in the toast text, so the three
// have to change together.
constexpr std::size_t kMostTags = 3;
// Shown for a catalogue request that failed without a text of the service's.
constexpr const char* kCatalogueFailedText = "请求失败,请检查网络连接";

double chooserWidth() { return Screen::main().bounds().width(); }
Color closedLine() { return Color::rgb(245, 245, 245); }

// The picture host: the origin of the API's base URL.
std::string pictureHost() {
    // With "://" at index 5 the search for "/" starts at 8, past the scheme's own slashes. The
    // slash found is cut off too, so the result has no trailing one; a base without a path is
    // returned whole.
    const std::string base = APIBaseURL();
    const auto scheme = base.find("://");
    const auto path = base.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    return path == std::string::npos ? base : base.substr(0, path);
}

// Compares texts rather than pointers because `toggle` builds new models at each opening: a chosen
// tag and the one on screen may be different objects for the same tag.
bool sameText(const LabelRef& a, const std::string& text) { return a && a->tag == text; }

}  // namespace

// --- RequirementSkillHeadView ---

RequirementSkillHeadView::RequirementSkillHeadView() {
    const double W = chooserWidth();
    setBackgroundColor(Color::whiteColor());
    iconImageView = View::make<ImageView>(Rect(10, 10, 50, 50));
    addSubview(iconImageView);

    const Font title = Font::system(16), sub = Font::system(14);
    // Starts at 70 and ends at W - 35, which leaves 10 before the arrow at W - 25.
    skillTitleLabel = View::make<Label>(Rect(70, 16, W - 105, title.lineHeight()));
    skillTitleLabel->setFont(title);
    skillTitleLabel->setTextColor(Color::rgb(17, 17, 17));
    addSubview(skillTitleLabel);

    subItemLabel = View::make<Label>(Rect(70, skillTitleLabel->frame().maxY() + 10, W - 110, sub.lineHeight()));
    subItemLabel->setFont(sub);
    subItemLabel->setTextColor(Color::rgb(150, 150, 150));
    addSubview(subItemLabel);

    // `width` and `height` already hold their in-class defaults here, so the arrow starts in its
    // closed shape.
    arrows = View::make<ImageView>(Rect(W - 25, skillTitleLabel->frame().maxY() - 10, width, height));
    arrows->setImage(Image::named("右箭头1"));
    addSubview(arrows);

    lineView = View::make(Rect(0, 75, W, 0.5));
    lineView->setBackgroundColor(closedLine());
    addSubview(lineView);

    // The delegate is held weakly, so a tap after the controller has gone does nothing.
    addGestureRecognizer(std::make_shared<TapGestureRecognizer>([this](GestureRecognizer&) {
        if (auto d = delegate.lock()) d->transformAction(*this);
    }));
}

// Headers are reused for other sections, so the picture, both texts and the open state are all set
// again. A null model is stored but leaves the drawn content as it was.
void RequirementSkillHeadView::setHeadModel(HeadModelRef model) {
    headModel_ = std::move(model);
    if (!headModel_) return;
    if (headModel_->imgurl.empty()) {
        // Stops a load still running for the category shown before; its picture could otherwise
        // arrive late and appear under this one.
        cancelImageLoads(*iconImageView);
        iconImageView->setImage(nullptr);
    } else {
        setImageWithURL(*iconImageView, headModel_->imgurl);
    }
    skillTitleLabel->setText(headModel_->classes);
    subItemLabel->setText(headModel_->tagNames());
    showOpen(headModel_->isFirst);
}

// Takes the size from `width` and `height`, not from the current frame, so repeating a call with
// the same state changes nothing. Open swaps the two: 10 by 15 becomes 15 by 10.
void RequirementSkillHeadView::showOpen(bool open) {
    const Rect box = arrows->frame();
    arrows->setFrame(Rect(box.x(), box.y(), open ? height : width, open ? width : height));
    arrows->setImage(Image::named(open ? "右箭头" : "右箭头1"));
    lineView->setBackgroundColor(open ? Color::whiteColor() : closedLine());
}

// --- RequirementSkillController ---

RequirementSkillController::~RequirementSkillController() {
    // The observers were added under `this`, so this one call drops both of them.
    NotificationCenter::defaultCenter().removeObserver(this);
}

void RequirementSkillController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setTitleLabelString(isPublish ? "出租内容" : "发布需求");

    std::weak_ptr<RequirementSkillController> weak =
        std::static_pointer_cast<RequirementSkillController>(shared_from_this());
    // The blocks stay in the notification centre until the destructor removes them. A strong
    // capture would keep the controller alive, and that destructor would never run.
    for (const char* name : {kAddSpecialLabelNotification, kDelSpecialLabelNotification}) {
        NotificationCenter::defaultCenter().addObserver(this, name, [weak](const Notification& notification) {
            auto self = weak.lock();
            if (!self || !notification.object) return;
            // The cast is unchecked: whoever posts these notifications must pass the address of a
            // `LabelList`. Assigning it copies the shared pointer, so both sides go on using one
            // list.
            self->skillLabelArray = *static_cast<const LabelList*>(notification.object);
            self->renewTitle();
        });
    }

    confirmBtn_ = View::make<Button>(Rect(0, 0, 100, 20), ButtonType::Custom);
    confirmBtn_->titleLabel().setFont(Font::system(16));
    confirmBtn_->setContentHorizontalAlignment(ContentHorizontalAlignment::Right);
    confirmBtn_->setTitleColor(Color::whiteColor());
    confirmBtn_->addTarget(weak_from_this(), &RequirementSkillController::confirmAction, ControlEventTouchUpInside);
    navigationItem().setRightBarButtonItem(BarButtonItem::withCustomView(confirmBtn_));
    // Lists handed in before loading already count: two tags chosen earlier give "确定(2/3)" at
    // once.
    renewTitle();

    // Runs before the grid exists, which is why the reply tests `mainCollectionView_` before
    // reloading. The grid reads whatever `dataSource` holds when it first lays out.
    loadCatalogue();

    const Size screen = Screen::main().bounds().size;
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    mainCollectionView_ = View::make<CollectionView>(Rect(0, 0, screen.width, screen.height - 64), layout);
    mainCollectionView_->setBackgroundColor(Color::whiteColor());
    // `cellForItem` and `viewForSupplementaryElement` cast dequeued views statically, so each
    // identifier must stay registered with the class that is cast to.
    mainCollectionView_->registerClass<PersonalCustomLabelSettingCell>(PersonalCustomLabelSettingCell::reuseIdentifier);
    mainCollectionView_->registerClass<RequirementSpecialCell>(RequirementSpecialCell::reuseIdentifier);
    mainCollectionView_->registerSupplementaryClass<RequirementSkillHeadView>(collectionElementKindSectionHeader,
                                                                              RequirementSkillHeadView::reuseIdentifier);
    auto self = weak.lock();
    mainCollectionView_->setDataSource(std::weak_ptr<CollectionViewDataSource>(self));
    mainCollectionView_->setDelegate(std::weak_ptr<CollectionViewDelegate>(self));
    view()->addSubview(mainCollectionView_);
}

void RequirementSkillController::loadCatalogue() {
    showWaitingIcon();
    std::weak_ptr<RequirementSkillController> weak =
        std::static_pointer_cast<RequirementSkillController>(shared_from_this());
    CommonRequestService::create()->getCommonNetworkData(
        nullptr, "cacheData/getSkillTagList", [weak](const std::optional<Json>& data, const StatusManager& status) {
            // The request may outlive the screen; the reply is dropped if the controller has gone.
            auto self = weak.lock();
            if (!self) return;
            self->dismissWaitingIcon();
            if (status.networkStatus != 0) {
                logLine("解析失败");
                // The grid stays empty: the person is told why.
                const std::string text = status.errDesc.value_or("");
                Toast::show(*self->view(), text.empty() ? std::string(kCatalogueFailedText) : text, 0.5);
                return;
            }
            logf("getSkillTagList: {}", data ? data->dump() : "null");
            // A missing body is parsed as a null value. When no categories result, the lists below
            // stay untouched.
            auto categories = catalogueCategories(data.value_or(Json()), pictureHost());
            if (!categories) {
                logLine("解析失败");
                return;
            }
            self->dataSource = std::move(*categories);
            // One entry fewer than `dataSource`, since the custom category counts its row in
            // `specialArray`. With six standard categories `dataSource` has 7 entries,
            // `labelArray` 6, and the custom section is 6. At least one category must be present,
            // or the subtraction would wrap.
            self->labelArray.assign(self->dataSource.size() - 1, {});
            self->specialArray.clear();
            self->lastHeadViewIndex = 0;
            if (self->mainCollectionView_) self->mainCollectionView_->reloadData();
        });
}

// An empty result compares unequal to any section number, so callers can compare with it directly
// before the catalogue has come.
std::optional<std::size_t> RequirementSkillController::specialSection() const {
    if (dataSource.empty()) return std::nullopt;
    return dataSource.size() - 1;
}

std::string RequirementSkillController::confirmTitle() const {
    return fmt::format("确定({}/3)", countOf(selectLabelArray) + countOf(skillLabelArray));
}

void RequirementSkillController::renewTitle() {
    if (confirmBtn_) confirmBtn_->setTitle(confirmTitle());
}

// Null is a normal result: a header scrolled out of view has no live object. `toggle` then records
// the state in `isFirst` alone, and `setHeadModel` applies it when the header is next shown.
RequirementSkillHeadView* RequirementSkillController::headerFor(std::size_t section) {
    if (!mainCollectionView_) return nullptr;
    return dynamic_cast<RequirementSkillHeadView*>(
        mainCollectionView_->supplementaryView(collectionElementKindSectionHeader, IndexPath{int(section), 0}));
}

// Opens or closes one section. The row arrays are changed before the grid is told, because the
// grid asks for the new counts during the update and they must match the rows inserted or deleted.
void RequirementSkillController::toggle(std::size_t section, bool open) {
    if (section >= dataSource.size()) return;
    dataSource[section]->isFirst = open;
    if (auto* header = headerFor(section)) header->showOpen(open);
    const bool special = section == specialSection();
    if (!open) {
        if (special) {
            specialArray.clear();
            mainCollectionView_->deleteItems({IndexPath{int(section), 0}});
        } else {
            std::vector<IndexPath> items;
            // The index paths are collected before the array is cleared, as its size is what tells
            // how many rows to delete.
            for (std::size_t i = 0; i < labelArray[section].size(); ++i) items.push_back(IndexPath{int(section), int(i)});
            labelArray[section].clear();
            if (!items.empty()) mainCollectionView_->deleteItems(items);
        }
        return;
    }
    if (special) {
        specialArray.push_back(0);
        mainCollectionView_->insertItems({IndexPath{int(section), 0}});
        return;
    }
    std::vector<LabelRef> tags;
    std::vector<IndexPath> items;
    // Tags are rebuilt from the catalogue entries at each opening, so closing loses their
    // `isSelected` flags. They are restored here by looking each text up in the chosen list.
    for (const Json& raw : dataSource[section]->tagList) {
        auto tag = PersonalLabelSettingModel::fromCatalogue(raw);
        if (selectLabelArray) {
            tag->isSelected = std::any_of(selectLabelArray->begin(), selectLabelArray->end(),
                                          [&](const LabelRef& chosen) { return sameText(chosen, tag->tag); });
        }
        // The size before the push is the row the tag will take: 0 for the first, 1 for the
        // second.
        items.push_back(IndexPath{int(section), int(tags.size())});
        tags.push_back(std::move(tag));
    }
    labelArray[section] = std::move(tags);
    if (!items.empty()) mainCollectionView_->insertItems(items);
}

// Closes the section opened last, then opens the tapped one. With 2 open, a tap on 4 closes 2,
// opens 4 and remembers 4; a second tap on 4 only closes it, and a third opens it again.
void RequirementSkillController::transformAction(RequirementSkillHeadView& header) {
    if (header.tag() < 0) return;
    const auto s = std::size_t(header.tag());
    if (s >= dataSource.size()) return;
    const std::size_t p = lastHeadViewIndex;
    bool closedLast = false;
    if (p < dataSource.size() && dataSource[p]->isFirst) {
        toggle(p, false);
        closedLast = true;
    }
    // After the tapped section itself was closed above, its `isFirst` is already false; without
    // this test it would be reopened at once.
    if (!(s == p && closedLast)) toggle(s, !dataSource[s]->isFirst);
    lastHeadViewIndex = s;
}

// Choosing the first tag may create `selectLabelArray`, and the custom cell would still hold the
// earlier empty pointer. If that cell is not on screen nothing is done, as `cellForItem` passes
// the list when it builds the cell.
void RequirementSkillController::handSelectionToSpecialCell() {
    const auto special = specialSection();
    if (!special || !mainCollectionView_) return;
    if (auto* cell = dynamic_cast<RequirementSpecialCell*>(mainCollectionView_->cellForItem(IndexPath{int(*special), 0}))) {
        cell->setSelectArray(selectLabelArray);
    }
}

// Both callbacks run before the pop, so the receiver has the choice before the screen starts to
// leave.
void RequirementSkillController::confirmAction() {
    if (selectLabelArrayBlock) selectLabelArrayBlock(selectLabelArray, skillLabelArray);
    if (successItemBlock) {
        const PostTagChoice choice = postTagChoice(selectLabelArray, skillLabelArray);
        successItemBlock(choice.names, choice.obtype);
    }
    if (auto* navigation = navigationController()) navigation->popViewController(true);
}

int RequirementSkillController::numberOfSections(CollectionView&) { return int(dataSource.size()); }

int RequirementSkillController::numberOfItems(CollectionView&, int section) {
    // Tested before the conversion to an unsigned type, which would turn -1 into a huge section
    // number.
    if (section < 0) return 0;
    if (std::size_t(section) == specialSection()) return int(specialArray.size());
    if (std::size_t(section) >= labelArray.size()) return 0;
    return int(labelArray[std::size_t(section)].size());
}

std::shared_ptr<CollectionViewCell> RequirementSkillController::cellForItem(CollectionView& collectionView, IndexPath indexPath) {
    if (std::size_t(indexPath.section) == specialSection()) {
        auto cell = std::static_pointer_cast<RequirementSpecialCell>(
            collectionView.dequeueReusableCell(RequirementSpecialCell::reuseIdentifier, indexPath));
        if (auto* navigation = navigationController()) {
            cell->setNaVC(std::static_pointer_cast<NavigationController>(navigation->shared_from_this()));
        }
        cell->setMainCollectionView(mainCollectionView_);
        // Hands over the shared pointers, so the cell works on the same tag lists as this
        // controller.
        cell->setSelectArray(selectLabelArray);
        cell->setSpecialArray(skillLabelArray);
        cell->setIsPublish(isPublish);
        cell->setSkillVC(std::static_pointer_cast<ViewController>(shared_from_this()));
        return cell;
    }
    auto cell = std::static_pointer_cast<PersonalCustomLabelSettingCell>(
        collectionView.dequeueReusableCell(PersonalCustomLabelSettingCell::reuseIdentifier, indexPath));
    const auto& tags = labelArray.at(std::size_t(indexPath.section));
    if (std::size_t(indexPath.row) < tags.size()) cell->setModel(tags[std::size_t(indexPath.row)]);
    return cell;
}

std::shared_ptr<CollectionReusableView> RequirementSkillController::viewForSupplementaryElement(CollectionView& collectionView,
                                                                                             const std::string& kind,
                                                                                             IndexPath indexPath) {
    auto header = std::static_pointer_cast<RequirementSkillHeadView>(
        collectionView.dequeueReusableSupplementaryView(kind, RequirementSkillHeadView::reuseIdentifier, indexPath));
    // `transformAction` finds the section by this tag, so it has to be renewed each time a header
    // is reused.
    header->setTag(indexPath.section);
    header->delegate = std::static_pointer_cast<RequirementSkillController>(shared_from_this());
    if (std::size_t(indexPath.section) < dataSource.size()) header->setHeadModel(dataSource[std::size_t(indexPath.section)]);
    return header;
}

void RequirementSkillController::didSelectItem(CollectionView&, IndexPath indexPath) {
    const auto section = std::size_t(indexPath.section);
    if (section != specialSection() && section < labelArray.size() &&
        std::size_t(indexPath.row) < labelArray[section].size()) {
        const LabelRef& tag = labelArray[section][std::size_t(indexPath.row)];
        auto* cell = dynamic_cast<PersonalCustomLabelSettingCell*>(mainCollectionView_->cellForItem(indexPath));
        // Unchoosing is tested before the limit, so it still works with three tags chosen.
        if (tag->isSelected) {
            tag->isSelected = false;
            if (cell) cell->setModel(tag);
            if (selectLabelArray) {
                auto& chosen = *selectLabelArray;
                // Removes by text, since the chosen entry may be an object from an earlier opening
                // or from the presenter.
                chosen.erase(std::remove_if(chosen.begin(), chosen.end(),
                                            [&](const LabelRef& other) { return sameText(other, tag->tag); }),
                             chosen.end());
            }
        } else if (countOf(selectLabelArray) + countOf(skillLabelArray) >= kMostTags) {
            Toast::show(*view(), "最多只能选择3条", 0.5);
        } else {
            tag->isSelected = true;
            if (cell) cell->setModel(tag);
            if (!selectLabelArray) selectLabelArray = std::make_shared<std::vector<LabelRef>>();
            // Stores the object the grid is showing, with its flag already on.
            selectLabelArray->push_back(tag);
        }
    }
    handSelectionToSpecialCell();
    renewTitle();
}

std::optional<Size> RequirementSkillController::sizeForItem(CollectionView&, IndexPath indexPath) {
    const double W = chooserWidth();
    if (std::size_t(indexPath.section) == specialSection()) return Size{W, 150};
    // Three cells to a row: at a width of 375 each is 105 wide, and after the two side insets of
    // 10 there remain 40 for the two gaps.
    return Size{(W - 60) / 3, 32};
}

std::optional<EdgeInsets> RequirementSkillController::insetForSection(CollectionView&, int section) {
    // The custom row is as wide as the screen, so a side inset would leave it too little room.
    if (std::size_t(section) == specialSection()) return EdgeInsets{0, 0, 0, 0};
    return EdgeInsets{0, 10, 0, 10};
}

std::optional<Size> RequirementSkillController::referenceSizeForHeader(CollectionView&, int) {
    return Size{chooserWidth(), kHeaderHeight};
}

}  // namespace muyou
