#pragma once
// The custom tags of the skill-tag chooser: the one wide cell of its last category holds a
// RequirementSpecialView, an input row ("自定义", a field, the add button), a second row
// ("自定义标签", the delete button) and a grid of the custom tags typed so far.
//
// Adding checks the text (customTagProblem; the refusals are 0.5-second toasts at the top of the
// view), appends a tag as typed and inserts its item; a refusal for the third tag still ends
// editing and still posts. Tapping a tag marks it for deletion (again: unmarks it); deleting
// removes the marked tags. After an add that passed the text checks the view posts
// "AddRequirementSpecialLabel", after a delete "DelRequirementSpecialLabel"; the notification's
// object is the address of the view's `itemsArray` (a `const LabelList*`), which an observer
// copies to share the list.
//
// PersonalCustomLabelSettingCell shows one tag, standard or custom, as a box image ("灰框", or
// "被选中" while selected) under its centred text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Geometry.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/lists/CollectionView.h"
#include "rentout/RentoutTags.h"

namespace platform {
class NavigationController;
class ViewController;
}  // namespace platform

namespace muyou {

inline constexpr const char* kAddSpecialLabelNotification = "AddRequirementSpecialLabel";
inline constexpr const char* kDelSpecialLabelNotification = "DelRequirementSpecialLabel";

class PersonalCustomLabelSettingCell : public platform::CollectionViewCell {
public:
    static constexpr const char* reuseIdentifier = "PersonalCustomLabelSettingCell";
    PersonalCustomLabelSettingCell();
    std::string className() const override { return "PersonalCustomLabelSettingCell"; }

    void setModel(LabelRef model);
    const LabelRef& model() const { return model_; }

    std::shared_ptr<platform::ImageView> imageView;
    std::shared_ptr<platform::Label> label;

private:
    LabelRef model_;
};

// What the custom-tag editors (this chooser's and the skill management's) share:
// The grid, white, filling `frame`: items ((W − 50) / 3) × 30 under a W × 100 header, and over
// a W × `footerHeight` footer when it is above 0, section insets 0, 10, 10, 15, the tag cell
// registered. The editor registers its header (and footer) and wires them.
std::shared_ptr<platform::CollectionView> makeCustomTagGrid(const platform::Rect& frame, double footerHeight = 0);
// The cell of the tag at `indexPath` of `items`.
std::shared_ptr<platform::CollectionViewCell> customTagCell(platform::CollectionView& grid, platform::IndexPath indexPath,
                                                            const std::vector<LabelRef>& items);
// Ticks the tag at `index` (again: unticks it), redraws its cell and keeps `ticked`, the
// positions ticked in the order ticked; nothing for an index outside the items.
void toggleCustomTag(platform::CollectionView& grid, std::vector<LabelRef>& items, std::vector<int>& ticked, int index);
// Takes the ticked tags out of `items` and of the grid (unticked, `ticked` emptied, the grid
// reloaded); answers the tags taken out, in the order they were ticked.
std::vector<LabelRef> removeTickedCustomTags(platform::CollectionView& grid, std::vector<LabelRef>& items,
                                             std::vector<int>& ticked);

// The input rows above the custom tags.
class RequirementSpecialHeaderView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "PersonalCustomLabelHeaderView";
    RequirementSpecialHeaderView();
    std::string className() const override { return "RequirementSpecialHeaderView"; }

    std::shared_ptr<platform::Label> customLabel;  // "自定义"
    std::shared_ptr<platform::TextField> textField;
    std::shared_ptr<platform::Button> addButton;
    std::shared_ptr<platform::View> line;
    std::shared_ptr<platform::Label> tagsLabel;  // "自定义标签"
    std::shared_ptr<platform::Button> delButton;
};

class RequirementSpecialViewDelegate {
public:
    virtual ~RequirementSpecialViewDelegate() = default;
    virtual void keyBoardBeginAction() = 0;
    virtual void keyBoardEndAction() = 0;
};

class RequirementSpecialView : public platform::View, public platform::TextFieldDelegate {
public:
    explicit RequirementSpecialView(const platform::Rect& frame);
    ~RequirementSpecialView() override;
    std::string className() const override { return "RequirementSpecialView"; }

    // The custom tags, changed in place; a list is made at first use when none was handed in.
    const LabelList& itemsArray();
    void setItemsArray(LabelList items);
    // The chooser's standard tags, read for the limit of three.
    void setSelectArray(LabelList select) { selectArray_ = std::move(select); }
    const LabelList& selectArray() const { return selectArray_; }
    // The grid positions marked for deletion, in the order marked.
    const std::vector<int>& delArray() const { return delArray_; }

    std::shared_ptr<RequirementSpecialViewDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<RequirementSpecialViewDelegate> delegate) { delegate_ = std::move(delegate); }
    // Told the height the block needs after an add or a delete; optional.
    std::function<void(double)> successBlock;

    // Kept for the owner; the view does not read them.
    std::weak_ptr<platform::NavigationController> naVC;
    std::weak_ptr<platform::ViewController> skillVC;
    bool isPublish = false;
    bool isMiddle = false;

    platform::CollectionView& collectionView() const { return *collectionView_; }
    // The header's field, once the header has been supplied.
    platform::TextField* textField() const { return textField_.get(); }

    void addAction();
    void delAction();
    void markItem(int index);

    // The field's delegate.
    void textFieldDidBeginEditing(platform::TextField& field) override;
    void textFieldDidEndEditing(platform::TextField& field) override;
    bool textFieldShouldReturn(platform::TextField& field) override;

private:
    class Wiring;
    friend class Wiring;
    void post(const char* name);

    LabelList itemsArray_;
    LabelList selectArray_;
    std::vector<int> delArray_;
    std::weak_ptr<RequirementSpecialViewDelegate> delegate_;
    std::shared_ptr<Wiring> wiring_;
    std::shared_ptr<platform::CollectionView> collectionView_;
    std::shared_ptr<platform::TextField> textField_;
};

// The chooser's custom item: W × 150, showing a RequirementSpecialView of W × 300 that it does
// not clip. While the field is edited it puts a tap on the chooser's grid that ends editing and
// scrolls the grid up to (content height − 250); afterwards it scrolls back and takes the tap
// away.
class RequirementSpecialCell : public platform::CollectionViewCell, public RequirementSpecialViewDelegate {
public:
    static constexpr const char* reuseIdentifier = "RequirementSpecialCell";
    RequirementSpecialCell();
    std::string className() const override { return "RequirementSpecialCell"; }

    void setNaVC(std::weak_ptr<platform::NavigationController> navigation);
    void setSkillVC(std::weak_ptr<platform::ViewController> chooser);
    void setIsPublish(bool on);
    void setIsMiddle(bool on);
    void setSelectArray(LabelList select);
    void setSpecialArray(LabelList special);
    void setMainCollectionView(std::weak_ptr<platform::CollectionView> grid) { mainCollectionView_ = std::move(grid); }

    RequirementSpecialView& mySkillFooterView() const { return *mySkillFooterView_; }

    void keyBoardBeginAction() override;
    void keyBoardEndAction() override;

private:
    std::shared_ptr<RequirementSpecialView> mySkillFooterView_;
    std::weak_ptr<platform::CollectionView> mainCollectionView_;
    LabelList selectArray_, specialArray_;
    std::shared_ptr<platform::TapGestureRecognizer> tap_;
    platform::Point lastPoint_;
};

}  // namespace muyou
