#pragma once
// The profile wizard's next bar: one custom button filling the bar, accent RGB (126, 206, 244)
// behind the white title "下一步". A tap (touch up inside) calls the click block when one is
// set, else does nothing. The owner may retitle the button.

#include <functional>
#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/core/View.h"

namespace muyou {

class NextButtonView : public platform::View {
public:
    using ClickBlock = std::function<void()>;

    NextButtonView(const platform::Rect& frame, ClickBlock clickSuccess);
    std::string className() const override { return "NextButtonView"; }

    std::shared_ptr<platform::Button> nextBtn;
    ClickBlock clickBlock;

    void doNextBtnAction();
};

}  // namespace muyou
