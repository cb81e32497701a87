/*
 * Builds the custom-tag editor inside a grid cell and keeps three things in step: the shared tag
 * list, the positions marked for deletion and the grid that draws them. Taps and buttons reach the
 * view through its private Wiring object, which answers the grid from that list, so the list must
 * change before the grid is told of an insert or a delete. Marks are plain positions and hold only
 * for the list they were made on. The enclosing cell passes lists down and gets the field's
 * editing events back as delegate, to scroll the outer grid.
 */
#include "rentout/CustomTagsView.h"

#include <algorithm>

#include "platform/core/NotificationCenter.h"
#include "platform/media/Image.h"
#include "platform/views/core/Screen.h"
#include "platform/views/lists/CollectionViewLayout.h"
#include "platform/views/overlays/Toast.h"
#include "platform/views/screens/NavigationController.h"
#include "ui/base/ColorUtil.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

constexpr double kTagToastSeconds = 0.5;

double tagsScreenWidth() { return Screen::main().bounds().width(); }
}  // namespace

// --- PersonalCustomLabelSettingCell ---

PersonalCustomLabelSettingCell::PersonalCustomLabelSettingCell() {
    const Rect box(0, 0, (tagsScreenWidth() - 60) / 3, 32);
    imageView = View::make<ImageView>(box);
    imageView->setImage(Image::named("灰框"));
    contentView().addSubview(imageView);
    label = View::make<Label>(box);
    label->setBackgroundColor(Color::clear());
    label->setFont(Font::system(14));
    label->setTextAlignment(TextAlignment::Center);
    label->setTextColor(hexColor("#646464"));
    contentView().addSubview(label);
}

// Also called again on a cell already showing the tag, to redraw it after its isSelected flips. A
// null model returns early, so the text and image stay as they were.
void PersonalCustomLabelSettingCell::setModel(LabelRef model) {
    model_ = std::move(model);
    if (!model_) return;
    label->setText(model_->tag);
    imageView->setImage(Image::named(model_->isSelected ? "被选中" : "灰框"));
    label->setTextColor(hexColor(model_->isSelected ? "#969696" : "#646464"));
}

// --- The custom-tag editors' grid ---

std::shared_ptr<CollectionView> makeCustomTagGrid(const Rect& frame, double footerHeight) {
    const double W = tagsScreenWidth();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    // Three items and the side insets take W − 25, which leaves 25 for the two gaps: at W = 375 an
    // item is 108.33 wide and each gap can be 12.5.
    layout->itemSize = Size{(W - 50) / 3, 30};
    layout->headerReferenceSize = Size{W, 100};
    if (footerHeight > 0) layout->footerReferenceSize = Size{W, footerHeight};
    layout->sectionInset = EdgeInsets{0, 10, 10, 15};
    auto grid = View::make<CollectionView>(frame, layout);
    grid->setBackgroundColor(Color::whiteColor());
    grid->registerClass<PersonalCustomLabelSettingCell>(PersonalCustomLabelSettingCell::reuseIdentifier);
    return grid;
}

std::shared_ptr<CollectionViewCell> customTagCell(CollectionView& grid, IndexPath indexPath, const std::vector<LabelRef>& items) {
    auto cell = std::static_pointer_cast<PersonalCustomLabelSettingCell>(
        grid.dequeueReusableCell(PersonalCustomLabelSettingCell::reuseIdentifier, indexPath));
    if (std::size_t(indexPath.row) < items.size()) cell->setModel(items[std::size_t(indexPath.row)]);
    return cell;
}

void toggleCustomTag(CollectionView& grid, std::vector<LabelRef>& items, std::vector<int>& ticked, int index) {
    // Positions come from the grid, so one that no longer fits the list is ignored before it is
    // used as an index.
    if (index < 0 || std::size_t(index) >= items.size()) return;
    auto& tag = items[std::size_t(index)];
    tag->isSelected = !tag->isSelected;
    // The tag itself holds the state. With no cell of this class at that position the cast gives
    // null, and only the flag and the ticked list change.
    if (auto* cell = dynamic_cast<PersonalCustomLabelSettingCell*>(grid.cellForItem(IndexPath{0, index}))) cell->setModel(tag);
    if (tag->isSelected) {
        ticked.push_back(index);
    } else {
        // Erases by value, not by place: with ticked {2, 0}, unticking tag 2 leaves {0}.
        std::erase(ticked, index);
    }
}

