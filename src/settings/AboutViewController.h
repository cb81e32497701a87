#pragma once
// The "关于我们" screen: the product's logo, a picture of the product's text and the app's
// version. Made with its plain constructor and pushed; nothing is passed in.
//
// With W and H the screen's size in points, on a "#f4f4f4" view: the logo ("about_icon") is a
// square of 0.417 W with its top at 0.17 H, centred, its corners rounded to 16; the text picture
// ("about_text") keeps its own height, is 0.417 W wide, centred, its top 0.029985 H under the
// logo; `contentY` is its bottom. The version label "版本号: " + the bundle's short version, bold
// 16-pt, "#646464", centred in a label as wide as the view, has its centre 20 points under
// `contentY`.
//
// initSections() builds two rows under the version, "更新版本" (a tap shows the toast "调用API")
// and "用户使用协议" (a tap pushes the agreement page: the web screen titled "用户使用协议" at
// agreementURL()). The screen itself never calls it: the rows are not shown.

#include <memory>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/views/core/Bundle.h"
#include "ui/base/BaseViewController.h"

namespace platform {
class ImageView;
class Label;
}  // namespace platform

namespace muyou {

class SectionView;

class AboutViewController : public BaseViewController {
public:
    // The setting that holds the user agreement's address for the agreement row; by default the
    // API base URL + "porweb.html". Only an http or https address is taken.
    static constexpr const char* kAgreementURLSetting = "AboutAgreementURL";

    AboutViewController() = default;
    std::string className() const override { return "AboutViewController"; }

    // The bundle whose short version the label shows: the app's, unless set before the view loads.
    platform::Bundle bundle = platform::Bundle::main();

    // The bottom of the text picture, once laid out.
    double contentY = 0;

    // The logo, the text picture and the version label, once the view has loaded.
    platform::ImageView* logoView() const { return logoView_.get(); }
    platform::ImageView* textView() const { return textView_.get(); }
    platform::Label* versionLabel() const { return versionLabel_.get(); }

    // Builds the "更新版本" and "用户使用协议" rows under the version. Not called by the screen.
    void initSections();
    SectionView* updateRow() const { return updateRow_.get(); }
    SectionView* agreementRow() const { return agreementRow_.get(); }

    // The agreement page's address: the setting when it is an http or https address, else the
    // API base URL + "porweb.html".
    static std::string agreementURL();

    // The size of `text` in the system font of `fontSize`, wrapped by words within `maxSize`,
    // its last visible line truncated; width and height rounded up to whole points.
    static platform::Size labelAutoCalculateRectWith(const std::string& text, double fontSize,
                                                     platform::Size maxSize);

protected:
    void viewDidLoad() override;

private:
    void initLog();
    void initLab();

    std::shared_ptr<platform::ImageView> logoView_, textView_;
    std::shared_ptr<platform::Label> versionLabel_;
    std::shared_ptr<SectionView> updateRow_, agreementRow_;
};

}  // namespace muyou
