#pragma once
// A generic list of icon rows, from the unlinked template set: set `iconArray` (image names) and
// `titleArray` (same length) before the view loads. Each row is a white 55-point SectionView
// with the icon, the title and an arrow, stacked from y 20; every row but the last has its
// bottom line inset 15 points. A tap calls clickSectionAtIndex with the row's index, a hook that
// does nothing here (subclasses give it a meaning). A title missing for an icon is left empty.

#include <memory>
#include <string>
#include <vector>

#include "ui/base/BaseViewController.h"

namespace muyou {

class SectionView;

class CommonIconListViewController : public BaseViewController {
public:
    static constexpr double kFirstRowY = 20;
    static constexpr double kRowHeight = 55;

    std::string className() const override { return "CommonIconListViewController"; }

    std::vector<std::string> iconArray;
    std::vector<std::string> titleArray;
    bool hideArrow = false;  // kept for subclasses; the rows always show the arrow

    // The rows, once the view has loaded.
    const std::vector<std::shared_ptr<SectionView>>& rows() const { return rows_; }

    // Called with the index of a tapped row.
    virtual void clickSectionAtIndex(std::size_t index) { (void)index; }

protected:
    void viewDidLoad() override;

private:
    void setupSections();

    std::vector<std::shared_ptr<SectionView>> rows_;
};

}  // namespace muyou
