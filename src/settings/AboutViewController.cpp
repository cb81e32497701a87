/*
 * Builds an about screen from top to bottom: a logo, a text image, then the version label.
 * `contentY` links the steps: `initLog` leaves the lower edge of the images in it, and `initLab`
 * and `initSections` place their views from there, so `initLog` has to run first. The agreement
 * address is worked out separately, from a setting if that holds a usable web address and
 * otherwise from the API's base URL.
 */
#include "settings/AboutViewController.h"

#include <cmath>

#include "net/CommonRequestService.h"
#include "platform/core/Log.h"
#include "platform/core/Settings.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Screen.h"
#include "platform/views/text/TextLayout.h"
#include "settings/WebViewController.h"
#include "ui/base/ColorUtil.h"
#include "ui/overlays/JRToast.h"
#include "ui/forms/SectionView.h"

namespace muyou {

using platform::Color;
using platform::Rect;

namespace {

// The shares are fractions of the screen: the logo's side is taken from the width, its top and the
// gap below it from the height.
constexpr double kLogoWidthShare = 0.417;
constexpr double kLogoTopShare = 0.17;
constexpr double kTextGapShare = 0.029985;
constexpr double kAboutRowHeight = 45;

// An absolute http or https address with something after the scheme.
bool isWebAddress(const std::string& text) {
    for (const std::string_view scheme : {"http://", "https://"}) {
        if (text.size() > scheme.size() && text.compare(0, scheme.size(), scheme) == 0) return true;
    }
    return false;
}

}  // namespace

std::string AboutViewController::agreementURL() {
    const std::string configured = platform::Settings::string(kAgreementURLSetting);
    if (isWebAddress(configured)) return configured;
    // An empty setting is the ordinary case and falls through silently; only a filled but unusable
    // one is logged. The log names the setting, not its value.
    if (!configured.empty()) {
        platform::logf("AboutViewController: {} is not an http or https address; the default page is used",
                       kAgreementURLSetting);
    }
    // Joined without a separator, so the base URL has to end in a slash.
    return APIBaseURL() + "porweb.html";
}

platform::Size AboutViewController::labelAutoCalculateRectWith(const std::string& text, double fontSize,
                                                               platform::Size maxSize) {
    const Rect box = platform::boundingRect(text, maxSize, platform::Font::system(fontSize),
                                            platform::LineBreakMode::TruncateTail);
    // Text sizes are often fractional; rounding up keeps the box from being smaller than the text.
    // A box of 80.2 by 14.3 becomes 81 by 15.
    return {std::ceil(box.width()), std::ceil(box.height())};
}

void AboutViewController::viewDidLoad() {
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(colorWithHexString("#f4f4f4").value_or(Color::rgb(244, 244, 244)));
    if (auto* navigation = navigationController()) navigation->navigationBar().setTintColor(Color::whiteColor());
    setTitleLabelString("关于我们");
    initLog();
    initLab();
}

// On a 320 by 568 screen the logo's side is 133.44 and its top 96.56, so it ends at 230; the text
// image starts about 17 below, near 247.
void AboutViewController::initLog() {
    const auto screen = platform::Screen::main().bounds().size;
    const double side = kLogoWidthShare * screen.width;
    logoView_ = platform::View::make<platform::ImageView>(Rect(0, kLogoTopShare * screen.height, side, side));
    logoView_->setImage(platform::Image::named("about_icon"));
    // The x of 0 given above is provisional; centring corrects it and keeps the y.
    logoView_->setCenter({view()->bounds().width() / 2, logoView_->center().y});
    logoView_->setBackgroundColor(Color::clear());
    logoView_->setCornerRadius(16);
    logoView_->setClipsToBounds(true);
    logoView_->setBorderColor(Color::whiteColor());  // no width: no border shows
    view()->addSubview(logoView_);

    textView_ = platform::View::make<platform::ImageView>(platform::Image::named("about_text"));
    // Only the width and the top are replaced, so the image view keeps the height it was made
    // with.
    Rect frame = textView_->frame();
    frame.size.width = kLogoWidthShare * screen.width;
    frame.origin.y = logoView_->frame().maxY() + kTextGapShare * screen.height;
    textView_->setFrame(frame);
    textView_->setCenter({view()->bounds().width() / 2, textView_->center().y});
    view()->addSubview(textView_);
    contentY = textView_->frame().maxY();
}

void AboutViewController::initLab() {
    const std::string text = "版本号: " + bundle.version();
    const platform::Size measured = labelAutoCalculateRectWith(text, 12, {320, 100});
    versionLabel_ = platform::View::make<platform::Label>(Rect(0, 0, measured.width, measured.height));
    Rect frame = versionLabel_->frame();
    // Of the measured size only the height is kept; the full width lets the centred text sit in
    // the middle of the screen.
    frame.size.width = platform::Screen::main().bounds().width();
    versionLabel_->setFrame(frame);
    versionLabel_->setText(text);
    versionLabel_->setFont(platform::Font::boldSystem(16));
    versionLabel_->setTextAlignment(platform::TextAlignment::Center);
    versionLabel_->setTextColor(colorWithHexString("#646464").value_or(Color::rgb(100, 100, 100)));
    // The 20 is counted to the label's middle, not to its top.
    versionLabel_->setCenter({view()->bounds().width() / 2, contentY + 20});
    view()->addSubview(versionLabel_);
}

// Needs `contentY` from `initLog`. The first row starts a twentieth of the screen height below it,
// 40 on a screen 800 high, and the second follows directly at the first one's lower edge.
void AboutViewController::initSections() {
    const auto screen = platform::Screen::main().bounds().size;
    const double width = view()->bounds().width();

    updateRow_ = SectionView::viewWithTitle("更新版本", "当前版本 " + bundle.version(),
                                            Rect(0, contentY + screen.height / 20, width, kAboutRowHeight));
    updateRow_->setTextFiledPadding(20);
    updateRow_->setIsShowArrow(true);
    updateRow_->setIsShowTopSeparatorLine(true);
    updateRow_->setSeparatorLeftPadding(15);
    updateRow_->selectBlock = [](SectionView&) { JRToast::showWithText("调用API", 0.5); };
    view()->addSubview(updateRow_);

    agreementRow_ = SectionView::viewWithTitle("用户使用协议", "",
                                               Rect(0, updateRow_->frame().maxY(), width, kAboutRowHeight));
    agreementRow_->setIsShowArrow(true);
    std::weak_ptr<AboutViewController> weak = std::static_pointer_cast<AboutViewController>(shared_from_this());
    // The screen owns the row and the row owns this block, so a strong capture would close a cycle
    // and keep all of them alive.
    agreementRow_->selectBlock = [weak](SectionView&) {
        auto screen = weak.lock();
        if (!screen) return;
        auto page = std::make_shared<WebViewController>();
        page->setTitle("用户使用协议");
        page->urlString = agreementURL();
        if (auto* navigation = screen->navigationController()) navigation->pushViewController(page, true);
    };
    view()->addSubview(agreementRow_);
}

}  // namespace muyou
