/*
 * Draws a share sheet in two variants and slides the first of them in and out over the key window.
 * Both variants get their buttons from one shared table, place them in layoutSubviews and report a
 * tap to a weakly held delegate as the button's tag. shareWechatMenuView chooses among four
 * layouts by two flags read once when it is made, while shareMenuView has a single fixed layout.
 * presentShareSheet returns the presentation that closeShareSheet later needs and empties. A tap
 * on a button does not close the sheet by itself; that is left to the delegate.
 */
#include "app/shareWechatMenuView.h"

#include <cmath>
#include <utility>
#include <vector>

#include "platform/core/UserDefaults.h"
#include "platform/kits/SocialKits.h"
#include "platform/media/Image.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Label.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "ui/texts/StringExtension.h"

namespace muyou {

using namespace platform;

namespace {

const Color kLineColor = Color::rgb(220, 220, 220);
const Color kLabelColor = Color::rgb(17, 17, 17);
const Color kCancelColor = Color::rgb(100, 100, 100);
constexpr double kButtonSide = 40;
constexpr double kLabelFontSize = 12;

std::shared_ptr<Button> makeTargetButton(View& sheet, int tag, const std::string& image) {
    auto button = View::make<Button>();
    button->setImage(Image::named(image));
    button->setTag(tag);
    // The image name doubles as the accessibility label, so changing an image also changes what a
    // look-up by label finds. The QQ button therefore has a different label in each sheet.
    button->setAccessibilityLabel(image);
    sheet.addSubview(button);
    return button;
}

std::shared_ptr<Label> makeLabel(View& sheet, const std::string& text) {
    auto label = View::make<Label>();
    label->setText(text);
    label->setFont(Font::system(kLabelFontSize));
    label->setTextColor(kLabelColor);
    label->setTextAlignment(TextAlignment::Center);
    sheet.addSubview(label);
    return label;
}

std::shared_ptr<Button> makeCancel(View& sheet) {
    auto cancel = View::make<Button>();
    cancel->setTitle("取消");
    cancel->setTitleColor(kCancelColor);
    cancel->titleLabel().setFont(Font::system(18));
    cancel->setTag(kShareCancel);
    sheet.addSubview(cancel);
    return cancel;
}

ViewRef makeLine(View& sheet) {
    auto line = View::make<View>();
    line->setBackgroundColor(kLineColor);
    sheet.addSubview(line);
    return line;
}

// The label under its button: measured, its top 7 points under the button, centred on it.
void placeLabel(Label& label, const Button& button, double measureWidth) {
    // Reads the button's frame, so the button has to be placed first. A button at x 20, y 75 with
    // a label measured as 25 by 15 puts the label at x 27.5, y 122: the centre is 40 and the
    // button's bottom 115.
    const Size size = shareWechatMenuView::labelAutoCalculateRectWith(label.text(), kLabelFontSize, {measureWidth, 100});
    const Rect b = button.frame();
    label.setFrame(Rect(b.midX() - size.width / 2, b.maxY() + 7, size.width, size.height));
}

// One share target of a sheet: its tag, the button's image, the title under it and the sheet's
// members that keep the button and the label.
template <typename Sheet>
struct TargetSpec {
    ShareTarget tag;
    const char* image;
    const char* title;
    // Pointers to members let one table fill both sheet classes, which have no common base for
    // these fields but use the same names.
    std::shared_ptr<Button> Sheet::*button;
    std::shared_ptr<Label> Sheet::*label;
};

// Makes the sheet's target buttons in the order of the table below, then "取消", then the title
// "分享到" and the targets' labels in the same order; every button's tap goes to `onTap`. The QQ
// button's image is the sheet's own.
template <typename Sheet>
void buildTargets(Sheet& sheet, const char* qqImage, void (Sheet::*onTap)(Button&)) {
    using S = Sheet;
    const TargetSpec<S> targets[] = {
        {kShareWechatSession, "wechat", "微信", &S::wechatBtn, &S::wechatLab},
        {kShareWechatTimeline, "friend", "朋友圈", &S::friendBtn, &S::friendLab},
        {kShareQQ, qqImage, "腾讯QQ", &S::QQBtn, &S::QQLab},
        {kShareQZone, "qqZone", "QQ空间", &S::QQZoneBtn, &S::QQZoneLab},
        {kShareSinaWeibo, "Xweibo", "新浪微博", &S::XweiboBtn, &S::XweiboLab},
        {kShareTencentWeibo, "Tweibo", "腾讯微博", &S::TweiboBtn, &S::TweiboLab},
        {kShareCopyURL, "copy_url", "复制链接", &S::urlBtn, &S::urlLab},
    };
    // Plain pointers suffice here, as the sheet's members already own the buttons.
    std::vector<Button*> buttons;
    for (const auto& target : targets) {
        sheet.*target.button = makeTargetButton(sheet, target.tag, target.image);
        buttons.push_back((sheet.*target.button).get());
    }
    sheet.cancel = makeCancel(sheet);
    buttons.push_back(sheet.cancel.get());
    for (Button* button : buttons) {
        // The sheet is captured by reference. A shared pointer would make the sheet and its button
        // keep each other alive.
        button->addTarget(ControlEventTouchUpInside, [&sheet, onTap](Control& sender) {
            if (auto* tapped = dynamic_cast<Button*>(&sender)) (sheet.*onTap)(*tapped);
        }, &sheet);
    }
    sheet.titleLab = makeLabel(sheet, "分享到");
    for (const auto& target : targets) sheet.*target.label = makeLabel(sheet, target.title);
}

void placeButton(Button& button, double x, double y) { button.setFrame(Rect(x, y, kButtonSide, kButtonSide)); }

// A row of targets from x 20 at `y`, each button `gap` after the one before, each label under
// its button.
void placeRow(std::initializer_list<std::pair<Button*, Label*>> targets, double y, double gap, double measureWidth) {
    // The position is carried on from the frame just set: with a gap of 40 the buttons start at
    // 20, 100, 180 and 260.
    double x = 20;
    for (const auto& [button, label] : targets) {
        placeButton(*button, x, y);
        placeLabel(*label, *button, measureWidth);
        x = button->frame().maxX() + gap;
    }
}

void setShown(bool shown, std::initializer_list<View*> views) {
    for (View* v : views) v->setHidden(!shown);
}

}  // namespace

// Both tests must hold: the app is installed and it supports the API. The answer is asked for anew
// on each call and not stored here.
bool shareWechatUsable() { return kits::WeChatKit::isWXAppInstalled() && kits::WeChatKit::isWXAppSupportApi(); }
bool shareQQUsable() { return kits::QQKit::isQQSupportApi() && kits::QQKit::isQQInstalled(); }

double shareSheetHeight(bool wechatUsable, bool qqUsable) {
    // Only with both apps usable does the sheet have a second row of targets; the other three
    // cases fit in one row and share the short height.
    return wechatUsable && qqUsable ? kShareSheetFullHeight : kShareSheetShortHeight;
}

Size shareWechatMenuView::labelAutoCalculateRectWith(const std::string& text, double fontSize, Size maxSize) {
    const Size size = StringExtension::sizeWithText(text, Font::system(fontSize), maxSize);
    // Rounded up to whole points so that the frame is never smaller than the measured text: 24.2
    // by 14.3 becomes 25 by 15.
    return {std::ceil(size.width), std::ceil(size.height)};
}

// ===== shareWechatMenuView =====

shareWechatMenuView::shareWechatMenuView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
    // Read once, before any layout. layoutSubviews goes by these flags, so an app installed while
    // the sheet is up does not change it.
    isSupportWX = shareWechatUsable();
    isSupportQQ = shareQQUsable();

