#include <gtest/gtest.h>

#include "platform/testing/Fixture.h"
#include "platform/views/core/Animation.h"
#include "platform/views/controls/Label.h"
#include "platform/views/lists/TableViewCell.h"
#include "platform/views/screens/ViewController.h"
#include "ui/base/ViewUtil.h"

using namespace muyou;
using platform::Label;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::View;
using platform::ViewRef;

namespace {

struct Card : View {
    std::string className() const override { return "Card"; }
};

// A card and a cell that build their labels with addSubview.
struct LabelledCard : View {
    std::shared_ptr<Label> title;
};
struct LabelledCell : platform::TableViewCell {
    std::shared_ptr<Label> title;
};

// A view that takes keyboard input, to be first responder.
struct Field : View {
    bool canBecomeFirstResponder() const override { return true; }
};

}  // namespace

TEST(ViewUtil, settersChangeOnlyWhatTheyName) {
    struct Case {
        const char* name;
        std::function<void(View&)> set;
        Rect frame;  // from (0, 0, 40, 20)
    };
    const Case cases[] = {
        {"setX moves the centre", [](View& v) { setX(v, 100); }, {80, 0, 40, 20}},
        {"setY moves the centre", [](View& v) { setY(v, 50); }, {0, 40, 40, 20}},
        {"setCenterX", [](View& v) { setCenterX(v, 10); }, {-10, 0, 40, 20}},
        {"setCenterY", [](View& v) { setCenterY(v, 10); }, {0, 0, 40, 20}},
        {"setLeft", [](View& v) { setLeft(v, 7); }, {7, 0, 40, 20}},
        {"setTop", [](View& v) { setTop(v, 7); }, {0, 7, 40, 20}},
        {"setRight moves the view", [](View& v) { setRight(v, 320); }, {280, 0, 40, 20}},
        {"setBottom moves the view", [](View& v) { setBottom(v, 480); }, {0, 460, 40, 20}},
        {"setWidth", [](View& v) { setWidth(v, 100); }, {0, 0, 100, 20}},
        {"setHeight", [](View& v) { setHeight(v, 5); }, {0, 0, 40, 5}},
        {"setSize", [](View& v) { setSize(v, {1, 2}); }, {0, 0, 1, 2}},
        {"setOrigin", [](View& v) { setOrigin(v, {3, 4}); }, {3, 4, 40, 20}},
        {"setLeftRight", [](View& v) { setLeftRight(v, 10, 110); }, {10, 0, 100, 20}},
        {"setWidthRight", [](View& v) { setWidthRight(v, 50, 200); }, {150, 0, 50, 20}},
        {"setTopBottom", [](View& v) { setTopBottom(v, 5, 25); }, {0, 5, 40, 20}},
        {"setHeightBottom", [](View& v) { setHeightBottom(v, 30, 100); }, {0, 70, 40, 30}},
        {"setBoundsWidth keeps the centre", [](View& v) { setBoundsWidth(v, 80); }, {-20, 0, 80, 20}},
        {"setBoundsSize keeps the centre", [](View& v) { setBoundsSize(v, {20, 10}); }, {10, 5, 20, 10}},
    };
    for (const Case& c : cases) {
        View view(Rect(0, 0, 40, 20));
        c.set(view);
        EXPECT_EQ(view.frame(), c.frame) << c.name;
    }
}

TEST(ViewUtil, xIsTheCentreAndLeftTheFrame) {
    View view(Rect(0, 0, 40, 20));
    setX(view, 100);
    EXPECT_EQ(x(view), 100);
    EXPECT_EQ(centerX(view), 100);
    EXPECT_EQ(left(view), 80);
    EXPECT_EQ(right(view), 120);
    setWidth(view, 100);
    setRight(view, 320);
    EXPECT_EQ(left(view), 220);
    EXPECT_EQ(y(view), 10);
    EXPECT_EQ(bottom(view), 20);
    EXPECT_EQ(contentBounds(view), (Rect(0, 0, 100, 20)));
    EXPECT_EQ(contentCenter(view), (Point{50, 10}));
}

