// The view tree: geometry, conversions, z-order, autoresizing, hit testing, the responder chain,
// gesture recognizers and animations on the manual clock.

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/Fixture.h"
#include "platform/views/core/Animation.h"
#include "platform/views/controls/Button.h"
#include "platform/views/core/EventDispatch.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/View.h"
#include "platform/views/core/Window.h"

namespace platform {
namespace {

// Each test builds a small tree of views, changes it or sends it touches, then compares what the
// views report and which callbacks ran, in order. Touches enter at the root, are hit tested down
// to a view, and from there reach either a recording view or the recognizers on the views above
// it. Time moves when a test calls advance, so long presses, double taps, velocities and animation
// completions fall on exact instants. Many tests run a table of cases over the same views, and
// there a case either restores the shared state first or builds on the one before.
void expectRect(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.width(), expected.width(), 1e-9);
    EXPECT_NEAR(actual.height(), expected.height(), 1e-9);
}

// The default tolerance absorbs rounding alone. Velocity checks pass a wider one, since a speed is
// divided by a time summed from many small clock steps.
void expectPoint(Point actual, Point expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

using Log = std::vector<std::string>;

// A view that records the touches that reach it.
class Recorder : public View {
public:
    using View::View;
    // Entries stay until a test clears them, so a test that checks a second round of touches
    // either clears the log first or expects both rounds.
    std::vector<std::string> log;
    // None of the four overrides calls the base class, so a touch that arrives here is taken as
    // handled and does not climb further.
    void touchesBegan(const TouchEvent&) override { log.push_back("began"); }
    void touchesMoved(const TouchEvent&) override { log.push_back("moved"); }
    void touchesEnded(const TouchEvent&) override { log.push_back("ended"); }
    void touchesCancelled(const TouchEvent&) override { log.push_back("cancelled"); }
};

// The test framework constructs this fixture anew for each test, so views and recognizers added to
// the root by one test are gone in the next.
class ViewTree : public test::Fixture {
protected:
    // The root has no window above it and sits at the origin, so its own coordinates and those of
    // the top of the tree are the same.
    std::shared_ptr<View> root = View::make(Rect(0, 0, 320, 480));

    // Sends a whole touch: down, evenly spaced moves, up. The clock advances before each move, so
    // the first move is already one step after the touch down, and the lift comes at the same
    // instant as the last move. From {50, 50} to {50, 150} in 4 steps the moves land at y = 75,
    // 100, 125 and 150.
    void drag(Point from, Point to, int steps = 4, double secondsPerStep = 0) {
        dispatchTouch(*root, TouchPhase::Began, from);
        for (int i = 1; i <= steps; ++i) {
            advance(secondsPerStep);
            // The cast matters: with integer division the fraction would be 0 for each step before
            // the last. At i == steps it is exactly 1, so the last move lands on the target point.
            const double f = double(i) / steps;
            dispatchTouch(*root, TouchPhase::Moved, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
        }
        dispatchTouch(*root, TouchPhase::Ended, to);
    }
};

// --- Geometry ---

TEST_F(ViewTree, frameBoundsCentreAndTransformAgree) {
    // All expectations start from the frame (10, 20, 100, 50), whose centre is (60, 45). A bounds
    // size of 200 by 10 keeps that centre, so the origin becomes 60 - 100 = -40 and 45 - 5 = 40. A
    // quarter turn makes the box 50 by 100, so its origin is 60 - 25 = 35 and 45 - 50 = -5.
    struct Case {
        const char* name;
        std::function<void(View&)> change;
        Rect frame;
        Point center;
        Size boundsSize;
    } cases[] = {
        {"initial frame", [](View&) {}, {10, 20, 100, 50}, {60, 45}, {100, 50}},
        {"centre moves the frame", [](View& v) { v.setCenter({0, 0}); }, {-50, -25, 100, 50}, {0, 0}, {100, 50}},
        {"bounds size grows around the centre", [](View& v) { v.setBounds(Rect(0, 0, 200, 10)); },
         {-40, 40, 200, 10}, {60, 45}, {200, 10}},
        {"bounds origin does not move the frame", [](View& v) { v.setBounds(Rect(30, 40, 100, 50)); },
         {10, 20, 100, 50}, {60, 45}, {100, 50}},
        {"scale doubles the frame around the centre", [](View& v) { v.setTransform(AffineTransform::scale(2, 2)); },
         {-40, -5, 200, 100}, {60, 45}, {100, 50}},
        {"quarter turn swaps width and height",
         [](View& v) { v.setTransform(AffineTransform::rotation(std::numbers::pi / 2)); }, {35, -5, 50, 100}, {60, 45},
         {100, 50}},
        {"anchor at the top left scales away from it",
         [](View& v) {
             // The centre is where the anchor point sits in the superview. Moving the anchor to
             // the top left leaves the centre at (60, 45), so that corner lands there and the
             // doubled view extends right and down from it.
             v.setAnchorPoint({0, 0});
             v.setTransform(AffineTransform::scale(2, 2));
         },
         {60, 45, 200, 100}, {60, 45}, {100, 50}},
        {"setFrame under a transform sets size and centre as if untransformed",
         [](View& v) {
             // The transform has to be set first for this case to mean anything. setFrame then
             // stores a size of 10 by 10 and a centre of (5, 5), and reading the frame applies the
             // scale again: 5 - 10 = -5, with a size of 20 by 20. The frame read back is therefore
             // not the one that was set.
             v.setTransform(AffineTransform::scale(2, 2));
             v.setFrame(Rect(0, 0, 10, 10));
         },
         {-5, -5, 20, 20}, {5, 5}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view for each case, so that a transform or anchor from one does not leak into the
        // next.
        auto v = View::make(Rect(10, 20, 100, 50));
        c.change(*v);
        expectRect(v->frame(), c.frame);
        expectPoint(v->center(), c.center);
        // A transform changes the frame but leaves the bounds alone, so the size can be compared
        // exactly.
        EXPECT_EQ(v->bounds().size, c.boundsSize);
    }
}

// One step up the tree subtracts the superview's bounds origin and adds the superview's frame
// origin. For b's (0, 0): (5, 5) in a, less the scroll of 20 gives (5, -15), plus a's origin (10,
// 10) gives (15, -5).
TEST_F(ViewTree, pointsAndRectsConvertThroughOffsetsScrollingAndTransforms) {
    auto a = View::make(Rect(10, 10, 100, 100));
    auto b = View::make(Rect(5, 5, 50, 50));
    auto scaled = View::make(Rect(0, 0, 20, 20));
    root->addSubview(a);
    a->addSubview(b);
    a->addSubview(scaled);
    // The size stays 100 by 100, so this shifts a's content without moving a itself.
    a->setBounds(Rect(0, 20, 100, 100));  // scrolled down by 20
    scaled->setTransform(AffineTransform::scale(2, 2));  // around its centre (10, 10) in a

    // A null target stands for the top of the tree, which gives the same answer as naming the
    // root.
    expectPoint(b->convertPointTo({0, 0}, nullptr), {15, -5});
    expectPoint(b->convertPointTo({0, 0}, root.get()), {15, -5});
    expectPoint(b->convertPointFrom({15, -5}, nullptr), {0, 0});
    expectPoint(root->convertPointFrom({1, 2}, b.get()), {16, -3});
    // The scroll of a does not enter here, because the answer is in a's own coordinates, where its
    // subviews' frames are given.
    expectPoint(scaled->convertPointTo({0, 0}, a.get()), {-10, -10});
    // Siblings convert by way of their common superview: (20, 20) scales about (10, 10) to (30,
    // 30) in a, and taking off b's origin (5, 5) leaves (25, 25).
    expectPoint(scaled->convertPointTo({20, 20}, b.get()), {25, 25});
    // The way back needs the inverse of the scale, so a round trip checks both directions against
    // each other.
    expectPoint(scaled->convertPointFrom(scaled->convertPointTo({3, 4}, b.get()), b.get()), {3, 4});
    expectRect(b->convertRectTo(Rect(0, 0, 50, 50), nullptr), Rect(15, -5, 50, 50));
    expectRect(scaled->convertRectTo(Rect(0, 0, 20, 20), a.get()), Rect(-10, -10, 40, 40));
    expectRect(a->convertRectFrom(Rect(0, 0, 20, 20), scaled.get()), Rect(-10, -10, 40, 40));
}

// The subview list runs from back to front: index 0 is the rearmost, and the last view covers the
// others.
TEST_F(ViewTree, zOrderOperations) {
    auto order = [&] {
        std::string s;
        // Tags 0 to 4 become the letters a to e, so that an order reads as a short word.
        for (auto& v : root->subviews()) s += char('a' + v->tag());
        return s;
    };
    std::vector<ViewRef> v;
    for (int i = 0; i < 5; ++i) {
        v.push_back(View::make());
        v.back()->setTag(i);
    }
    // The steps depend on each other: each expected order follows from the one before it, so a
    // step cannot be moved or dropped alone. Adding or inserting a view that is already in the
    // list moves it and leaves no duplicate, as when b goes from the front of the word to its end,
    // "becda" to "ecdab".
    struct Step {
        std::function<void()> op;
        const char* expected;
    } steps[] = {
        {[&] { for (int i = 0; i < 3; ++i) root->addSubview(v[i]); }, "abc"},
        {[&] { root->bringSubviewToFront(v[0].get()); }, "bca"},
        {[&] { root->sendSubviewToBack(v[2].get()); }, "cba"},
        {[&] { root->insertSubviewAbove(v[3], v[2].get()); }, "cdba"},
        {[&] { root->insertSubviewBelow(v[4], v[2].get()); }, "ecdba"},
        {[&] { root->insertSubviewAbove(v[4], v[0].get()); }, "cdbae"},
        {[&] { root->insertSubviewBelow(v[0], v[2].get()); }, "acdbe"},
        {[&] { root->exchangeSubviews(0, 4); }, "ecdba"},
        {[&] { root->insertSubview(v[1], 0); }, "becda"},
        {[&] { root->addSubview(v[1]); }, "ecdab"},
        {[&] { v[3]->removeFromSuperview(); }, "ecab"},
        {[&] { v[0]->addSubview(v[2]); }, "eab"},
    };
    for (auto& step : steps) {
        step.op();
        EXPECT_EQ(order(), step.expected);
    }
    // The last step gave c to a, so c left the root's own list but is still below the root.
    EXPECT_EQ(v[2]->superview(), v[0].get());
    EXPECT_TRUE(v[2]->isDescendantOf(root.get()));
    // The search goes deeper than direct subviews: c is now a grandchild of the root.
    EXPECT_EQ(root->viewWithTag(2), v[2].get());
    EXPECT_EQ(v[3]->superview(), nullptr);
    v[2]->addSubview(root);  // a cycle is refused
    EXPECT_EQ(root->superview(), nullptr);
}

// The growth of the superview is shared among the flexible parts of each axis in proportion to
// their old lengths. The width grows by 100: with left margin and width flexible, 10 : 80 gives
// the margin 11.1 and the width 88.9. With two flexible margins of 10 each, both take 50, so x
// becomes 60.
TEST_F(ViewTree, autoresizingFollowsTheSuperviewsSize) {
    struct Case {
        // Flags for both axes share one mask. An axis with no flag set keeps its offset from the
        // top left and its size.
        unsigned mask;
        Rect after;
    } cases[] = {
        {AutoresizingNone, {10, 10, 80, 20}},
        {FlexibleWidth, {10, 10, 180, 20}},
        {FlexibleLeftMargin, {110, 10, 80, 20}},
        {FlexibleLeftMargin | FlexibleRightMargin, {60, 10, 80, 20}},
        {FlexibleLeftMargin | FlexibleWidth, {10 + 100 * 10 / 90.0, 10, 80 + 100 * 80 / 90.0, 20}},  // 10 : 80
        {FlexibleHeight | FlexibleBottomMargin, {10, 10, 80, 20 + 50 * 20 / 90.0}},  // 20 : 70
        {FlexibleTopMargin, {10, 60, 80, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        auto parent = View::make(Rect(0, 0, 100, 100));
        auto child = View::make(Rect(10, 10, 80, 20));
        child->setAutoresizingMask(c.mask);
        parent->addSubview(child);
        // The child must already be in the parent with its mask set, because it is resized when
        // the parent's size changes.
        parent->setFrame(Rect(0, 0, 200, 150));
        expectRect(child->frame(), c.after);
    }
    auto parent = View::make(Rect(0, 0, 100, 100));
    auto child = View::make(Rect(10, 10, 80, 20));
    child->setAutoresizingMask(FlexibleWidth);
    parent->addSubview(child);
    // With this switched off the child's mask has no effect, and its width stays 80 although the
    // parent doubles.
    parent->setAutoresizesSubviews(false);
    parent->setFrame(Rect(0, 0, 200, 100));
    expectRect(child->frame(), Rect(10, 10, 80, 20));
}

TEST_F(ViewTree, layoutRunsOncePerRequestAndSizeToFitKeepsTheOrigin) {
    // Counts the layout passes and asks for a fixed 30 by 40 whatever size is offered, so
    // sizeToFit has one possible result.
    struct Counting : View {
        int layouts = 0;
        void layoutSubviews() override { ++layouts; }
        Size sizeThatFits(Size) const override { return {30, 40}; }
    };
    auto v = View::make<Counting>();
    root->addSubview(v);
    // The first call serves the request made by adding the view and clears it, so the second finds
    // nothing to do.
    root->layoutIfNeeded();
    root->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 1);
    v->setFrame(Rect(5, 6, 10, 10));  // a new size asks for layout
    root->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    v->setCenter({50, 50});  // moving does not
    root->layoutIfNeeded();
    EXPECT_EQ(v->layouts, 2);
    // Puts the origin back to (5, 6) after the move by the centre, so that the check below has a
    // known corner.
    v->setFrame(Rect(5, 6, 10, 10));
    // The origin has to be kept on purpose: a plain change of the bounds size grows around the
    // centre (10, 11) and would put the corner at (-5, -9).
    v->sizeToFit();
    expectRect(v->frame(), Rect(5, 6, 30, 40));
}

// --- Hit testing and the responder chain ---

TEST_F(ViewTree, hitTestingSkipsHiddenTransparentDisabledAndOutsideViews) {
    // Here back covers 0 to 100 and front, added later, covers 50 to 150 on both axes, so they
    // overlap between 50 and 100.
    auto back = View::make(Rect(0, 0, 100, 100));
    auto front = View::make(Rect(50, 50, 100, 100));
    auto inner = View::make(Rect(0, 0, 10, 10));  // inside front
    auto outside = View::make(Rect(0, 0, 300, 300));  // reaches beyond back's bounds
    root->addSubview(back);
    root->addSubview(front);
    front->addSubview(inner);
    back->addSubview(outside);
    // The point (60, 60) is (10, 10) in front, which is exactly the far corner of inner. Far edges
    // do not belong to a view, so front itself is hit. At (200, 20) the point lies inside the view
    // called outside but beyond back's bounds, so back's subtree is not searched and the root
    // answers.
    struct Case {
        const char* name;
        std::function<void()> change;
        Point point;
        View* expected;
    } cases[] = {
        {"front covers back", [] {}, {60, 60}, front.get()},
        {"deepest view", [] {}, {55, 55}, inner.get()},
        {"only back there", [] {}, {10, 10}, outside.get()},
        {"outside a superview's bounds nothing of it", [] {}, {200, 20}, root.get()},
        {"hidden front lets back through", [&] { front->setHidden(true); }, {60, 60}, outside.get()},
        {"transparent front lets back through", [&] { front->setAlpha(0.005); }, {60, 60}, outside.get()},
        {"faint front still takes it", [&] { front->setAlpha(0.02); }, {60, 60}, front.get()},
        {"front without interaction, subtree too", [&] { front->setUserInteractionEnabled(false); }, {55, 55},
         outside.get()},
        {"nothing outside the root", [] {}, {-1, 5}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share the same front view, so the three properties they change are put back
        // before each one.
        front->setHidden(false);
        front->setAlpha(1);
        front->setUserInteractionEnabled(true);
        c.change();
        EXPECT_EQ(root->hitTest(c.point), c.expected);
    }
}

TEST_F(ViewTree, aViewScaledToNothingTakesNoTouches) {
    auto button = View::make<Recorder>(Rect(10, 10, 100, 100));
    // Added after the button and as large as the root, so while it takes touches the button behind
    // it gets none.
    auto cover = View::make<Recorder>(root->bounds());  // a full-screen cover in front
    auto insideCover = View::make(Rect(0, 0, 320, 480));
    root->addSubview(button);
    root->addSubview(cover);
    cover->addSubview(insideCover);
    // The point (160, 240) is the centre of the cover, where a scale of 0 gathers all of it. It
    // lies outside the button, which ends at 110, so the root is the answer.
    struct Case {
        const char* name;
        AffineTransform transform;
        Point point;
        View* expected;
    } cases[] = {
        {"scaled to nothing: the button behind gets the tap", AffineTransform::scale(0, 0), {50, 50}, button.get()},
        {"nor does it take the point it shrank to", AffineTransform::scale(0, 0), {160, 240}, root.get()},
        {"flattened to a line", AffineTransform::scale(1, 0), {50, 50}, button.get()},
        {"shown again, it covers", AffineTransform(), {50, 50}, insideCover.get()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cover->setTransform(c.transform);
        EXPECT_EQ(root->hitTest({c.point}), c.expected);
        // The returned view is the one that was hit, so a real tap must agree with the plain hit
        // test above.
        EXPECT_EQ(tap(*root, c.point), c.expected);
    }
    // Two of the four cases, the first and the third, reach the button, and each adds a began and
    // an ended.
    EXPECT_EQ(button->log, (std::vector<std::string>{"began", "ended", "began", "ended"}));
    // A transform without an inverse is told apart (none), not handed back as it was.
    EXPECT_FALSE(AffineTransform::scale(0, 0).inverted());
    // Asserts rather than expects, because the next line dereferences the result.
    ASSERT_TRUE(AffineTransform::scale(2, 4).inverted());
    expectPoint(AffineTransform::scale(2, 4).inverted()->apply(Point{2, 4}), {1, 1});
}

TEST_F(ViewTree, touchesGoUpTheResponderChainUntilHandled) {
    auto parent = View::make<Recorder>(Rect(0, 0, 100, 100));
    auto child = View::make(Rect(0, 0, 50, 50));
    root->addSubview(parent);
    parent->addSubview(child);
    EXPECT_EQ(child->nextResponder(), parent.get());
    // The hit view is still the child. It does not handle touches, so they climb to the parent,
    // whose log shows them.
    EXPECT_EQ(tap(*root, {10, 10}), child.get());
    EXPECT_EQ(parent->log, (std::vector<std::string>{"began", "ended"}));
    // A hidden child: the parent itself is hit.
    child->setHidden(true);
    // Nothing climbs this time: hit testing skips the hidden child and stops at the parent.
    EXPECT_EQ(tap(*root, {10, 10}), parent.get());
}

TEST_F(ViewTree, firstResponderAsksBothSidesAndEndEditingForces) {
    // The log pointer starts null and the callbacks use it unchecked, so it must be set before the
    // view can become first responder.
    struct Input : View {
        bool mayResign = true;
        std::vector<std::string>* log = nullptr;
        std::string name;
        bool canBecomeFirstResponder() const override { return true; }
        bool canResignFirstResponder() const override { return mayResign; }
        void didBecomeFirstResponder() override { log->push_back(name + " became"); }
        void didResignFirstResponder() override { log->push_back(name + " resigned"); }
    };
    std::vector<std::string> log;
    auto a = View::make<Input>(), b = View::make<Input>();
    // Both views write to one log, which makes the order of events between them visible.
    a->log = b->log = &log;
    a->name = "a", b->name = "b";
    root->addSubview(a);
    root->addSubview(b);
    auto plain = View::make();
    // A plain view does not accept the role, so asking returns false.
    EXPECT_FALSE(plain->becomeFirstResponder());

    EXPECT_TRUE(a->becomeFirstResponder());
    EXPECT_TRUE(b->becomeFirstResponder());
    // The old responder resigns before the new one takes over.
    EXPECT_EQ(log, (std::vector<std::string>{"a became", "a resigned", "b became"}));
    EXPECT_EQ(Responder::firstResponder(), b.get());

    // From here b refuses to give up the role, so a's request and the unforced endEditing both
    // fail and leave b in place.
    b->mayResign = false;
    EXPECT_FALSE(a->becomeFirstResponder());
    EXPECT_FALSE(root->endEditing(false));
    EXPECT_TRUE(b->isFirstResponder());
    EXPECT_TRUE(a->endEditing(true));  // nothing to end in a's subtree
    EXPECT_TRUE(b->isFirstResponder());
    // Forcing overrides the refusal: b resigns although mayResign is still false.
    EXPECT_TRUE(root->endEditing(true));
    EXPECT_EQ(Responder::firstResponder(), nullptr);

    EXPECT_TRUE(a->becomeFirstResponder());
    // The root still holds the view, so it lives on until it is removed below. It was added first,
    // which makes it the front element of the list. Once it is destroyed, the global first
    // responder must not keep pointing to it.
    a.reset();
    root->subviews().front()->removeFromSuperview();  // the last owner lets go
    EXPECT_EQ(Responder::firstResponder(), nullptr);
}

TEST_F(ViewTree, observersHearEachChangeOfFirstResponderAfterBothSides) {
    struct Input : View {
        std::vector<std::string>* log = nullptr;
        std::string name;
        bool canBecomeFirstResponder() const override { return true; }
        void didBecomeFirstResponder() override { log->push_back(name + " became"); }
        void didResignFirstResponder() override { log->push_back(name + " resigned"); }
    };
    std::vector<std::string> log;
    auto a = View::make<Input>(), b = View::make<Input>();
    a->log = b->log = &log;
    a->name = "a", b->name = "b";
    // Compares addresses and never dereferences, so a null responder is simply reported as "none".
    auto nameOf = [&](Responder* r) { return r == a.get() ? "a" : r == b.get() ? "b" : "none"; };
    // Observers are registered on the class and not on a view, and this one holds references to
    // local variables. It therefore has to be removed before the test returns.
    const auto id = Responder::addFirstResponderObserver([&](Responder* old, Responder* now) {
        log.push_back(std::string("told ") + nameOf(old) + " to " + nameOf(now));
    });
    a->becomeFirstResponder();
    b->becomeFirstResponder();
    b->resignFirstResponder();
    Responder::removeFirstResponderObserver(id);
    // After the removal the views still log their own changes, but no "told" line follows.
    a->becomeFirstResponder();
    a->resignFirstResponder();
    // A handover is reported once, as "a to b", after both callbacks have run. Observers do not
    // see a step through "none".
    EXPECT_EQ(log, (std::vector<std::string>{"a became", "told none to a", "a resigned", "b became", "told a to b",
                                             "b resigned", "told b to none", "a became", "a resigned"}));
}

TEST_F(ViewTree, leavingTheWindowEndsEditingWhateverTheResponderSays) {
    // Refuses to resign each time it is asked, so losing the role must come from leaving the
    // window and not from consent.
    struct Input : View {
        int windowMoves = 0;
        bool canBecomeFirstResponder() const override { return true; }
        bool canResignFirstResponder() const override { return false; }
        void didMoveToWindow() override { ++windowMoves; }
    };
    auto window = View::make<Window>();
    auto panel = View::make(), other = View::make();
    auto input = View::make<Input>();
    // The panel has no window yet, so this does not count as a move. The first one comes when the
    // panel enters the window and the news reaches its subviews.
    panel->addSubview(input);
    window->addSubview(panel);
    EXPECT_EQ(input->window(), window.get());
    EXPECT_EQ(input->windowMoves, 1);
    ASSERT_TRUE(input->becomeFirstResponder());
    // Adding the panel to another view takes it out of its old superview. That view has no window,
    // so the input is told of a second move and loses the role.
    other->addSubview(panel);  // out of the window
    EXPECT_EQ(input->window(), nullptr);
    EXPECT_EQ(input->windowMoves, 2);
    EXPECT_FALSE(input->isFirstResponder());
}

// --- Gestures ---

TEST_F(ViewTree, tapRecognizersTakeTheTouchFromTheView) {
    auto target = View::make<Recorder>(Rect(0, 0, 100, 100));
    root->addSubview(target);
    int singles = 0;
    // A tap calls its action once per recognition, at the end, with no Began or Changed before it.
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer& g) {
        EXPECT_EQ(g.state(), GestureState::Ended);
        ++singles;
    });
    target->addGestureRecognizer(single);

    tap(*root, {10, 10});
    tap(*root, {10, 10});  // a quick second tap is a tap too
    EXPECT_EQ(singles, 2);
    // The view gets the touch down before the tap is known. When the tap is recognized on the
    // lift, the view is sent a cancel in place of the end.
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled", "began", "cancelled"}));
    EXPECT_EQ(single->state(), GestureState::Possible);  // ready for the next sequence

    drag({10, 10}, {40, 10});  // moving fails a tap
    EXPECT_EQ(singles, 2);
    // Now the recognizer and the view both get the touch, so the view sees a normal end and the
    // action still runs.
    single->setCancelsTouchesInView(false);
    target->log.clear();
    tap(*root, {10, 10});
    EXPECT_EQ(singles, 3);
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "ended"}));
}

TEST_F(ViewTree, aDoubleTapIsTwoTapsCloseInTimeAndPlace) {
    auto target = View::make(Rect(0, 0, 300, 300));
    root->addSubview(target);
    int doubles = 0;
    auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
    twice->numberOfTapsRequired = 2;
    target->addGestureRecognizer(twice);

    // The failing cases go just past the limits, by 0.01 s and by 1 point, and take them from
    // Touch, so they follow those constants if they change.
    struct Case {
        const char* name;
        Point second;
        double pause;
        int doubles;
    } cases[] = {
        {"close in time and place", {12, 10}, 0.2, 1},
        {"too late", {10, 10}, Touch::multiTapInterval + 0.01, 0},
        {"too far", {10 + Touch::multiTapDistance + 1, 10}, 0.1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The action counts into this variable by reference, so it has to be cleared for each
        // case.
        doubles = 0;
        tap(*root, {10, 10});
        advance(c.pause);
        tap(*root, c.second);
        advance(1);  // ends any series
        EXPECT_EQ(doubles, c.doubles);
    }
    // A drag is no tap: it does not start a series.
    drag({10, 10}, {10, 60});
    // Taps where the drag lifted, with no time between. If the drag counted as a tap, this would
    // be close enough to complete a double.
    tap(*root, {10, 60});
    advance(1);
    EXPECT_EQ(doubles, 0);
}

TEST_F(ViewTree, aSingleTapThatRequiresTheDoubleToFailWaitsForIt) {
    auto target = View::make(Rect(0, 0, 300, 300));
    root->addSubview(target);
    int singles = 0, doubles = 0;
    auto single = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++singles; });
    auto twice = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++doubles; });
    twice->numberOfTapsRequired = 2;
    // Both recognizers see each touch, but the single holds its result back until the double has
    // failed.
    single->requireGestureRecognizerToFail(twice);
    target->addGestureRecognizer(single);
    target->addGestureRecognizer(twice);

    tap(*root, {10, 10});
    EXPECT_EQ(singles, 0);  // it could still be the first of two
    advance(Touch::multiTapInterval - 0.05);
    EXPECT_EQ(singles, 0);
    // The two advances add up to the interval plus 0.05 s, so the limit is crossed within this
    // one.
    advance(0.1);  // no second tap came: the double failed, the single recognizes
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 0);

    tap(*root, {10, 10});
    advance(0.1);
    // The second tap completes the double, so the single fails for both taps and its count stays
    // at 1.
    tap(*root, {10, 10});
    advance(1);
    EXPECT_EQ(singles, 1);
    EXPECT_EQ(doubles, 1);

    // A touch elsewhere ends the wait at once: the first tap was a single tap.
    auto elsewhere = View::make(Rect(0, 400, 100, 50));
    root->addSubview(elsewhere);
    tap(*root, {10, 10});
    // No time has passed since the first tap, so this touch alone must settle it. The point lies
    // in the other view, which has no recognizer and adds no tap of its own.
    tap(*root, {10, 420});
    EXPECT_EQ(singles, 2);
    EXPECT_EQ(doubles, 1);
}

