/*
 * Runs the life of one modal card: present() dims the key window and adds the card, dismiss()
 * undoes both, and a tap on the layer can lead into dismiss(). Both raise showing_, and a fade
 * keeps the number it started with, so its end can tell whether a later call has taken over. The
 * blocks hold the presenter weakly, which needs a std::shared_ptr owner; create() provides it.
 */
#include "ui/overlays/CardPresenter.h"

#include "platform/views/core/Application.h"
#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Window.h"

namespace muyou {

using namespace platform;

std::shared_ptr<CardPresenter> CardPresenter::create(bool closesOnLayerTap) {
    auto presenter = std::shared_ptr<CardPresenter>(new CardPresenter());
    presenter->closesOnLayerTap = closesOnLayerTap;
    return presenter;
}

void CardPresenter::present(ViewRef card, bool cardAtOnce) {
    Window* window = Application::shared().keyWindow();
    if (!window || !card) return;
    if (card_ && card_ != card) card_->removeFromSuperview();
    card_ = std::move(card);
    if (!layer_) {
        layer_ = View::make<View>();
        layer_->setBackgroundColor(Color::black());
        // A strong hold would close a cycle from presenter to layer to recogniser to block.
        const std::weak_ptr<CardPresenter> weak = weak_from_this();
        auto tap = std::make_shared<TapGestureRecognizer>([weak](GestureRecognizer& recognizer) {
            if (recognizer.state() != GestureState::Ended) return;
            if (auto self = weak.lock()) self->layerTapped();
        });
        layer_->addGestureRecognizer(tap);
    }
    layer_->setFrame(window->bounds());
    layer_->setAlpha(0);
    window->addSubview(layer_);
    presented_ = true;
    const unsigned showing = ++showing_;
    if (cardAtOnce) window->addSubview(card_);
    const std::weak_ptr<CardPresenter> weak = weak_from_this();
    View::animate(fadeDuration, [layer = layer_] { layer->setAlpha(dimmedAlpha); }, [weak, showing, cardAtOnce](bool) {
        if (cardAtOnce) return;  // the card is on the window already; adding it again would lift it
        auto self = weak.lock();
        // Shown, closed and shown again within one fade, showing_ goes 1, 2, 3: the first fade's
        // end still carries 1 and must not add the card early.
        if (!self || !self->presented_ || self->showing_ != showing || !self->card_) return;
        Window* keyWindow = Application::shared().keyWindow();
        if (keyWindow && self->layer_->superview() == keyWindow) keyWindow->addSubview(self->card_);
    });
}

void CardPresenter::dismiss(bool animated, std::function<void()> completion) {
    presented_ = false;
    const unsigned showing = ++showing_;
    const auto layer = layer_;
    // card_ is emptied before the completion runs, so a card presented from there is not cleared
    // again.
    const auto card = std::exchange(card_, nullptr);
    if (!animated || !layer || !layer->superview()) {
        if (card) card->removeFromSuperview();
        if (layer) {
            layer->removeFromSuperview();
            layer->setAlpha(0);
        }
        if (completion) completion();
        return;
    }
    const std::weak_ptr<CardPresenter> weak = weak_from_this();
    View::animate(fadeDuration, [layer] { layer->setAlpha(0); },
                  [weak, showing, layer, card, completion = std::move(completion)](bool) {
                      if (card) card->removeFromSuperview();
                      // A present() during the fade took the layer again: leave it on the window.
                      auto self = weak.lock();
                      if (!self || self->showing_ == showing) layer->removeFromSuperview();
                      if (completion) completion();
                  });
}

void CardPresenter::layerTapped() {
    if (!closesOnLayerTap || !presented_) return;
    // onLayerClose may drop the owner's hold on the presenter. It runs as soon as dismiss()
    // returns, so with layerTapFades the layer may still be fading.
    const auto keep = shared_from_this();
    dismiss(layerTapFades);
    if (onLayerClose) onLayerClose();
}

}  // namespace muyou
