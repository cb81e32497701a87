#pragma once
// One page of the diary photo browser: a scroll view around one image view that the owner
// zooms (it sets the limits and names the image view as the view to zoom). The image view is
// (10, 0, screen width - 20, the page's height), shows its image whole (aspect fit) and takes
// touches: a tap on it calls successBlock when one is set.

#include <functional>
#include <memory>
#include <string>

#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"

namespace muyou {

class MVImageScrollView : public platform::ScrollView {
public:
    explicit MVImageScrollView(const platform::Rect& frame);
    std::string className() const override { return "MVImageScrollView"; }

    std::shared_ptr<platform::ImageView> imageView;
    std::function<void()> successBlock;
};

}  // namespace muyou