TEST_F(ViewTree, longPressBeginsAfterItsDurationOnTheClock) {
    auto target = View::make(Rect(0, 0, 100, 100));
    root->addSubview(target);
    std::vector<GestureState> states;
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
    // The checks fall on either side of this time: 0.79 s is too early, and 0.81 s is past it.
    press->minimumPressDuration = 0.8;
    target->addGestureRecognizer(press);

    dispatchTouch(*root, TouchPhase::Began, {10, 10});
    advance(0.79);
    EXPECT_TRUE(states.empty());
    advance(0.02);
    EXPECT_EQ(states, std::vector{GestureState::Began});
    dispatchTouch(*root, TouchPhase::Moved, {50, 50});  // moving after it began is a change
    dispatchTouch(*root, TouchPhase::Ended, {50, 50});
    EXPECT_EQ(states, (std::vector{GestureState::Began, GestureState::Changed, GestureState::Ended}));

    states.clear();
    dispatchTouch(*root, TouchPhase::Began, {10, 10});
    advance(0.5);
    dispatchTouch(*root, TouchPhase::Ended, {10, 10});  // lifted too soon
    // Waiting past the duration shows that the lift stopped the timer and no late press arrives.
    advance(1);
    dispatchTouch(*root, TouchPhase::Began, {10, 10});
    dispatchTouch(*root, TouchPhase::Moved, {30, 10});  // moved too far before its time
    advance(1);
    dispatchTouch(*root, TouchPhase::Ended, {30, 10});
    EXPECT_TRUE(states.empty());
}