    buildTargets(*this, "qq--share", &shareWechatMenuView::btnClicked);
    // Made but never placed: nobody sees or taps it.
    TweiboBtn->setHidden(true);
    TweiboLab->setHidden(true);

    shortLine1 = makeLine(*this);
    shortLine2 = makeLine(*this);
    line = makeLine(*this);
}

shareWechatMenuView::~shareWechatMenuView() = default;

void shareWechatMenuView::layoutSubviews() {
    // The spacing of the targets follows the screen's width, while the lines and "取消" follow the
    // sheet's own. The two agree when the sheet is as wide as the screen, as presentShareSheet
    // makes it.
    const double W = Screen::main().points.width;
    const double sheetWidth = bounds().width();
    // On a screen 320 wide this is 130, which leaves 60 points between the two lines for the
    // title.
    const double shortLength = 13 * W / 32;
    shortLine1->setFrame(Rect(0, 36, shortLength, 1));
    shortLine2->setFrame(Rect(sheetWidth - shortLength, 36, shortLength, 1));

    const Size titleSize = labelAutoCalculateRectWith(titleLab->text(), kLabelFontSize, {W, 100});
    titleLab->setFrame(Rect((sheetWidth - titleSize.width) / 2, 30, titleSize.width, titleSize.height));
    // The targets hang from the title's bottom edge, so the title has to be measured and placed
    // before them.
    const double T = titleLab->frame().maxY();

    // The gap that spreads four buttons over the screen: 200 is four sides of 40 plus a margin of
    // 20 at both ends. For 375 it is 58, giving buttons at 20, 118, 216 and 314; the last ends at
    // 354 and rounding down leaves the spare point on the right.
    const double g = std::floor((W - 200) / 3);
    // Used only when neither app is usable, as the distance of each button's centre from its side
    // of the screen. For 320 it is 80, so the buttons start at 60 and 220, with 60 points left
    // free on both sides.
    const double g2 = std::floor((W - 80) / 3);
    const auto row = [&](std::initializer_list<std::pair<Button*, Label*>> targets) { placeRow(targets, T + 30, g, W); };

    double lineY = 0, cancelHeight = 48;
    if (isSupportWX && isSupportQQ) {
        row({{wechatBtn.get(), wechatLab.get()}, {friendBtn.get(), friendLab.get()},
             {QQBtn.get(), QQLab.get()}, {QQZoneBtn.get(), QQZoneLab.get()}});
        // The second row hangs from the labels of the first, which must already be placed. The
        // link button's x comes out the same as that of the friend button above it, 118 on a
        // screen 375 wide.
        placeButton(*XweiboBtn, 20, wechatLab->frame().maxY() + 20);
        placeLabel(*XweiboLab, *XweiboBtn, W);
        placeButton(*urlBtn, XweiboBtn->frame().maxX() + g, friendLab->frame().maxY() + 20);
        placeLabel(*urlLab, *urlBtn, W);
        // With labels and title 15 high, the title ends at 45, the first row's labels at 137 and
        // the second row's at 219. The line then lies at 237 and "取消" reaches from 238 to 288.
        lineY = urlLab->frame().maxY() + 18;
        cancelHeight = 50;
    } else if (isSupportWX) {
        row({{wechatBtn.get(), wechatLab.get()}, {friendBtn.get(), friendLab.get()},
             {XweiboBtn.get(), XweiboLab.get()}, {urlBtn.get(), urlLab.get()}});
        lineY = friendLab->frame().maxY() + 20;
    } else if (isSupportQQ) {
        row({{QQBtn.get(), QQLab.get()}, {QQZoneBtn.get(), QQZoneLab.get()},
             {XweiboBtn.get(), XweiboLab.get()}, {urlBtn.get(), urlLab.get()}});
        lineY = QQLab->frame().maxY() + 20;
    } else {
        // Set around its centre: the button's top is 15 points under the title, not 30 as in the
        // rows.
        XweiboBtn->setFrame(Rect(g2 - kButtonSide / 2, T + 35 - kButtonSide / 2, kButtonSide, kButtonSide));
        placeLabel(*XweiboLab, *XweiboBtn, W);
        urlBtn->setFrame(Rect(W - g2 - kButtonSide / 2, T + 35 - kButtonSide / 2, kButtonSide, kButtonSide));
        placeLabel(*urlLab, *urlBtn, W);
        lineY = urlLab->frame().maxY() + 20;
    }
    // Targets of an unusable app get no frame in the branches above, so they have to be hidden.
    // Weibo and the link are placed in every branch and stay visible.
    setShown(isSupportWX, {wechatBtn.get(), wechatLab.get(), friendBtn.get(), friendLab.get()});
    setShown(isSupportQQ, {QQBtn.get(), QQLab.get(), QQZoneBtn.get(), QQZoneLab.get()});

    line->setFrame(Rect(0, lineY, sheetWidth, 1));
    cancel->setFrame(Rect(0, line->frame().maxY(), sheetWidth, cancelHeight));
    cancel->setBackgroundColor(Color::whiteColor());
}