TEST(ViewUtil, pointsInTheWindow) {
    auto top = View::make(Rect(0, 0, 320, 480));
    auto parent = View::make(Rect(10, 20, 200, 200));
    auto child = View::make(Rect(5, 5, 30, 40));
    top->addSubview(parent);
    parent->addSubview(child);
    EXPECT_EQ(originPointInWindow(*child), (Point{15, 25}));
    EXPECT_EQ(maxPointInWindow(*child), (Point{45, 65}));
}

// root(1) -> [a(2, Label), b(2) -> [c(3, Label), d(2, Label)]]
class ViewSearch : public ::testing::Test {
protected:
    void SetUp() override {
        root->setTag(1), a->setTag(2), b->setTag(2), c->setTag(3), d->setTag(2);
        root->addSubview(a);
        root->addSubview(b);
        b->addSubview(c);
        b->addSubview(d);
    }
    ViewRef root = View::make();
    std::shared_ptr<Label> a = View::make<Label>();
    ViewRef b = View::make();
    std::shared_ptr<Label> c = View::make<Label>(), d = View::make<Label>();
};

TEST_F(ViewSearch, subtreeInOrderWithTheViewItself) {
    EXPECT_EQ(viewsWithTag(*root, 2), (std::vector<View*>{a.get(), b.get(), d.get()}));
    EXPECT_EQ(viewsWithTag(*root, 1), (std::vector<View*>{root.get()}));
    EXPECT_EQ(viewsWithTag<Label>(*root, 2), (std::vector<Label*>{a.get(), d.get()}));
    EXPECT_EQ(viewsOfClass<Label>(*root), (std::vector<Label*>{a.get(), c.get(), d.get()}));
    EXPECT_EQ(viewWithTag<Label>(*root, 2), a.get());
    EXPECT_EQ(viewWithTag<Label>(*b, 2), d.get());
    EXPECT_EQ(viewWithTag<Label>(*a, 2), a.get());
    EXPECT_EQ(viewOfClass<Label>(*b), c.get());
    EXPECT_EQ(viewMatchingPredicate(*root, [](View& v) { return v.tag() == 3; }), c.get());
    EXPECT_EQ(viewWithTag(*root, 9), nullptr);
    EXPECT_TRUE(viewsWithTag(*root, 9).empty());
}

TEST_F(ViewSearch, superviewChainStartsAtTheViewItself) {
    EXPECT_EQ(firstSuperviewOfClass<Label>(*c), c.get());
    EXPECT_EQ(firstSuperviewWithTag(*c, 2), b.get());
    EXPECT_EQ(firstSuperviewWithTag<Label>(*d, 2), d.get());
    EXPECT_EQ(firstSuperviewWithTag<Label>(*c, 1), nullptr);
    EXPECT_FALSE(viewOrAnySuperviewIsKindOfClass<Label>(*b));
    EXPECT_TRUE(viewOrAnySuperviewMatchesPredicate(*d, [](View& v) { return v.tag() == 1; }));

    EXPECT_TRUE(isSuperviewOfView(*c, *c));
    EXPECT_TRUE(isSuperviewOfView(*c, *b));
    EXPECT_TRUE(isSuperviewOfView(*c, *root));
    EXPECT_FALSE(isSuperviewOfView(*b, *c));
    EXPECT_TRUE(isSubviewOfView(*b, *c));
    EXPECT_FALSE(isSubviewOfView(*c, *b));
}

TEST(ViewUtil, firstViewControllerAndFirstResponder) {
    auto screen = platform::ViewController::make();
    const ViewRef& rootView = screen->view();
    auto inner = View::make();
    auto field = View::make<Field>();
    rootView->addSubview(inner);
    inner->addSubview(field);
    EXPECT_EQ(firstViewController(*rootView), screen.get());
    EXPECT_EQ(firstViewController(*field), screen.get());
    EXPECT_EQ(firstViewController(*View::make()), nullptr);

    EXPECT_EQ(firstResponder(*rootView), nullptr);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(firstResponder(*rootView), field.get());
    EXPECT_EQ(firstResponder(*field), field.get());
    field->resignFirstResponder();
}

