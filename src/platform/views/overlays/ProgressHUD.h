#pragma once
// A progress HUD: a dark rounded box in the middle of a view (or the window) holding a spinner,
// a custom view or nothing, with a label and a details label under it. It covers the whole view
// it is added to, so while it shows it takes the touches meant for what lies below, unless its
// user interaction is turned off. Showing and hiding fade over animationDuration on the clock.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/RunLoop.h"
#include "platform/views/core/View.h"

namespace platform {

class ActivityIndicatorView;
class Label;
class ProgressHUD;

enum class ProgressHUDMode { Indeterminate, Text, CustomView };

class ProgressHUDDelegate {
public:
    virtual ~ProgressHUDDelegate() = default;
    virtual void hudWasHidden(ProgressHUD& hud) { (void)hud; }
};

class ProgressHUD : public View {
public:
    static constexpr double animationDuration = 0.3;

    // A HUD the size of `view`, not yet added to it.
    explicit ProgressHUD(const View& view);
    ~ProgressHUD() override;
    std::string className() const override { return "ProgressHUD"; }

    // Adds a new HUD to `view` and shows it.
    static std::shared_ptr<ProgressHUD> showHUDAddedTo(View& view, bool animated);
    // The last HUD added to `view`, or none.
    static ProgressHUD* HUDForView(const View& view);
    // Hides that HUD (and removes it once hidden); false when there is none.
    static bool hideHUDForView(const View& view, bool animated);

    ProgressHUDMode mode() const { return mode_; }
    void setMode(ProgressHUDMode mode);
    const std::string& labelText() const { return labelText_; }
    void setLabelText(std::string text);
    const std::string& detailsLabelText() const { return detailsText_; }
    void setDetailsLabelText(std::string text);
    // Shown in CustomView mode, at its own size.
    const ViewRef& customView() const { return customView_; }
    void setCustomView(ViewRef view);

    // Space between the box's edge and its content.
    double margin() const { return margin_; }
    void setMargin(double margin) { margin_ = margin; setNeedsLayout(); }
    // The box's centre, from the centre of the HUD.
    double xOffset() const { return xOffset_; }
    void setXOffset(double offset) { xOffset_ = offset; setNeedsLayout(); }
    double yOffset() const { return yOffset_; }
    void setYOffset(double offset) { yOffset_ = offset; setNeedsLayout(); }
    // Darkens the whole view around the box.
    bool dimBackground() const { return dimBackground_; }
    void setDimBackground(bool dim);
    bool removeFromSuperViewOnHide() const { return removeOnHide_; }
    void setRemoveFromSuperViewOnHide(bool remove) { removeOnHide_ = remove; }

    std::shared_ptr<ProgressHUDDelegate> delegate() const { return delegate_.lock(); }
    void setDelegate(std::weak_ptr<ProgressHUDDelegate> delegate) { delegate_ = std::move(delegate); }
    // Runs after each hide, after the delegate.
    std::function<void()> completionBlock;

    void show(bool animated);
    void hide(bool animated);
    // Hides after `delay` seconds of the main loop's clock.
    void hide(bool animated, double delay);
    bool isShowing() const { return showing_; }

    // The dark box (laid out with the HUD).
    const View& box() const { return *box_; }

    void layoutSubviews() override;

private:
    void hidden();
    View* contentView() const;  // the spinner or custom view by the mode; none in Text mode

    std::weak_ptr<ProgressHUDDelegate> delegate_;
    ProgressHUDMode mode_ = ProgressHUDMode::Indeterminate;
    std::string labelText_, detailsText_;
    ViewRef box_;
    ViewRef customView_;
    std::shared_ptr<ActivityIndicatorView> indicator_;
    std::shared_ptr<Label> label_, details_;
    double margin_ = 20, xOffset_ = 0, yOffset_ = 0;
    bool dimBackground_ = false;
    bool removeOnHide_ = false;
    bool showing_ = false;
    TimerRef hideTimer_;
};

}  // namespace platform