void shareWechatMenuView::btnClicked(Button& button) {
    // Arms the application delegate for the WeChat answer that may follow.
    UserDefaults::standard().setObject(PlistValue("0"), "Appdelegate");
    // "取消" arrives here too, told apart only by its tag. When the delegate is gone the tap has no
    // further effect.
    if (const auto listener = delegate.lock()) listener->shareWechatMenuViewDidClickButtonType(*this, button.tag());
}

// ===== shareMenuView =====

shareMenuView::shareMenuView(const Rect& frame) : View(frame) {
    setBackgroundColor(Color::whiteColor());
    // No app is checked for in this variant: all seven targets are placed and shown, the Tencent
    // Weibo one included.
    buildTargets(*this, "qq", &shareMenuView::btnClicked);

    shortLine1 = makeLine(*this);
    shortLine1->setBackgroundColor(Color::red());
    shortLine2 = makeLine(*this);
    line = makeLine(*this);
}

shareMenuView::~shareMenuView() = default;

void shareMenuView::layoutSubviews() {
    // Positions are worked out for a width of 320 and do not stretch with the screen; only the
    // right line, the title, the long line and "取消" follow the sheet's width.
    constexpr double kDesignWidth = 320;
    const double sheetWidth = bounds().width();
    shortLine1->setFrame(Rect(0, 36, 130, 1));
    shortLine2->setFrame(Rect(sheetWidth - 130, 36, 130, 1));

    const Size titleSize = shareWechatMenuView::labelAutoCalculateRectWith(titleLab->text(), kLabelFontSize,
                                                                          {kDesignWidth, 100});
    titleLab->setFrame(Rect((sheetWidth - titleSize.width) / 2, 30, titleSize.width, titleSize.height));

    // Targets every 80 points: 40 of button, 40 of gap.
    constexpr double kGap = 40;
    // Starts at y 57, 20 points under the short line's bottom edge at 37. The next row reads the
    // frame of this one's first label, so the order of the two calls matters.
    placeRow({{wechatBtn.get(), wechatLab.get()}, {friendBtn.get(), friendLab.get()}, {QQBtn.get(), QQLab.get()},
              {QQZoneBtn.get(), QQZoneLab.get()}},
             shortLine1->frame().maxY() + 20, kGap, kDesignWidth);
    placeRow({{TweiboBtn.get(), TweiboLab.get()}, {XweiboBtn.get(), XweiboLab.get()}, {urlBtn.get(), urlLab.get()}},
             wechatLab->frame().maxY() + 20, kGap, kDesignWidth);
    // With labels 15 high the first row's end at 119 and the second row's at 201, so the line lies
    // at 221 and "取消" reaches from 222 to 270.
    line->setFrame(Rect(0, TweiboLab->frame().maxY() + 20, sheetWidth, 1));
    cancel->setFrame(Rect(0, line->frame().maxY(), sheetWidth, 48));
    cancel->setBackgroundColor(Color::whiteColor());
}

