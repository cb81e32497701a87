#pragma once
// The grey bar at the bottom of editing screens: background RGB (245, 245, 245) holding one
// "保存" button at (30, 51), the screen's width less 60 wide and 40 high, filled with the accent
// colour and rounded by 5. The owner retitles the button and adds its own action; the bar's
// frame is the caller's.

#include <memory>
#include <string>

#include "platform/views/controls/Button.h"
#include "platform/views/core/View.h"

namespace muyou {

class MVSaveButtonView : public platform::View {
public:
    explicit MVSaveButtonView(const platform::Rect& frame = {});
    std::string className() const override { return "MVSaveButtonView"; }

    std::shared_ptr<platform::Button> button;
};

}  // namespace muyou
