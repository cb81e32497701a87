#pragma once
// Pull-to-refresh for a scroll view (a table, a collection): a header above the content that
// refreshes when pulled down far enough, and a load-more footer below it that refreshes when
// pulled up far enough.
//
// Both follow their scroll view as observers (the screen keeps its delegate). While the user
// drags, a view pulled further than its height shows "release" (Pulling), else "pull"
// (Idle); letting go while Pulling starts refreshing, as beginRefreshing() does from code: the
// view stays in sight (the scroll view's inset grows by its height), shows a spinner and calls
// its target with itself as the sender. It stays Refreshing until endRefreshing(), which gives
// the inset back. removeFromScrollView() takes it off for good (its inset back, no more calls).
//
// The header counts the pull from the top resting place of the content, the footer from the
// bottom one (for content shorter than the scroll view, the top one), so a footer works on a
// short list too. A hidden view does not refresh by dragging.

#include <functional>
#include <memory>
#include <string>

#include "platform/views/controls/ScrollView.h"

namespace platform {

class Label;
class ActivityIndicatorView;

enum class RefreshState { Idle, Pulling, Refreshing };

class RefreshView : public View, public ScrollViewObserver {
public:
    using Target = std::function<void(RefreshView& sender)>;
    static constexpr double height = 60;

    ~RefreshView() override;

    RefreshState state() const { return state_; }
    bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
    // How many times it has begun refreshing: a refresh that began and already ended counts.
    int refreshCount() const { return refreshes_; }

    // What runs when refreshing starts.
    void setRefreshingTarget(Target target) { target_ = std::move(target); }
    // The same with an owner held weakly: nothing runs once it has gone.
    template <typename Owner>
    void setRefreshingTarget(std::weak_ptr<Owner> owner, void (Owner::*action)(RefreshView&)) {
        target_ = [owner = std::move(owner), action](RefreshView& sender) {
            if (auto strong = owner.lock()) ((*strong).*action)(sender);
        };
    }

    void beginRefreshing();
    void endRefreshing();
    // The scroll view it is attached to (its superview); none once removed.
    ScrollView* scrollView() const;
    void removeFromScrollView();

    // The texts of the three states.
    void setTitle(RefreshState state, std::string title);
    const std::string& title(RefreshState state) const;
    Label& statusLabel() const { return *label_; }

    void layoutSubviews() override;

    // As an observer of the scroll view.
    void scrollViewDidScroll(ScrollView& scrollView) override;
    void scrollViewWillEndDragging(ScrollView& scrollView) override;
    void scrollViewDidChangeContentSize(ScrollView& scrollView) override;

protected:
    RefreshView();
    // Attaches `view` to `scrollView` (as a subview and an observer).
    static void attach(const std::shared_ptr<RefreshView>& view, ScrollView& scrollView);
    // How far past its resting place the content is pulled the view's way (negative: not at all).
    virtual double pulledDistance() const = 0;
    // Puts the view at its place by the content.
    virtual void place() = 0;
    // Adds (or, with a negative amount, takes back) room for the view while it refreshes.
    virtual void growInset(double amount) = 0;
    // The offset that shows the refreshing view.
    virtual Point refreshingOffset() const = 0;
    // Whether only a scroll (an offset change) brings the view into sight, never a change of the
    // scroll view's size: then its layout waits until it can be seen.
    virtual bool showsOnlyByScrolling() const { return false; }

private:
    void setState(RefreshState state);
    // Whether any of the view lies in its scroll view's visible bounds.
    bool canBeSeen() const;
    // Asks for the layout left waiting while the view could not be seen, once it can.
    void layOutOnceSeen();

    RefreshState state_ = RefreshState::Idle;
    int refreshes_ = 0;
    Target target_;
    std::string titles_[3];
    std::shared_ptr<Label> label_;
    std::shared_ptr<ActivityIndicatorView> spinner_;
    double insetAdded_ = 0;
    bool layoutWaiting_ = false;
};

class RefreshHeader : public RefreshView {
public:
    RefreshHeader();
    std::string className() const override { return "RefreshHeader"; }
    static std::shared_ptr<RefreshHeader> attach(ScrollView& scrollView);

protected:
    double pulledDistance() const override;
    void place() override;
    void growInset(double amount) override;
    Point refreshingOffset() const override;
    // Above the content: seen only when pulled, or when scrolled to while refreshing.
    bool showsOnlyByScrolling() const override { return true; }
};

class RefreshFooter : public RefreshView {
public:
    RefreshFooter();
    std::string className() const override { return "RefreshFooter"; }
    static std::shared_ptr<RefreshFooter> attach(ScrollView& scrollView);

protected:
    double pulledDistance() const override;
    void place() override;
    void growInset(double amount) override;
    Point refreshingOffset() const override;
};

}  // namespace platform