std::vector<LabelRef> removeTickedCustomTags(CollectionView& grid, std::vector<LabelRef>& items, std::vector<int>& ticked) {
    std::vector<LabelRef> doomed;
    std::vector<IndexPath> paths;
    // The tags and their paths are gathered before anything is erased, because each erase shifts
    // the positions after it. With items A, B, C and ticked {2, 0} this collects C and A with rows
    // 2 and 0, and B is left.
    for (int index : ticked) {
        if (index < 0 || std::size_t(index) >= items.size()) continue;
        doomed.push_back(items[std::size_t(index)]);
        paths.push_back(IndexPath{0, index});
    }
    for (const auto& tag : doomed) {
        // The flag lives in the shared tag object, so it is cleared for whoever still holds the
        // tag, the caller included.
        tag->isSelected = false;
        std::erase(items, tag);
    }
    // The paths are the rows from before the removal, while the list is already shorter when the
    // grid hears of it.
    if (!paths.empty()) grid.deleteItems(paths);
    grid.reloadData();
    ticked.clear();
    return doomed;
}

// --- RequirementSpecialHeaderView ---

RequirementSpecialHeaderView::RequirementSpecialHeaderView() {
    const double W = tagsScreenWidth();
    const Font font = Font::system(16);
    const Size L = sizeWithFont("自定义", font, {0, 0});

    customLabel = View::make<Label>(Rect(10, 0, L.width, L.height));
    customLabel->setFont(font);
    customLabel->setText("自定义");
    addSubview(customLabel);

    textField = View::make<TextField>(Rect(L.width + 20, 0, W - L.width - 40, L.height));
    textField->setFont(font);
    textField->setPlaceholder("请输入标签(6个字符以内)");
    addSubview(textField);

    auto button = [](const Rect& frame, const char* image, const char* label) {
        auto b = View::make<Button>(frame, ButtonType::Custom);
        b->setImage(Image::named(image));
        b->setCornerRadius(3);
        b->setClipsToBounds(true);
        // The button shows only an image, so this label is its one piece of text.
        b->setAccessibilityLabel(label);
        return b;
    };
    addButton = button(Rect(W - 70, 0, 60, 26), "添加1", "添加");
    addSubview(addButton);

    line = View::make(Rect(0, L.height + 10, W, 0.5));
    line->setBackgroundColor(hexColor("#d2d2d2"));
    addSubview(line);

    const Size tags = sizeWithFont("自定义标签", font, {0, 0});
    // Both parts of the second row hang from the line. With a text height of 20 the line ends at
    // 30.5, the label starts at 45.5 and the delete button runs from 35.5 to 61.5, inside the
    // grid's 100-high header.
    tagsLabel = View::make<Label>(Rect(10, line->frame().maxY() + 15, tags.width, tags.height));
    tagsLabel->setFont(font);
    tagsLabel->setText("自定义标签");
    addSubview(tagsLabel);

    delButton = button(Rect(W - 70, line->frame().maxY() + 5, 60, 26), "删除1", "删除");
    addSubview(delButton);
}

// --- RequirementSpecialView ---

