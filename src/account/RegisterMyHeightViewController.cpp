/*
 * Lays out a figure with a scrolling ruler beside it and turns the scroll offset into a height.
 * The label is both display and storage: scrollViewDidScroll writes the number into it, and
 * nextAction reads the text back to save it. The layout runs downward and to the right from the
 * value label, so a change to its size or place moves the figure, the pointer and the ruler too.
 */
#include "account/RegisterMyHeightViewController.h"

#include "account/ProfileWizardRules.h"
#include "account/RegusterMyWeightViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/media/Image.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Rect;
using platform::View;
namespace wizard = profile_wizard;

void RegisterMyHeightViewController::viewDidLoad() {
    RegisterWizardStep::viewDidLoad();
    setTitleLabelString("我的身高");
    addSkipItem();
    const auto [W, H] = screenSize();
    auto self = std::static_pointer_cast<RegisterMyHeightViewController>(shared_from_this());
    const auto accent = *colorWithHexString("#26b4f1");

    const auto valueFont = platform::Font::system(37);
    // One three-digit sample fixes the label's size. It is not measured again while scrolling, so
    // the unit beside it stays in place.
    const auto valueSize = platform::textSize("175", valueFont);
    heightLabel = View::make<platform::Label>(Rect(W / 2 - valueSize.width / 2, 30, valueSize.width, valueSize.height));
    heightLabel->setFont(valueFont);
    // Has to equal heightAtOffset at offset 0, because the label is otherwise updated just by
    // scrolling and may be saved untouched.
    heightLabel->setText("225");
    heightLabel->setTextColor(accent);
    view()->addSubview(heightLabel);

    const auto unitFont = platform::Font::system(18);
    const auto unitSize = platform::textSize("cm", unitFont);
    // Places the unit's bottom edge 5 points above that of the larger number.
    unitLabel = View::make<platform::Label>(Rect(heightLabel->frame().maxX() + 10,
                                                 heightLabel->frame().maxY() - 5 - unitSize.height, unitSize.width,
                                                 unitSize.height));
    unitLabel->setFont(unitFont);
    unitLabel->setText("cm");
    unitLabel->setTextColor(accent);
    view()->addSubview(unitLabel);

    const double valueBottom = heightLabel->frame().maxY();
    myImageView = View::make<platform::ImageView>(
        Rect(W / 5, valueBottom + 32, 0.28125 * W, wizard::figureHeightShare * H));
    myImageView->setImage(platform::Image::named(imgName));
    view()->addSubview(myImageView);

    // The pointer sits 32 points below the ruler's top edge, and its right end touches the ruler's
    // left side.
    pointLabel = View::make<platform::ImageView>(Rect(myImageView->frame().maxX() + 35, valueBottom + 64, 24, 1));
    pointLabel->setImage(platform::Image::named("标尺-短"));
    view()->addSubview(pointLabel);

    // The visible height must stay the same share of the screen that heightAtOffset subtracts. On
    // a 667 high screen 393.4 points show and the offset ends at 766.6, where the height is 225 -
    // 165 = 60.
    mainScrollView = View::make<platform::ScrollView>(Rect(pointLabel->frame().maxX(), valueBottom + 32,
                                                           wizard::heightRulerWidth, wizard::figureHeightShare * H));
    mainScrollView->setContentSize({wizard::heightRulerWidth, wizard::heightRulerLength});
    mainScrollView->setShowsVerticalScrollIndicator(false);
    // Every scroll callback writes to heightLabel, which was created above.
    mainScrollView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    auto ruler = View::make<platform::ImageView>(Rect(0, 0, wizard::heightRulerWidth, wizard::heightRulerLength));
    ruler->setImage(platform::Image::named("卡尺"));
    mainScrollView->addSubview(ruler);
    view()->addSubview(mainScrollView);

    std::weak_ptr<RegisterMyHeightViewController> weak = self;
    nextBtnView = View::make<NextButtonView>(Rect(0, H - 112, W, 48), [weak] {
        if (auto step = weak.lock()) step->nextAction();
    });
    view()->addSubview(nextBtnView);
}

void RegisterMyHeightViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
    // Uses the same screen height as the layout did, so that the end of the scroll matches the end
    // of the scale.
    heightLabel->setText(std::to_string(wizard::heightAtOffset(scrollView.contentOffset().y, screenSize().height)));
}

void RegisterMyHeightViewController::nextAction() {
    // Takes the shown digits without the unit, which has its own label;
    // fillSessionFromStoredValues later reads them as a number.
    const std::string height = heightLabel->text();
    pushStep<RegusterMyWeightViewController>([&](RegusterMyWeightViewController& next) { next.imgName = imgName; });
    platform::UserDefaults::standard().setString(height, wizard::heightKey);
}

}  // namespace muyou
