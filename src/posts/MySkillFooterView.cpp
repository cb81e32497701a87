/*
 * Edits a list of custom tags in a collection view whose header adds and deletes and whose footer
 * saves. Two lists run side by side: `itemsArray_` feeds the grid and `saveLabelArray_` holds the
 * plain texts for the owner, so a change to one needs the same change to the other. Ticks are kept
 * as grid positions in `delArray_` until a delete uses them up. The hot tags take part in the
 * duplicate check without being shown. Height reports go to `successBlock`, so it should be set
 * before the first call whose height matters.
 */
#include "posts/MySkillFooterView.h"

#include <algorithm>

#include "platform/views/overlays/Toast.h"
#include "rentout/CustomTagsView.h"
#include "rentout/TagSettingViews.h"

namespace muyou {

using namespace platform;

namespace {

constexpr double kSkillTagToastSeconds = 0.5;

}  // namespace

// Feeds the grid from the view's lists and connects the header and footer to it as the grid asks
// for them. The field and buttons therefore do not exist for the view until the grid has requested
// those elements.
class MySkillFooterView::Wiring : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    explicit Wiring(MySkillFooterView& view) : view_(view) {}

    int numberOfItems(CollectionView&, int) override { return int(view_.itemsArray_.size()); }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& collection, IndexPath indexPath) override {
        return customTagCell(collection, indexPath, view_.itemsArray_);
    }
    std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(CollectionView& collection, const std::string& kind,
                                                                        IndexPath indexPath) override {
        // Needs the view to be owned by a shared_ptr. The button targets and the field's delegate
        // are passed as weak references to it.
        auto self = std::static_pointer_cast<MySkillFooterView>(view_.sharedFromThis());
        if (kind == collectionElementKindSectionFooter) {
            auto footer = std::static_pointer_cast<PersonalCustomLabelFooterView>(
                collection.dequeueReusableSupplementaryView(kind, PersonalCustomLabelFooterView::reuseIdentifier, indexPath));
            // A dequeued footer may be one already connected. Dropping the old target first keeps
            // one tap from saving twice; the header's buttons get the same treatment.
            footer->saveButton->removeTarget(&view_);
            footer->saveButton->addTarget(std::weak_ptr<MySkillFooterView>(self), &MySkillFooterView::saveAction,
                                          ControlEventTouchUpInside);
            view_.footerView_ = footer;
            return footer;
        }
        auto header = std::static_pointer_cast<PersonalCustomLabelHeaderView>(
            collection.dequeueReusableSupplementaryView(kind, PersonalCustomLabelHeaderView::reuseIdentifier, indexPath));
        header->textField->setDelegate(std::weak_ptr<TextFieldDelegate>(self));
        header->addButton->removeTarget(&view_);
        header->delButton->removeTarget(&view_);
        header->addButton->addTarget(std::weak_ptr<MySkillFooterView>(self), &MySkillFooterView::addAction,
                                     ControlEventTouchUpInside);
        header->delButton->addTarget(std::weak_ptr<MySkillFooterView>(self), &MySkillFooterView::delAction,
                                     ControlEventTouchUpInside);
        // addAction() reads its text from this field, so the reference is renewed whenever a
        // header is handed out.
        view_.textField_ = header->textField;
        return header;
    }
    void didSelectItem(CollectionView&, IndexPath indexPath) override { view_.markItem(indexPath.row); }

private:
    MySkillFooterView& view_;  // the view owns the wiring
};

MySkillFooterView::MySkillFooterView(const Rect& frame) : View(frame), wiring_(std::make_shared<Wiring>(*this)) {
    collectionView_ = makeCustomTagGrid(bounds(), 100);
    collectionView_->registerSupplementaryClass<PersonalCustomLabelHeaderView>(collectionElementKindSectionHeader,
                                                                               PersonalCustomLabelHeaderView::reuseIdentifier);
    collectionView_->registerSupplementaryClass<PersonalCustomLabelFooterView>(collectionElementKindSectionFooter,
                                                                               PersonalCustomLabelFooterView::reuseIdentifier);
    collectionView_->setDataSource(wiring_);
    collectionView_->setDelegate(wiring_);
    addSubview(collectionView_);
}