class RequirementSpecialView::Wiring : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    explicit Wiring(RequirementSpecialView& view) : view_(view) {}

    int numberOfItems(CollectionView&, int) override { return int(view_.itemsArray()->size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collection, IndexPath indexPath) override {
        return customTagCell(collection, indexPath, *view_.itemsArray());
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& collection, const std::string& kind,
                                                                        IndexPath indexPath) override {
        auto header = std::static_pointer_cast<RequirementSpecialHeaderView>(
            collection.dequeueReusableSupplementaryView(kind, RequirementSpecialHeaderView::reuseIdentifier, indexPath));
        // The shared and weak pointers taken here need the view to be owned by a shared_ptr
        // already, so a header can't be supplied while the view's constructor is still running.
        auto self = std::static_pointer_cast<RequirementSpecialView>(view_.sharedFromThis());
        header->textField->setDelegate(std::weak_ptr<TextFieldDelegate>(self));
        // A dequeued header may have been wired before. Removing this view's targets first keeps
        // one tap from running addAction or delAction twice.
        header->addButton->removeTarget(&view_);
        header->delButton->removeTarget(&view_);
        header->addButton->addTarget(view_.weak_from_this(), &RequirementSpecialView::addAction, ControlEventTouchUpInside);
        header->delButton->addTarget(view_.weak_from_this(), &RequirementSpecialView::delAction, ControlEventTouchUpInside);
        // addAction reads its text from this field, so it must follow the header supplied last.
        view_.textField_ = header->textField;
        return header;
    }
    void didSelectItem(CollectionView&, IndexPath indexPath) override { view_.markItem(indexPath.row); }

private:
    RequirementSpecialView& view_;  // the view owns the wiring
};

RequirementSpecialView::RequirementSpecialView(const Rect& frame) : View(frame), wiring_(std::make_shared<Wiring>(*this)) {
    collectionView_ = makeCustomTagGrid(bounds());
    collectionView_->registerSupplementaryClass<RequirementSpecialHeaderView>(collectionElementKindSectionHeader,
                                                                              RequirementSpecialHeaderView::reuseIdentifier);
    collectionView_->setDataSource(wiring_);
    collectionView_->setDelegate(wiring_);
    addSubview(collectionView_);
}

RequirementSpecialView::~RequirementSpecialView() = default;

const LabelList& RequirementSpecialView::itemsArray() {
    if (!itemsArray_) itemsArray_ = std::make_shared<std::vector<LabelRef>>();
    return itemsArray_;
}

void RequirementSpecialView::setItemsArray(LabelList items) {
    itemsArray_ = std::move(items);
    // The marks are positions in the old list and would point at other tags in the new one. A null
    // list is accepted: the next itemsArray() call makes an empty one.
    delArray_.clear();
    collectionView_->reloadData();
}

void RequirementSpecialView::addAction() {
    // Before a header has been supplied there is no field, and the check gets an absent text
    // rather than an empty one.
    const std::optional<std::string> text = textField_ ? std::optional<std::string>(textField_->text()) : std::nullopt;
    const auto& items = itemsArray();
    // The limit counts custom tags and chosen standard tags together: one custom tag and two
    // chosen standard ones pass 3 as the count.
    const auto problem = customTagProblem(text, items->size() + countOf(selectArray_));
    // Only a refusal of the text stops here. TooMany goes on to the shared ending below, so the
    // height is reported, editing ends and the notification is posted with the list unchanged.
    if (problem && *problem != CustomTagProblem::TooMany) {
        Toast::show(*this, customTagProblemText(*problem), kTagToastSeconds, ToastPosition::Top);
        return;
    }
    if (problem) {
        Toast::show(*this, customTagProblemText(*problem), kTagToastSeconds, ToastPosition::Top);
    } else {
        items->push_back(PersonalLabelSettingModel::custom(*text));
        // The new tag is already in the list, so its row is the size less one: the second tag goes
        // in at row 1.
        collectionView_->insertItems({IndexPath{0, int(items->size()) - 1}});
    }
    if (successBlock) successBlock(specialBlockHeight(items->size()));
    endEditing(true);
    post(kAddSpecialLabelNotification);
}

void RequirementSpecialView::delAction() {
    const auto& items = itemsArray();
    // With nothing marked the list stays as it is, yet the height is still reported and the
    // notification still posted.
    removeTickedCustomTags(*collectionView_, *items, delArray_);
    if (successBlock) successBlock(specialBlockHeight(items->size()));
    post(kDelSpecialLabelNotification);
}

void RequirementSpecialView::markItem(int index) { toggleCustomTag(*collectionView_, *itemsArray(), delArray_, index); }