void shareMenuView::btnClicked(Button& button) {
    if (const auto listener = delegate.lock()) listener->shareMenuViewDidClickButtonType(*this, button.tag());
}

// ===== Presenting =====

std::shared_ptr<ShareSheetPresentation> presentShareSheet(std::weak_ptr<shareWechatMenuViewDelegate> delegate) {
    Window* window = Application::shared().keyWindow();
    // Without a key window nothing is made. The null result may be handed to closeShareSheet,
    // which ignores it.
    if (!window) return nullptr;
    const Size screen = Screen::main().points;
    const double W = screen.width, H = screen.height;
    // Uses the same two checks as the sheet's constructor; height and layout fit each other only
    // while both get the same answers.
    const double h = shareSheetHeight(shareWechatUsable(), shareQQUsable());

    auto presentation = std::make_shared<ShareSheetPresentation>();
    presentation->cover = View::make<View>(Rect(0, 0, W, H));
    presentation->cover->setBackgroundColor(Color::black());
    presentation->cover->setAlpha(0);
    // The presentation owns the cover, and a strong pointer in the cover's tap handler would close
    // a cycle. The caller has to keep the returned presentation: once it is gone, a tap on the
    // cover finds null and closes nothing.
    std::weak_ptr<ShareSheetPresentation> weakPresentation = presentation;
    auto tap = std::make_shared<TapGestureRecognizer>();
    tap->addTarget([weakPresentation](GestureRecognizer& recognizer) {
        if (recognizer.state() == GestureState::Ended) closeShareSheet(weakPresentation.lock());
    });
    presentation->cover->addGestureRecognizer(tap);

    // Starts with its top at the screen's bottom edge, just out of sight, from where the animation
    // lifts it.
    presentation->sheet = View::make<shareWechatMenuView>(Rect(0, H, W, h));
    presentation->sheet->setDelegate(std::move(delegate));
    // The cover goes in before the sheet, so the sheet lies in front of it and is not dimmed.
    window->addSubview(presentation->cover);
    window->addSubview(presentation->sheet);

    const auto cover = presentation->cover;
    const auto sheet = presentation->sheet;
    View::animate(kShareSheetAnimationSeconds, [cover, sheet, W, H, h] {
        cover->setAlpha(0.7);
        // The sheet stops 15 points lower than its height asks for, so its lowest 15 points stay
        // below the screen. With H 667 and h 280 it runs from 402 to 682.
        sheet->setFrame(Rect(0, H - h + 15, W, h));
    });
    return presentation;
}

