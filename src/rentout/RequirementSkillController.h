#pragma once
// The skill-tag chooser "出租内容": the service's tag catalogue in collapsible categories, and a
// last category "特殊技能" in which the user types tags of their own (RequirementSpecialView). At
// most three tags are chosen, standard and custom together; the right bar button shows
// "确定(n/3)" and hands the choice to `selectLabelArrayBlock` and to `successItemBlock` (each
// when set), then pops.
//
// The categories keep the order of the catalogue reply's keys; the catalogue's own "特殊技能" is
// dropped and the chooser's is appended as the last section, whatever the number of standard
// categories. At most one category is open: a tap on the open header closes it, a tap on
// another closes the open one and opens the tapped one. Standard tags are matched by text with
// the chosen ones, so a text in two categories is chosen and unchosen in both.
//
// The lists handed in are shared, not copied: choosing, unchoosing, adding and deleting custom
// tags change the presenter's lists in place, even when the user leaves by the back button. A
// list never handed in is made at the first choice (standard) or taken from the custom-tag view's
// first notification (custom).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/CollectionView.h"
#include "rentout/RentoutTags.h"
#include "ui/base/BaseViewController.h"

namespace muyou {

class RequirementSkillHeadView;

class RequirementSkillHeadViewDelegate {
public:
    virtual ~RequirementSkillHeadViewDelegate() = default;
    virtual void transformAction(RequirementSkillHeadView& header) = 0;
};

// A category's header, W × 75.5: the icon, the name, the tag names, the arrow ("右箭头1" 10 × 15
// closed, "右箭头" 15 × 10 open) and a bottom line (grey closed, white open). Its tag is its
// section; a tap anywhere tells the delegate.
class RequirementSkillHeadView : public platform::CollectionReusableView {
public:
    static constexpr const char* reuseIdentifier = "RequirementSkillHeadView";
    RequirementSkillHeadView();
    std::string className() const override { return "RequirementSkillHeadView"; }

    void setHeadModel(HeadModelRef model);
    const HeadModelRef& headModel() const { return headModel_; }
    // Shows the arrow and line of an open (or closed) category; the arrow keeps its origin.
    void showOpen(bool open);

    std::weak_ptr<RequirementSkillHeadViewDelegate> delegate;

    std::shared_ptr<platform::ImageView> iconImageView;
    std::shared_ptr<platform::Label> skillTitleLabel;
    std::shared_ptr<platform::Label> subItemLabel;
    std::shared_ptr<platform::ImageView> arrows;
    std::shared_ptr<platform::View> lineView;
    double width = 10, height = 15;  // the arrow box while closed

private:
    HeadModelRef headModel_;
};

class RequirementSkillController : public BaseViewController,
                                   public RequirementSkillHeadViewDelegate,
                                   public platform::CollectionViewDataSource,
                                   public platform::CollectionViewDelegate {
public:
    using SelectBlock = std::function<void(const LabelList& selected, const LabelList& custom)>;
    // The choice as a post takes it: the chosen tags' names (standard, then custom) joined by
    // ",", none when no tag is chosen; and the standard tags' ids joined by ",".
    using SuccessItemBlock = std::function<void(const std::optional<std::string>& names, const std::string& obtype)>;

    RequirementSkillController() = default;
    ~RequirementSkillController() override;
    std::string className() const override { return "RequirementSkillController"; }

    bool isPublish = false;  // "出租内容" when on, "发布需求" when off
    LabelList selectLabelArray;  // the chosen standard tags (shared with the presenter)
    LabelList skillLabelArray;   // the custom tags (shared with the presenter)
    SelectBlock selectLabelArrayBlock;
    SuccessItemBlock successItemBlock;

    std::vector<HeadModelRef> dataSource;           // the categories, the custom one last
    std::vector<std::vector<LabelRef>> labelArray;  // per standard category, filled while open
    std::vector<int> specialArray;                  // one placeholder while the custom one is open
    std::size_t lastHeadViewIndex = 0;

    platform::Button& confirmBtn() const { return *confirmBtn_; }
    platform::CollectionView& mainCollectionView() const { return *mainCollectionView_; }
    // The section of the custom category (the last one); none before the catalogue came.
    std::optional<std::size_t> specialSection() const;
    std::string confirmTitle() const;

    void transformAction(RequirementSkillHeadView& header) override;
    void confirmAction();

    // The grid's data source and delegate.
    int numberOfSections(platform::CollectionView& collectionView) override;
    int numberOfItems(platform::CollectionView& collectionView, int section) override;
    std::shared_ptr<platform::CollectionViewCell> cellForItem(platform::CollectionView& collectionView,
                                                             platform::IndexPath indexPath) override;
    std::shared_ptr<platform::CollectionReusableView> viewForSupplementaryElement(platform::CollectionView& collectionView,
                                                                                 const std::string& kind,
                                                                                 platform::IndexPath indexPath) override;
    void didSelectItem(platform::CollectionView& collectionView, platform::IndexPath indexPath) override;
    std::optional<platform::Size> sizeForItem(platform::CollectionView& collectionView, platform::IndexPath indexPath) override;
    std::optional<platform::EdgeInsets> insetForSection(platform::CollectionView& collectionView, int section) override;
    std::optional<platform::Size> referenceSizeForHeader(platform::CollectionView& collectionView, int section) override;

protected:
    void viewDidLoad() override;

private:
    void loadCatalogue();
    void renewTitle();
    void toggle(std::size_t section, bool open);
    RequirementSkillHeadView* headerFor(std::size_t section);
    void handSelectionToSpecialCell();

    std::shared_ptr<platform::Button> confirmBtn_;
    std::shared_ptr<platform::CollectionView> mainCollectionView_;
};

}  // namespace muyou