TEST_F(ViewTree, panReportsStatesTranslationAndVelocity) {
    auto target = View::make(Rect(0, 0, 200, 200));
    // The scale works about the centre (100, 100), so the view covers -100 to 300 in the root and
    // the touches below fall inside it.
    target->setTransform(AffineTransform::scale(2, 2));  // translations in target halve
    root->addSubview(target);
    std::vector<GestureState> states;
    Point translation, velocity;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        states.push_back(p.state());
        // A null view asks for values in the coordinates of the top of the tree, which target's
        // scale does not affect.
        translation = p.translationInView(nullptr);
        velocity = p.velocityInView(nullptr);
    });
    target->addGestureRecognizer(pan);

    drag({100, 100}, {100, 105}, 1);  // under the 10-point threshold: fails
    EXPECT_TRUE(states.empty());
    // Three moves of 20 points: the first passes the threshold and begins the pan, the other two
    // change it. The final translation is the full 60 points, counted from the touch down and not
    // from where the pan began.
    drag({100, 100}, {100, 160}, 3, 0.1);
    EXPECT_EQ(states, (std::vector{GestureState::Began, GestureState::Changed, GestureState::Changed,
                                   GestureState::Ended}));
    expectPoint(translation, {0, 60});
    expectPoint(velocity, {0, 200}, 1e-6);  // 20 points in 0.1 s (of a clock counted in seconds)

    states.clear();
    dispatchTouch(*root, TouchPhase::Began, {100, 100});
    dispatchTouch(*root, TouchPhase::Moved, {150, 100});
    // The finger moved 50 points in the root, which is 25 in a view drawn at twice its size.
    expectPoint(pan->translationInView(target.get()), {25, 0});
    // Makes the current position the new zero, so the next move of 20 points reads as 10 and not
    // as 35.
    pan->setTranslation({0, 0}, target.get());
    dispatchTouch(*root, TouchPhase::Moved, {170, 100});
    expectPoint(pan->translationInView(target.get()), {10, 0});
    cancelTouch();
    EXPECT_EQ(states.back(), GestureState::Cancelled);
}

