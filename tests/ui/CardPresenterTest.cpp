// The card presenter: the black layer fading in on the key window, the card after the fade, the
// closes at once and animated, and the layer tap that closes only when the presenter says so.

#include <gtest/gtest.h>

#include "platform/testing/ui/UIFixture.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Window.h"
#include "ui/overlays/CardPresenter.h"

namespace muyou::test {
namespace {

using platform::Rect;
using platform::View;

class CardPresenterTest : public platform::test::ScreenFixture {
protected:
    std::shared_ptr<View> makeCard() {
        // The card covers x from 50 to 325 and y from 199.5 to 467.5. The tap test relies on these
        // edges to hit or miss it.
        auto card = View::make(Rect(50, 199.5, 275, 268));
        card->setBackgroundColor(platform::Color::whiteColor());
        return card;
    }
    platform::Window* keyWindow() const { return platform::Application::shared().keyWindow(); }
};

TEST_F(CardPresenterTest, theLayerFadesToSevenTenthsAndTheCardFollowsWhenTheFadeEnds) {
    auto presenter = CardPresenter::create();
    auto card = makeCard();
    presenter->present(card);
    ASSERT_TRUE(presenter->layer());
    EXPECT_EQ(presenter->layer()->superview(), keyWindow());
    EXPECT_EQ(presenter->layer()->frame(), keyWindow()->bounds());
    EXPECT_EQ(presenter->layer()->backgroundColor(), std::optional(platform::Color::black()));
    EXPECT_TRUE(presenter->isPresented());
    // Presenting puts the layer on the window at once, while the card has no superview until the
    // fade ends.
    EXPECT_FALSE(card->superview());
    advance(0.29);
    EXPECT_FALSE(card->superview());
    // The two steps bracket the end of the fade: at 0.29 s the card is still absent, at 0.31 s it
    // is there. A changed fade length must stay between them or the waits in the other tests break
    // too.
    advance(0.02);
    EXPECT_DOUBLE_EQ(presenter->layer()->alpha(), 0.7);
    ASSERT_EQ(card->superview(), keyWindow());
    // In front of the layer.
    const auto& subviews = keyWindow()->subviews();
    // Subviews are ordered from back to front, so the last one is drawn on top.
    EXPECT_EQ(subviews.back().get(), card.get());
}

TEST_F(CardPresenterTest, closingTakesCardAndLayerAwayAtOnceOrAfterTheFadeAndThenCompletes) {
    struct Case {
        const char* name;
        bool animated;
    } cases[] = {{"at once", false}, {"animated", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto presenter = CardPresenter::create();
        auto card = makeCard();
        presenter->present(card);
        advance(0.31);
        int completions = 0;
        presenter->dismiss(c.animated, [&] { ++completions; });
        // The presenter stops counting as presented when dismiss is called, even while an animated
        // close still has its views on the window.
        EXPECT_FALSE(presenter->isPresented());
        if (c.animated) {
            EXPECT_EQ(completions, 0);
            EXPECT_TRUE(presenter->layer()->superview());
            advance(0.31);
        }
        EXPECT_EQ(completions, 1);
        EXPECT_FALSE(card->superview());
        EXPECT_FALSE(presenter->layer()->superview());
        EXPECT_DOUBLE_EQ(presenter->layer()->alpha(), 0);
        // A further second would let a leftover fade callback run; the count must stay at one.
        advance(1);
        EXPECT_EQ(completions, 1);
    }
}

TEST_F(CardPresenterTest, aCardClosedBeforeTheFadeEndsNeverShows) {
    auto presenter = CardPresenter::create();
    auto card = makeCard();
    presenter->present(card);
    advance(0.1);
    presenter->dismiss(false);
    // This runs past the moment at which the card would have been added, so a pending end of the
    // fade must not bring it back.
    advance(1);
    EXPECT_FALSE(card->superview());
    EXPECT_FALSE(presenter->layer()->superview());

    // Shown again, the same layer serves.
    const auto layer = presenter->layer();
    presenter->present(card);
    EXPECT_EQ(presenter->layer(), layer);
    advance(0.31);
    EXPECT_EQ(card->superview(), keyWindow());
}

TEST_F(CardPresenterTest, aTapOnTheLayerClosesOnlyWhenThePresenterIsToldSo) {
    for (const bool closes : {false, true}) {
        SCOPED_TRACE(closes);
        auto presenter = CardPresenter::create(closes);
        int closed = 0;
        presenter->onLayerClose = [&] { ++closed; };
        auto card = makeCard();
        presenter->present(card);
        advance(0.31);
        // This point lies left of the card and above it, so the tap meets the layer.
        ui.tapAt({20, 100});
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(closed, closes ? 1 : 0);
        EXPECT_EQ(card->superview() == nullptr, closes);
        EXPECT_EQ(presenter->layer()->superview() == nullptr, closes);
        // In the closing round the card is already gone by now, and the count must stay at one.
        ui.tapAt({187, 300});  // on the card: never a close
        ASSERT_TRUE(ui.settle());
        EXPECT_EQ(closed, closes ? 1 : 0);
        // In the first round the card is still up, and this takes it off the window before the
        // next presenter starts.
        presenter->dismiss(false);
    }
}

}  // namespace
}  // namespace muyou::test
