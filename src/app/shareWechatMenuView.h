#pragma once
// The share sheet: a white panel under the title "分享到" that offers where to share (a WeChat
// chat, the WeChat moments, QQ, Qzone, Sina Weibo, copying the link) and tells its delegate the
// tag of the button tapped. Every tap, "取消" included, first stores "0" under "Appdelegate" in
// the defaults, which arms the application delegate for the next WeChat answer. The presenter
// builds and sends the share itself.
//
// The WeChat targets show only when WeChat is installed and supports the kit's interface, the
// QQ targets likewise for QQ; both flags are read from the kits once, when the sheet is made.
// The tags are fixed whatever shows (ShareTarget). The "腾讯微博" button (tag 4) is made but
// never placed, so nobody sees or taps it.
//
// Presenting: the sheet has no show or hide of its own. presentShareSheet() does what the
// presenters do: a black cover on the key window that fades to 0.7 while the sheet, made at
// the bottom edge, slides up over 0.5 seconds of the clock until its top edge is at
// H - h + 15; closeShareSheet() slides it down and fades the cover, removing both at the end.
// shareSheetHeight() is h: 302.6 with both apps usable, 222.6 otherwise.
//
// shareMenuView is the older sheet of the same kind that no screen makes: it checks no apps,
// shows all seven targets in a layout made for a 320-point width and does not touch
// "Appdelegate".

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/views/core/View.h"

namespace platform {
class Button;
class Label;
}  // namespace platform

namespace muyou {

// The tag of each button: the value a delegate is told.
enum ShareTarget : int {
    kShareWechatSession = 0,  // "微信"
    kShareWechatTimeline = 1, // "朋友圈"
    kShareQQ = 2,             // "腾讯QQ"
    kShareQZone = 3,          // "QQ空间"
    kShareTencentWeibo = 4,   // "腾讯微博": never shown by shareWechatMenuView
    kShareSinaWeibo = 5,      // "新浪微博"
    kShareCopyURL = 6,        // "复制链接"
    kShareCancel = 7,         // "取消"
};

inline constexpr double kShareSheetFullHeight = 302.6;
inline constexpr double kShareSheetShortHeight = 222.6;
inline constexpr double kShareSheetAnimationSeconds = 0.5;

// WeChat installed and supporting the kit's interface, as the kit says now.
bool shareWechatUsable();
// The same for QQ.
bool shareQQUsable();
// The height a presenter gives the sheet: 302.6 when both apps are usable, else 222.6.
double shareSheetHeight(bool wechatUsable, bool qqUsable);

class shareWechatMenuView;

class shareWechatMenuViewDelegate {
public:
    virtual ~shareWechatMenuViewDelegate() = default;
    // A button was tapped; `buttonType` is its tag (ShareTarget).
    virtual void shareWechatMenuViewDidClickButtonType(shareWechatMenuView& view, int buttonType) {
        (void)view, (void)buttonType;
    }
};

class shareWechatMenuView : public platform::View {
public:
    // Builds the sheet; the two flags are read from the kits here.
    explicit shareWechatMenuView(const platform::Rect& frame);
    ~shareWechatMenuView() override;
    std::string className() const override { return "shareWechatMenuView"; }

    bool isSupportWX = false;
    bool isSupportQQ = false;
    std::weak_ptr<shareWechatMenuViewDelegate> delegate;
    void setDelegate(std::weak_ptr<shareWechatMenuViewDelegate> newDelegate) { delegate = std::move(newDelegate); }

    std::shared_ptr<platform::Button> wechatBtn, friendBtn, QQBtn, QQZoneBtn, TweiboBtn, XweiboBtn, urlBtn, cancel;
    std::shared_ptr<platform::Label> wechatLab, friendLab, QQLab, QQZoneLab, TweiboLab, XweiboLab, urlLab, titleLab;
    platform::ViewRef shortLine1, shortLine2, line;

    // Places everything for the two flags.
    void layoutSubviews() override;
    // Every button's action: "Appdelegate" = "0", then the delegate hears the tag.
    void btnClicked(platform::Button& button);

    // The bounding size of `text` in the system font of `fontSize`, wrapped by words within
    // `maxSize`, each side raised to the next whole point.
    static platform::Size labelAutoCalculateRectWith(const std::string& text, double fontSize, platform::Size maxSize);
};

class shareMenuView;

class shareMenuViewDelegate {
public:
    virtual ~shareMenuViewDelegate() = default;
    virtual void shareMenuViewDidClickButtonType(shareMenuView& view, int buttonType) { (void)view, (void)buttonType; }
};

class shareMenuView : public platform::View {
public:
    explicit shareMenuView(const platform::Rect& frame);
    ~shareMenuView() override;
    std::string className() const override { return "shareMenuView"; }

    std::weak_ptr<shareMenuViewDelegate> delegate;
    void setDelegate(std::weak_ptr<shareMenuViewDelegate> newDelegate) { delegate = std::move(newDelegate); }

    std::shared_ptr<platform::Button> wechatBtn, friendBtn, QQBtn, QQZoneBtn, TweiboBtn, XweiboBtn, urlBtn, cancel;
    std::shared_ptr<platform::Label> wechatLab, friendLab, QQLab, QQZoneLab, TweiboLab, XweiboLab, urlLab, titleLab;
    platform::ViewRef shortLine1, shortLine2, line;

    void layoutSubviews() override;
    // Every button's action: the delegate hears the tag; nothing is stored.
    void btnClicked(platform::Button& button);
};

// A sheet on screen: the cover and the sheet, until closed.
struct ShareSheetPresentation {
    platform::ViewRef cover;
    std::shared_ptr<shareWechatMenuView> sheet;
};

// Makes a sheet at the bottom of the screen with `delegate`, puts the cover and the sheet on the
// key window and slides the sheet up; a tap on the cover closes it. None without a key window.
std::shared_ptr<ShareSheetPresentation> presentShareSheet(std::weak_ptr<shareWechatMenuViewDelegate> delegate);
// Slides the sheet down and fades the cover; both leave the window when the animation ends,
// then `completion` runs. Nothing when already closing or closed.
void closeShareSheet(const std::shared_ptr<ShareSheetPresentation>& presentation, std::function<void()> completion = {});

}  // namespace muyou
