#pragma once
// A collapsible section header of the skill management list: a tappable bar with an icon, a
// title, a sub-title and an arrow ("右箭头" while closed, "向下箭头" while open). A tap opens or
// closes it and tells the delegate the new state.

#include <memory>
#include <string>

#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"

namespace muyou {

class MySkillTableSectionHeader;

class SkillTableViewHeaderDelegate {
public:
    virtual ~SkillTableViewHeaderDelegate() = default;
    // After a tap, with the header's new state.
    virtual void doClick(MySkillTableSectionHeader& header, bool isSeparator) { (void)header, (void)isSeparator; }
};

class MySkillTableSectionHeader : public platform::Button {
public:
    explicit MySkillTableSectionHeader(const platform::Rect& frame);
    std::string className() const override { return "MySkillTableSectionHeader"; }

    std::shared_ptr<SkillTableViewHeaderDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<SkillTableViewHeaderDelegate> delegate) { delegate_ = std::move(delegate); }

    void setSkillIconImage(platform::ImageRef image);
    void setSkillTitleLabelText(const std::string& text);
    void setSkillSubItemLabelText(const std::string& text);
    // Opens (true) or closes the section: the arrow follows.
    void setSubItemIsSeparator(bool open);
    bool isSeparator() const { return isSeparator_; }

    std::shared_ptr<platform::ImageView> iconImageView;
    std::shared_ptr<platform::Label> skillTitleLabel;
    std::shared_ptr<platform::Label> subItemLabel;
    std::shared_ptr<platform::ImageView> operatorImageView;  // the arrow

private:
    void tapped();

    bool isSeparator_ = false;
    std::weak_ptr<SkillTableViewHeaderDelegate> delegate_;
};

}  // namespace muyou