TEST_F(ViewTree, aPanLetGoWhileMovingHasTheHandsSpeedHoweverItsMovesArrive) {
    auto target = View::make(Rect(0, 0, 320, 480));
    root->addSubview(target);
    // No case expects this value, so if the first drag never reported an end, the check would show
    // it.
    Point velocity{-1, -1};
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        // Reads the speed at the lift, the moment at which the cases differ.
        if (g.state() == GestureState::Ended) velocity = static_cast<PanGestureRecognizer&>(g).velocityInView(nullptr);
    });
    target->addGestureRecognizer(pan);
    struct Case {
        const char* what;
        int movesAtOnce;     // moves handled together, at one instant of the clock
        double apart;        // seconds between those instants
        double heldBeforeLift;
        Point velocity;
    };
    // The speed is 300 points a second in each case, cut up differently: 5 points a frame in one
    // move, 1.25 points in each of four moves, or 60 points every 0.2 s. The last of these carries
    // the finger to y = 820, far below the target, and the pan keeps following it.
    const Case cases[] = {
        {"a move a frame", 1, 1.0 / 60, 0, {0, 300}},
        {"four moves a frame, handled back to back", 4, 1.0 / 60, 0, {0, 300}},
        {"moves further apart than the speed's horizon", 1, 0.2, 0, {0, 300}},
        {"held still before the lift", 4, 1.0 / 60, 0.2, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Down at 300 points a second for 12 instants.
        double y = 100;
        dispatchTouch(*root, TouchPhase::Began, {100, y});
        for (int instant = 0; instant < 12; ++instant) {
            advance(c.apart);
            for (int i = 0; i < c.movesAtOnce; ++i) {
                // Moves in one batch share one clock time. A speed taken from the last two alone
                // would divide by zero, so it has to reach back to an earlier instant.
                y += 300 * c.apart / c.movesAtOnce;
                dispatchTouch(*root, TouchPhase::Moved, {100, y});
            }
        }
        // Zero except in the last case, where a rest of 0.2 s with no move must bring the speed
        // down to nothing.
        advance(c.heldBeforeLift);
        dispatchTouch(*root, TouchPhase::Ended, {100, y});
        expectPoint(velocity, c.velocity, 0.01);
    }
}

