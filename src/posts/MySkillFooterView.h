#pragma once
// The editor of the user's custom skill tags: a grid of the custom tags under an input header
// (a field, "添加" and "删除") and over a "保存" footer, reusing the tag chooser's custom-tag
// cell, header and footer.
//
// The owner hands in the custom tags to start with (setCustomArray; one empty text means none)
// and the hot tags grouped (setHotLableString), which are not shown and serve only the duplicate
// check. Adding takes the field's text as typed (no trimming, no length limit): the empty text,
// a hot tag's text or a custom tag's text already in the grid is refused with a 0.5-second toast
// at the editor's centre. Tapping a tag ticks it (again: unticks it); "删除" removes the ticked
// tags. After an add (refused ones included, except the two duplicates) and after a delete the
// height the editor needs goes to `successBlock`. The result is `saveLabelArray`, the custom
// tags' texts in order, which the owner reads when the delegate hears `transformAction` ("保存").

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/controls/TextField.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/lists/CollectionView.h"
#include "rentout/RentoutTags.h"

namespace muyou {

class PersonalCustomLabelFooterView;

class MySkillFooterViewDelegate {
public:
    virtual ~MySkillFooterViewDelegate() = default;
    // The header's field starts and ends editing.
    virtual void keyBoardBeginAction() = 0;
    virtual void keyBoardEndAction() = 0;
    // "保存".
    virtual void transformAction() {}
};

class MySkillFooterView : public platform::View, public platform::TextFieldDelegate {
public:
    explicit MySkillFooterView(const platform::Rect& frame);
    ~MySkillFooterView() override;
    std::string className() const override { return "MySkillFooterView"; }

    std::shared_ptr<MySkillFooterViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<MySkillFooterViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Told the height the editor needs: (tags / 3 + 1) × 36 + 400.
    std::function<void(double)> successBlock;

    void setCustomArray(std::vector<std::string> tags);
    const std::vector<std::string>& customArray() const { return customArray_; }
    void setHotLableString(std::vector<std::vector<std::string>> groups);
    const std::vector<std::vector<std::string>>& hotLableString() const { return hotLableString_; }

    // The custom tags shown, in order.
    const std::vector<LabelRef>& itemsArray() const { return itemsArray_; }
    // Every hot tag, the groups flattened.
    const std::vector<LabelRef>& hotLabelArray() const { return hotLabelArray_; }
    // The custom tags' texts: the editor's result.
    const std::vector<std::string>& saveLabelArray() const { return saveLabelArray_; }
    // The grid positions ticked, in the order ticked.
    const std::vector<int>& delArray() const { return delArray_; }

    platform::CollectionView& collectionView() const { return *collectionView_; }
    // The header's field and the footer, once the grid has made them.
    platform::TextField* textField() const { return textField_.get(); }
    PersonalCustomLabelFooterView* footerView() const { return footerView_.get(); }
    // Declared for owners; the editor makes none.
    std::shared_ptr<platform::TapGestureRecognizer> tap;

    void addAction();
    void delAction();
    void saveAction();
    void markItem(int index);

    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    class Wiring;
    void reportHeight();
    void toast(const std::string& text);

    std::vector<std::string> customArray_;
    std::vector<std::vector<std::string>> hotLableString_;
    std::vector<LabelRef> itemsArray_, hotLabelArray_;
    std::vector<std::string> saveLabelArray_;
    std::vector<int> delArray_;
    std::weak_ptr<MySkillFooterViewDelegate> delegate_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::TextField> textField_;
    std::shared_ptr<PersonalCustomLabelFooterView> footerView_;
};

}  // namespace muyou
