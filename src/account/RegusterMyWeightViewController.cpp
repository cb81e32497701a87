/*
 * Shows a ruler in a scroll view and turns its horizontal offset into the weight text. viewDidLoad
 * places the figure first and hangs the labels and the pointer on its frame, then connects the
 * delegate last, when the label it writes to exists. Confirming ends the wizard first and fills
 * the session afterwards.
 */
#include "account/RegusterMyWeightViewController.h"

#include "account/ProfileWizardRules.h"
#include "platform/core/RunLoop.h"
#include "platform/media/Image.h"
#include "platform/views/text/TextLayout.h"
#include "ui/base/ColorUtil.h"

namespace muyou {

using platform::Rect;
using platform::View;
namespace wizard = profile_wizard;

void RegusterMyWeightViewController::viewDidLoad() {
    RegisterWizardStep::viewDidLoad();
    setTitleLabelString("我的体重");
    const auto [W, H] = screenSize();
    auto self = std::static_pointer_cast<RegusterMyWeightViewController>(shared_from_this());
    const auto accent = *colorWithHexString("#26b4f1");

    // 0.140625 is half of 0.28125, which centres the figure: at W = 320 it is 90 wide and runs
    // from x = 115 to 205.
    myImageView = View::make<platform::ImageView>(
        Rect(W / 2 - 0.140625 * W, 30, 0.28125 * W, wizard::figureHeightShare * H));
    myImageView->setImage(platform::Image::named(imgName));
    view()->addSubview(myImageView);
    const Rect figure = myImageView->frame();

    const auto valueFont = platform::Font::system(37);
    // The label is sized for the longer text "100.0", not for its first text, so its frame and the
    // unit beside it can stay put while the value changes.
    const auto valueSize = platform::textSize("100.0", valueFont);
    weightLabel = View::make<platform::Label>(
        Rect(figure.maxX(), figure.maxY() - valueSize.height - 5, valueSize.width, valueSize.height));
    weightLabel->setFont(valueFont);
    weightLabel->setText("27.5");
    weightLabel->setTextColor(accent);
    view()->addSubview(weightLabel);

    const auto unitFont = platform::Font::system(18);
    const auto unitSize = platform::textSize("kg", unitFont);
    // The weight label ends 5 points above the figure's bottom edge and the unit another 5 points
    // higher, which sets the smaller text near the foot of the large digits.
    unitLabel = View::make<platform::Label>(Rect(weightLabel->frame().maxX(),
                                                 weightLabel->frame().maxY() - unitSize.height - 5, unitSize.width,
                                                 unitSize.height));
    unitLabel->setFont(unitFont);
    unitLabel->setText("kg");
    unitLabel->setTextColor(accent);
    view()->addSubview(unitLabel);

    mainScrollView = View::make<platform::ScrollView>(Rect(20, H - 177, W - 40, wizard::weightRulerHeight));
    mainScrollView->setContentSize({wizard::weightRulerLength, wizard::weightRulerHeight});
    mainScrollView->setShowsHorizontalScrollIndicator(false);
    auto ruler = View::make<platform::ImageView>(Rect(0, 0, wizard::weightRulerLength, wizard::weightRulerHeight));
    ruler->setImage(platform::Image::named("卡尺1"));
    mainScrollView->addSubview(ruler);
    view()->addSubview(mainScrollView);

    // The pointer is 1 point wide and starts half a point left of the middle, so its centre lies
    // exactly on W / 2.
    pointLabel = View::make<platform::ImageView>(Rect(W / 2 - 0.5, figure.maxY() + 10, 1, 36));
    pointLabel->setImage(platform::Image::named("标尺--长"));
    view()->addSubview(pointLabel);

    std::weak_ptr<RegusterMyWeightViewController> weak = self;
    nextBtnView = View::make<NextButtonView>(Rect(0, H - 112, W, 48), [weak] {
        if (auto step = weak.lock()) step->confirmAction();
    });
    nextBtnView->nextBtn->setTitle("确定");
    view()->addSubview(nextBtnView);

    // The delegate first, so that the starting offset sets the label.
    mainScrollView->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
    mainScrollView->setContentOffset({wizard::weightStartOffset, 0});
}

void RegusterMyWeightViewController::scrollViewDidScroll(platform::ScrollView& scrollView) {
    // The reading depends on the screen width as well as the offset, so both go into the
    // conversion on each scroll.
    weightLabel->setText(wizard::weightText(wizard::weightAtOffset(scrollView.contentOffset().x, screenSize().width)));
}

void RegusterMyWeightViewController::confirmAction() {
    // endWizard() can pop this step off its stack; the extra reference keeps it alive until the
    // session has been filled.
    const auto keep = shared_from_this();
    endWizard();
    wizard::fillSessionFromStoredValues(platform::RunLoop::main().clock().now());
}

}  // namespace muyou