TEST_F(ViewTree, aPanBeginsOnlyAlongTheDirectionsItsOwnerAllows) {
    auto target = View::make(Rect(0, 0, 320, 480));
    root->addSubview(target);
    std::vector<GestureState> states;
    auto pan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
    target->addGestureRecognizer(pan);
    // The larger part of the movement decides: 60 across and 10 down is horizontal. At 50 by 50
    // the two are equal, and a horizontal pan does not begin.
    struct Case {
        const char* name;
        unsigned directions;
        Point to;
        bool begins;
    } cases[] = {
        {"any, down", PanDirectionAny, {100, 160}, true},
        {"horizontal, sideways", PanDirectionHorizontal, {160, 110}, true},
        {"horizontal, down", PanDirectionHorizontal, {110, 160}, false},
        {"horizontal, exactly diagonal counts as vertical", PanDirectionHorizontal, {150, 150}, false},
        {"vertical, down", PanDirectionVertical, {110, 160}, true},
        {"vertical, sideways", PanDirectionVertical, {160, 100}, false},
        {"none", 0, {160, 160}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.clear();
        pan->setAllowedDirections(c.directions);
        drag({100, 100}, c.to, 1);  // one move: the direction is decided there
        // A refused pan never calls its action, so the list must be checked for being empty before
        // its front is read.
        EXPECT_EQ(!states.empty() && states.front() == GestureState::Began, c.begins);
    }
    // Once begun, a pan follows the finger whichever way it turns.
    states.clear();
    // The first move goes 30 points straight across and begins the pan. The next goes 200 down,
    // which would not have begun it, yet it counts in full in the translation.
    pan->setAllowedDirections(PanDirectionHorizontal);
    dispatchTouch(*root, TouchPhase::Began, {100, 100});
    dispatchTouch(*root, TouchPhase::Moved, {130, 100});
    dispatchTouch(*root, TouchPhase::Moved, {130, 300});
    expectPoint(pan->translationInView(nullptr), {30, 200});
    dispatchTouch(*root, TouchPhase::Ended, {130, 300});
    EXPECT_EQ(states, (std::vector{GestureState::Began, GestureState::Changed, GestureState::Ended}));
}

TEST_F(ViewTree, twoPansFollowOneFingerOnlyWhenADelegateLetsThem) {
    struct Together : GestureRecognizerDelegate {
        bool allow = false;
        bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer&) override { return allow; }
    };
    auto together = std::make_shared<Together>();
    auto outer = View::make(Rect(0, 0, 320, 480)), inner = View::make(Rect(0, 0, 200, 200));
    root->addSubview(outer);
    outer->addSubview(inner);
    int innerMoves = 0, outerMoves = 0;
    // Counts calls in any state, so equal counts later mean that both pans went through the same
    // number of steps.
    auto innerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer&) { ++innerMoves; });
    auto outerPan = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer&) { ++outerMoves; });
    inner->addGestureRecognizer(innerPan);
    outer->addGestureRecognizer(outerPan);
    // One delegate is enough: the outer pan has none, and still both run once this one agrees.
    innerPan->setDelegate(together);

    drag({50, 50}, {50, 150});
    EXPECT_GT(innerMoves, 0);
    EXPECT_EQ(outerMoves, 0);  // the inner one took the finger
    together->allow = true;
    // The outer count needs no reset, as it was just shown to be 0.
    innerMoves = 0;
    drag({50, 50}, {50, 150});
    EXPECT_GT(innerMoves, 0);
    EXPECT_EQ(outerMoves, innerMoves);
}

