#include "ui/base/EndEditingTap.h"

#include "platform/views/controls/TextField.h"
#include "platform/views/controls/TextView.h"

namespace muyou {

namespace {

// Leaves out the touches that begin on a text input or inside one.
class SparesTextInputs : public platform::GestureRecognizerDelegate {
public:
    bool shouldReceiveTouch(platform::GestureRecognizer&, const platform::Touch& touch) override {
        for (const platform::View* view = touch.view; view; view = view->superview()) {
            if (dynamic_cast<const platform::TextField*>(view) || dynamic_cast<const platform::TextView*>(view)) {
                return false;
            }
        }
        return true;
    }
};

}  // namespace

std::shared_ptr<platform::TapGestureRecognizer> addEndEditingTap(platform::View& area,
                                                                 std::function<void()> endEditing) {
    auto spares = std::make_shared<SparesTextInputs>();
    // The action keeps the delegate alive for as long as the recogniser lives.
    auto tap = std::make_shared<platform::TapGestureRecognizer>(
        [endEditing = std::move(endEditing), spares](platform::GestureRecognizer&) { endEditing(); });
    tap->setDelegate(spares);
    area.addGestureRecognizer(tap);
    return tap;
}

}  // namespace muyou
