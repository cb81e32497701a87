#pragma once
// The app's one way of showing a card (a picker, a choice list, a small form) in front of
// everything: a black layer over the whole key window, so it also covers the navigation and tab
// bars, fades from alpha 0 to 0.7 in 0.3 seconds, and the card joins the window, in front of the
// layer, when the fade ends (or at once, when the owner asks so). A card closed before the fade
// ends never shows.
//
// Closing takes the card and the layer away either at once or with the layer fading back to 0
// over 0.3 seconds; the completion runs once both are gone. A tap on the layer closes the card
// only when the presenter is told so (`closesOnLayerTap`; at once, or with the fade when
// `layerTapFades`), then runs `onLayerClose`; otherwise the layer takes the tap and nothing
// happens.
//
// One presenter serves one card slot of its owner and can be shown again and again: the layer is
// made once and kept, its alpha back at 0 after every close. The presenter holds the card it
// shows until it closes; its owner keeps the card between showings.

#include <functional>
#include <memory>

#include "platform/views/core/View.h"

namespace muyou {

class CardPresenter : public std::enable_shared_from_this<CardPresenter> {
public:
    static constexpr double fadeDuration = 0.3;
    static constexpr double dimmedAlpha = 0.7;

    static std::shared_ptr<CardPresenter> create(bool closesOnLayerTap = false);

    // Puts the layer on the key window and starts its fade; the card follows when it ends, or
    // joins the window at once with `cardAtOnce`. Nothing without a key window. Showing while
    // shown replaces the card.
    void present(platform::ViewRef card, bool cardAtOnce = false);
    // Removes the card and the layer, at once or with the layer fading out, then runs
    // `completion` (also when nothing was shown).
    void dismiss(bool animated = false, std::function<void()> completion = {});

    bool closesOnLayerTap = false;
    bool layerTapFades = false;          // a tap on the layer closes with the fade, not at once
    std::function<void()> onLayerClose;  // after a tap on the layer closed the card

    // Shown: between present() and the start of a dismiss().
    bool isPresented() const { return presented_; }
    // The layer, made at the first present(); none before.
    const platform::ViewRef& layer() const { return layer_; }
    const platform::ViewRef& card() const { return card_; }

private:
    CardPresenter() = default;
    void layerTapped();

    platform::ViewRef layer_, card_;
    bool presented_ = false;
    unsigned showing_ = 0;  // counts the showings, so a late fade end finds out it is stale
};

}  // namespace muyou