TEST_F(ViewTree, aRecognizerRequiredToFailDecidesFirst) {
    auto outer = View::make(Rect(0, 0, 320, 480)), inner = View::make(Rect(0, 0, 200, 200));
    root->addSubview(outer);
    outer->addSubview(inner);
    Log log;
    // Logs the beginning alone, so the log names each winner once.
    auto sideways = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) log.push_back("sideways");
    });
    sideways->setAllowedDirections(PanDirectionHorizontal);
    auto press = std::make_shared<LongPressGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) log.push_back("press");
    });
    auto any = std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) log.push_back("any");
    });
    inner->addGestureRecognizer(sideways);
    outer->addGestureRecognizer(any);
    // The outer pan, seeing the move first, would take sideways drags too.
    any->requireGestureRecognizerToFail(sideways);
    // Sideways, the inner pan begins and the outer one, which depends on its failure, stays out.
    // The next drag goes down, which the inner pan refuses, and that failure lets the outer one
    // begin.
    drag({50, 50}, {150, 50});
    drag({50, 50}, {50, 150});
    EXPECT_EQ(log, (Log{"sideways", "any"}));

    // A press that must wait for the sideways pan to fail begins only when that pan can no
    // longer begin: when the finger lifts without having moved.
    log.clear();
    outer->addGestureRecognizer(press);
    press->requireGestureRecognizerToFail(sideways);
    dispatchTouch(*root, TouchPhase::Began, {50, 50});
    advance(1);
    EXPECT_TRUE(log.empty());  // its time has come, but the pan is still undecided
    dispatchTouch(*root, TouchPhase::Ended, {50, 50});
    // The lift makes the pan fail, which frees the press to begin and end within the same touch
    // event.
    EXPECT_EQ(log, (Log{"press"}));
    EXPECT_EQ(press->state(), GestureState::Possible);  // ended, and ready for the next touch
}