void RequirementSpecialView::post(const char* name) {
    const LabelList list = itemsArray();  // kept alive while the observers run
    // The object is the address of a local, so an observer must copy the pointer during the call
    // and not keep the address. The copy also holds the same list if an observer calls
    // setItemsArray meanwhile.
    NotificationCenter::defaultCenter().post(name, &list);
}

void RequirementSpecialView::textFieldDidBeginEditing(TextField&) {
    if (auto d = delegate()) d->keyBoardBeginAction();
}

void RequirementSpecialView::textFieldDidEndEditing(TextField&) {
    if (auto d = delegate()) d->keyBoardEndAction();
}

bool RequirementSpecialView::textFieldShouldReturn(TextField& field) {
    // Return only gives up the focus; it adds no tag.
    field.resignFirstResponder();
    return true;
}

// --- RequirementSpecialCell ---

RequirementSpecialCell::RequirementSpecialCell() {
    const double W = tagsScreenWidth();
    setClipsToBounds(false);
    contentView().setClipsToBounds(false);
    mySkillFooterView_ = View::make<RequirementSpecialView>(Rect(0, 0, W, 300));
    contentView().addSubview(mySkillFooterView_);
}

void RequirementSpecialCell::setNaVC(std::weak_ptr<NavigationController> navigation) {
    mySkillFooterView_->naVC = std::move(navigation);
}
void RequirementSpecialCell::setSkillVC(std::weak_ptr<ViewController> chooser) { mySkillFooterView_->skillVC = std::move(chooser); }
void RequirementSpecialCell::setIsPublish(bool on) { mySkillFooterView_->isPublish = on; }
void RequirementSpecialCell::setIsMiddle(bool on) { mySkillFooterView_->isMiddle = on; }

void RequirementSpecialCell::setSelectArray(LabelList select) {
    selectArray_ = select;
    mySkillFooterView_->setSelectArray(std::move(select));
}

void RequirementSpecialCell::setSpecialArray(LabelList special) {
    specialArray_ = special;
    // Handing in the list already shown skips setItemsArray, which would drop the deletion marks
    // and reload the grid. That lets the owner configure the cell repeatedly without losing marks.
    if (mySkillFooterView_->itemsArray() != special || !special) mySkillFooterView_->setItemsArray(std::move(special));
    // Set here and not in the constructor, because a shared pointer to this cell exists only once
    // construction is over. Until this runs, the view has no delegate to tell about editing.
    auto self = std::static_pointer_cast<RequirementSpecialCell>(sharedFromThis());
    mySkillFooterView_->setDelegate(std::weak_ptr<RequirementSpecialViewDelegate>(self));
}

void RequirementSpecialCell::keyBoardBeginAction() {
    auto grid = mainCollectionView_.lock();
    if (!grid) return;
    // A second begin without an end between them would otherwise leave two taps on the grid.
    if (tap_) grid->removeGestureRecognizer(tap_.get());
    // The grid is given the tap and the tap holds this closure, so a strong pointer here could
    // keep the grid alive in a cycle.
    std::weak_ptr<CollectionView> weakGrid = grid;
    tap_ = std::make_shared<TapGestureRecognizer>([weakGrid](GestureRecognizer&) {
        if (auto g = weakGrid.lock()) g->endEditing(true);
    });
    grid->addGestureRecognizer(tap_);
    // Saved before the scroll below, since keyBoardEndAction returns to this point.
    lastPoint_ = grid->contentOffset();
    const double target = grid->contentSize().height - 250;
    // Scrolls only downwards through the content: with a height of 900 the target is 650, so an
    // offset of 400 moves there and one of 700 stays. Content shorter than 250 gives a negative
    // target, and an offset of 0 stays put.
    if (grid->contentOffset().y < target) grid->setContentOffset(Point{0, target}, true);
}

void RequirementSpecialCell::keyBoardEndAction() {
    auto grid = mainCollectionView_.lock();
    if (!grid) return;
    grid->setContentOffset(lastPoint_, true);
    if (tap_) grid->removeGestureRecognizer(tap_.get());
    tap_.reset();
}

}  // namespace muyou
