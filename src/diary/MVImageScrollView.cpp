#include "diary/MVImageScrollView.h"

#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/Screen.h"

namespace muyou {

MVImageScrollView::MVImageScrollView(const platform::Rect& frame) : ScrollView(frame) {
    const double width = platform::Screen::main().points.width;
    imageView = platform::View::make<platform::ImageView>(platform::Rect(10, 0, width - 20, frame.height()));
    imageView->setContentMode(platform::ContentMode::ScaleAspectFit);
    imageView->setUserInteractionEnabled(true);
    // The tap finds its page through the image view's superview, so no page is held by it.
    imageView->addGestureRecognizer(std::make_shared<platform::TapGestureRecognizer>([](platform::GestureRecognizer& tap) {
        auto* page = tap.view() ? dynamic_cast<MVImageScrollView*>(tap.view()->superview()) : nullptr;
        if (page && page->successBlock) page->successBlock();
    }));
    addSubview(imageView);
}

}  // namespace muyou