TEST_F(ViewTree, delegateRefusalsAndControlsKeepTheirTaps) {
    // The two refusals act at different times: shouldReceiveTouch before the recognizer sees the
    // touch, shouldBegin when it is about to recognize.
    struct Gate : GestureRecognizerDelegate {
        bool receive = true, begin = true;
        bool shouldReceiveTouch(GestureRecognizer&, const Touch&) override { return receive; }
        bool shouldBegin(GestureRecognizer&) override { return begin; }
    };
    auto gate = std::make_shared<Gate>();
    auto area = View::make<Recorder>(Rect(0, 0, 200, 200));
    auto button = View::make<Button>(Rect(0, 0, 50, 50));
    root->addSubview(area);
    area->addSubview(button);
    int taps = 0, presses = 0;
    auto tapper = std::make_shared<TapGestureRecognizer>([&](GestureRecognizer&) { ++taps; });
    tapper->setDelegate(gate);
    area->addGestureRecognizer(tapper);
    button->addTarget(ControlEventTouchUpInside, [&](Control&) { ++presses; });

    tap(*root, {100, 100});
    EXPECT_EQ(taps, 1);
    tap(*root, {10, 10});  // the button's own action, not the area's tap
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(presses, 1);
    // Being disabled sends the same point to a different receiver: the press count stays at 1 and
    // the area's tap count rises.
    button->setEnabled(false);  // a disabled button's touches go up to the area; the tap recognizes
    tap(*root, {10, 10});
    EXPECT_EQ(taps, 2);
    EXPECT_EQ(presses, 1);

    area->log.clear();
    gate->receive = false;
    tap(*root, {100, 100});
    gate->receive = true;
    gate->begin = false;
    tap(*root, {100, 100});
    EXPECT_EQ(taps, 2);
    // Both refused taps end normally for the view, with no cancel, because a recognizer that does
    // not recognize takes nothing away.
    EXPECT_EQ(area->log, (std::vector<std::string>{"began", "ended", "began", "ended"}));
}