TEST(ViewUtil, missingNibIsLookedForOnceWhileItsCacheEntryLasts) {
    const platform::Bundle& bundle = platform::Bundle::main();
    const std::string key = bundle.identifier() + ".Card";
    nibCache().removeObject(key);
    EXPECT_EQ(instanceWithNibName<Card>()->className(), "Card");

    platform::Responder* seenOwner = nullptr;
    registerNib(bundle, "Card", [&](platform::Responder* owner) {
        seenOwner = owner;
        return std::vector<ViewRef>{View::make<Label>(), View::make()};
    });
    EXPECT_EQ(instanceWithNibName<Card>()->className(), "Card") << "the miss is cached";
    nibCache().removeObject(key);  // as under memory pressure
    View owner;
    ViewRef loaded = instanceWithNibName<Card>("", nullptr, &owner);
    EXPECT_EQ(loaded->className(), "Label");
    EXPECT_EQ(seenOwner, &owner);
    EXPECT_NE(instanceWithNibName<Card>(), loaded) << "a fresh view each time";

    registerNib(bundle, "Empty", [](platform::Responder*) { return std::vector<ViewRef>{}; });
    EXPECT_EQ(instanceWithNibName("Empty"), nullptr);
}

TEST(ViewUtil, loadedContentsTakeTheViewsBoundsOrGiveItTheirSize) {
    registerNib(platform::Bundle::main(), "Panel",
                [](platform::Responder*) { return std::vector<ViewRef>{View::make(Rect(0, 0, 30, 40))}; });
    View empty;
    loadContentsWithNibName(empty, "Panel");
    EXPECT_EQ(size(empty), (Size{30, 40}));
    ASSERT_EQ(empty.subviews().size(), 1u);

    View sized(Rect(5, 5, 100, 60));
    loadContentsWithNibName(sized, "Panel");
    ASSERT_EQ(sized.subviews().size(), 1u);
    EXPECT_EQ(sized.subviews()[0]->frame(), (Rect(0, 0, 100, 60)));

    View plain(Rect(0, 0, 10, 10));
    loadContentsWithNibName(plain, "NoSuchNib");
    ASSERT_EQ(plain.subviews().size(), 1u) << "a plain view stands in";
    EXPECT_EQ(plain.subviews()[0]->className(), "View");
}

class ViewUtilClock : public platform::test::Fixture {};

TEST_F(ViewUtilClock, crossfadeRunsItsCompletionAfterTheDuration) {
    auto view = View::make();
    bool done = false;
    crossfadeWithDuration(*view, 0.3, [&] { done = true; });
    EXPECT_TRUE(platform::isAnimating(*view));
    advance(0.29);
    EXPECT_FALSE(done);
    advance(0.02);
    EXPECT_TRUE(done);
}

TEST(ViewUtil, centringHandsHalfTheDifferenceToTheCentre) {
    auto parent = View::make(Rect(0, 0, 320, 480));
    auto child = View::make(Rect(0, 0, 100, 80));
    parent->addSubview(child);
    alignHorizontal(*child);
    alignVertical(*child);
    EXPECT_EQ(child->center(), (Point{110, 200}));

    struct Holder : View {
        std::shared_ptr<Label> title;
    };
    Holder holder;
    auto made = addSubview(holder, &Holder::title);
    EXPECT_EQ(holder.title, made);
    EXPECT_EQ(made->superview(), &holder);
}

TEST(ViewUtil, addSubviewPutsTheNewViewIntoACellsContentView) {
    LabelledCard card;
    auto onCard = addSubview(card, &LabelledCard::title);
    EXPECT_EQ(card.title, onCard);
    EXPECT_EQ(onCard->superview(), &card);

    auto cell = std::make_shared<LabelledCell>();
    auto inCell = addSubview(*cell, &LabelledCell::title);
    EXPECT_EQ(cell->title, inCell);
    EXPECT_EQ(inCell->superview(), &cell->contentView());
}