void closeShareSheet(const std::shared_ptr<ShareSheetPresentation>& presentation, std::function<void()> completion) {
    // In this case `completion` is not run either, so a caller must not count on it after a second
    // close or with a null presentation.
    if (!presentation || !presentation->sheet || !presentation->cover) return;
    // Taken out of the presentation at once, so a second close finds nothing to do.
    const auto cover = std::exchange(presentation->cover, nullptr);
    // From here on the animation's closures hold the views, which keeps them alive until they are
    // taken off the window.
    const auto sheet = std::exchange(presentation->sheet, nullptr);
    const Size screen = Screen::main().points;
    View::animate(
        kShareSheetAnimationSeconds,
        [cover, sheet, screen] {
            // Only y changes; the sheet keeps its x and size and slides down until its top is at
            // the screen's bottom edge.
            Rect frame = sheet->frame();
            sheet->setFrame(Rect(frame.minX(), screen.height, frame.width(), frame.height()));
            cover->setAlpha(0);
        },
        [cover, sheet, completion = std::move(completion)](bool) {
            // The flag passed in is ignored, so the views go however the animation ended.
            // `completion` runs last and finds both already removed, which matters if it puts up
            // something new.
            sheet->removeFromSuperview();
            cover->removeFromSuperview();
            if (completion) completion();
        });
}

}  // namespace muyou