TEST_F(ViewTree, aPanTakesTheTouchFromAButtonAndOnlyOneRecognizerWins) {
    auto area = View::make(Rect(0, 0, 200, 200));
    auto button = View::make<Button>(Rect(0, 0, 100, 100));
    root->addSubview(area);
    area->addSubview(button);
    std::vector<std::string> events;
    // Records the look of the button at each event rather than the event's name, so the log shows
    // the highlight coming and going.
    button->addTarget(ControlEventAllTouchEvents, [&](Control& c) {
        events.push_back(static_cast<Button&>(c).isHighlighted() ? "highlighted" : "plain");
    });
    int pans = 0, rootPans = 0;
    area->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) ++pans;
    }));
    // Counts calls in any state, so a count of 0 means that this pan never began. The area's pan
    // is nearer to the touched view and wins.
    root->addGestureRecognizer(std::make_shared<PanGestureRecognizer>([&](GestureRecognizer&) { ++rootPans; }));
    drag({50, 50}, {50, 150});
    EXPECT_EQ(pans, 1);
    EXPECT_EQ(rootPans, 0);
    // Touch down highlighted it; the cancel left it plain and sent nothing else.
    EXPECT_EQ(events, (std::vector<std::string>{"highlighted", "plain"}));
    EXPECT_FALSE(button->isHighlighted());
}

// --- Animations ---

TEST_F(ViewTree, animationsApplyAtOnceAndCompleteOnTheClock) {
    auto v = View::make(Rect(0, 0, 10, 10));
    root->addSubview(v);
    std::vector<bool> done;
    // The two times add up: 0.3 + 0.2 = 0.5 s until completion, so nothing is reported at 0.49 and
    // the last 0.01 brings it.
    View::animate(0.3, 0.2, AnimationCurve::Linear, [&] {
        v->setAlpha(0.5);
        v->setFrame(Rect(0, 0, 20, 20));
    }, [&](bool finished) { done.push_back(finished); });
    // The view holds the final values as soon as the block has run. Code that reads them during
    // the animation gets the end state, not one in between.
    EXPECT_EQ(v->alpha(), 0.5);
    EXPECT_EQ(v->frame().size, (Size{20, 20}));
    ASSERT_TRUE(isAnimating(*v));
    const auto running = runningAnimations();
    ASSERT_EQ(running.size(), 1u);
    // Both changes were made in one block, so they form a single running animation with two
    // property flags.
    EXPECT_EQ(running[0].properties, unsigned(AnimatesAlpha | AnimatesGeometry));
    EXPECT_EQ(running[0].curve, AnimationCurve::Linear);
    advance(0.49);
    EXPECT_TRUE(done.empty());
    advance(0.01);
    EXPECT_EQ(done, std::vector{true});
    EXPECT_FALSE(isAnimating(*v));
    EXPECT_FALSE(isAnimating(*root));
}

TEST_F(ViewTree, aNewerAnimationInterruptsOnlyAnimationsOfTheSameProperty) {
    auto v = View::make(), other = View::make();
    root->addSubview(v);
    root->addSubview(other);
    std::vector<std::string> log;
    // Makes a completion that logs whether its animation ran to the end. The name is copied
    // because the parameter is gone by the time the completion runs, while the log is shared by
    // reference.
    auto note = [&](std::string name) {
        return [&log, name](bool finished) { log.push_back(name + (finished ? " done" : " cut")); };
    };
    View::animate(1, [&] { v->setAlpha(0); }, note("fade"));
    View::animate(1, [&] { other->setAlpha(0); }, note("other fade"));
    advance(0.5);
    View::animate(1, [&] { v->setCenter({5, 5}); }, note("move"));  // another property: both run on
    // Moves no time but gives pending callbacks a turn, so an interruption by the move would show
    // up here.
    advance(0);
    EXPECT_TRUE(log.empty());
    View::animate(1, [&] { v->setAlpha(1); }, note("fade back"));  // the same one: the first fade is cut
    EXPECT_TRUE(log.empty());  // the interrupted completion runs on the next turn
    advance(0);
    EXPECT_EQ(log, std::vector<std::string>{"fade cut"});
    // The clock now stands at 1.0, the end of the animations started at 0. The move and the fade
    // back started at 0.5 and end at 1.5.
    advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"fade cut", "other fade done"}));
    advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"fade cut", "other fade done", "move done", "fade back done"}));

    // One that loses part of what it animates ends on time, reporting it did not finish; the
    // view is animating until then.
    log.clear();
    View::animate(1, [&] {
        v->setAlpha(0.5);
        v->setFrame(Rect(0, 0, 10, 10));
    }, note("both"));
    // Takes the alpha away from the animation before it, which keeps the geometry and runs on for
    // its full second.
    View::animate(0.2, [&] { v->setAlpha(0); }, note("quick fade"));
    advance(0.5);
    EXPECT_EQ(log, std::vector<std::string>{"quick fade done"});
    EXPECT_TRUE(isAnimating(*v));
    ASSERT_EQ(runningAnimations().size(), 1u);
    // The flag of the lost property is gone from the running animation, and the one still animated
    // remains.
    EXPECT_EQ(runningAnimations()[0].properties, unsigned(AnimatesGeometry));
    advance(0.5);
    EXPECT_EQ(log, (std::vector<std::string>{"quick fade done", "both cut"}));
    EXPECT_FALSE(isAnimating(*v));

    log.clear();
    // A block that changes nothing still completes after its time and counts as finished.
    View::animate(0.25, [] {}, note("empty"));
    advance(0.25);
    EXPECT_EQ(log, std::vector<std::string>{"empty done"});
}

TEST_F(ViewTree, transitionsReplaceViewsAtOnce) {
    auto from = View::make(), to = View::make(), after = View::make();
    root->addSubview(from);
    root->addSubview(after);
    bool finished = false;
    // The new view takes the old one's place in the list, here index 0 behind the view called
    // after, and the old one leaves the tree before the time has run.
    View::transition(*from, to, 0.4, ViewTransition::CrossDissolve, [&](bool f) { finished = f; });
    ASSERT_EQ(root->subviews().size(), 2u);
    EXPECT_EQ(root->subviews()[0], to);
    EXPECT_EQ(from->superview(), nullptr);
    ASSERT_EQ(runningAnimations().size(), 1u);
    EXPECT_EQ(runningAnimations()[0].transition, ViewTransition::CrossDissolve);
    // The superview counts as animating during a transition, since the change is to its list of
    // subviews.
    EXPECT_TRUE(isAnimating(*root));
    advance(0.4);
    EXPECT_TRUE(finished);
}

}  // namespace
}  // namespace platform