MySkillFooterView::~MySkillFooterView() = default;

void MySkillFooterView::setCustomArray(std::vector<std::string> tags) {
    customArray_ = std::move(tags);
    // Returns before the grid lists are touched, while customArray() still reports the single
    // empty text.
    if (customArray_.size() == 1 && customArray_[0].empty()) return;
    for (const auto& text : customArray_) {
        // Appends to what the grid already holds, filling both lists in the same order. No height
        // is reported here.
        itemsArray_.push_back(PersonalLabelSettingModel::custom(text));
        saveLabelArray_.push_back(text);
    }
    collectionView_->reloadData();
}

void MySkillFooterView::setHotLableString(std::vector<std::vector<std::string>> groups) {
    hotLableString_ = std::move(groups);
    for (const auto& group : hotLableString_) {
        for (const auto& text : group) hotLabelArray_.push_back(PersonalLabelSettingModel::custom(text));
    }
    // The height depends on the custom tags, not on the hot ones. Calling setCustomArray() first
    // makes this report include the starting tags.
    reportHeight();
}

void MySkillFooterView::addAction() {
    // Before the grid has made its header there is no field, which counts as empty text.
    const std::string text = textField_ ? textField_->text() : std::string();
    const auto holds = [&text](const std::vector<LabelRef>& tags) {
        return std::any_of(tags.begin(), tags.end(), [&text](const LabelRef& tag) { return tag->tag == text; });
    };
    if (text.empty()) {
        toast("请填写添加内容");
    } else if (holds(hotLabelArray_)) {
        toast("热门标签已包含,请勾选");
        // Both duplicate cases leave early, which skips endEditing() and leaves the field in
        // editing so the text can be changed. An empty text falls through and ends editing.
        return;
    } else if (holds(itemsArray_)) {
        toast("您已填写");
        return;
    } else {
        itemsArray_.push_back(PersonalLabelSettingModel::custom(text));
        saveLabelArray_.push_back(text);
        // The insert comes after the push because the grid asks numberOfItems() for the new count.
        // The index is the last one: with three tags before, the new tag is item 3.
        collectionView_->insertItems({IndexPath{0, int(itemsArray_.size()) - 1}});
    }
    reportHeight();
    endEditing(true);
}

void MySkillFooterView::delAction() {
    const auto doomed = removeTickedCustomTags(*collectionView_, itemsArray_, delArray_);
    // The saved texts are matched by text, as `delArray_` holds positions in the order ticked.
    // Each text equal to a removed tag's is erased.
    for (const auto& tag : doomed) std::erase(saveLabelArray_, tag->tag);
    reportHeight();
}

void MySkillFooterView::saveAction() {
    if (auto d = delegate()) d->transformAction();
}

void MySkillFooterView::markItem(int index) { toggleCustomTag(*collectionView_, itemsArray_, delArray_, index); }

void MySkillFooterView::reportHeight() {
    // By the formula given for `successBlock`, 6 tags need (6 / 3 + 1) × 36 + 400 = 508.
    if (successBlock) successBlock(specialBlockHeight(itemsArray_.size()));
}

void MySkillFooterView::toast(const std::string& text) {
    Toast::show(*this, text, kSkillTagToastSeconds, ToastPosition::Center);
}

void MySkillFooterView::textFieldDidBeginEditing(TextField&) {
    if (auto d = delegate()) d->keyBoardBeginAction();
}

void MySkillFooterView::textFieldDidEndEditing(TextField&) {
    if (auto d = delegate()) d->keyBoardEndAction();
}

bool MySkillFooterView::textFieldShouldReturn(TextField& field) {
    // Giving up focus ends editing, which reaches the owner through textFieldDidEndEditing() as
    // keyBoardEndAction(). The return key does not add the tag.
    field.resignFirstResponder();
    return true;
}

}  // namespace muyou
