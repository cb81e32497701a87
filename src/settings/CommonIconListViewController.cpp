/*
 * Builds a stack of tappable icon rows once, when the view loads, so later changes to the two
 * arrays do not reach the screen. A tap goes from the row's block to the virtual hook.
 */
#include "settings/CommonIconListViewController.h"

#include "platform/media/Image.h"
#include "ui/forms/SectionView.h"

namespace muyou {

void CommonIconListViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    setupSections();
}

void CommonIconListViewController::setupSections() {
    // The screen owns the rows and the rows own their blocks; a strong pointer here would keep the
    // screen alive for good.
    const std::weak_ptr<CommonIconListViewController> weak =
        std::static_pointer_cast<CommonIconListViewController>(shared_from_this());
    const double width = view()->bounds().size.width;
    double y = kFirstRowY;
    for (std::size_t i = 0; i < iconArray.size(); ++i) {
        const std::string title = i < titleArray.size() ? titleArray[i] : std::string();
        auto row = SectionView::viewWithTitle(title, "", {0, y, width, kRowHeight});
        if (i + 1 < iconArray.size()) row->setSeparatorLeftPadding(15);
        row->setIconImage(platform::Image::named(iconArray[i]));
        row->setIsShowArrow(true);
        row->selectBlock = [weak, i](SectionView&) {
            if (auto self = weak.lock()) self->clickSectionAtIndex(i);
        };
        view()->addSubview(row);
        rows_.push_back(row);
        y += row->frame().size.height;
    }
}

}  // namespace muyou
