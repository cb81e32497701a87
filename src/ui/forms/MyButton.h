#pragma once
// A button that carries a block taking one integer: the cell that makes it sets the block, and
// the screen that owns the row calls it (the like buttons: 1 after a like, -1 after an unlike).

#include <functional>
#include <string>

#include "platform/views/controls/Button.h"

namespace muyou {

class MyButton : public platform::Button {
public:
    using Button::Button;
    std::string className() const override { return "MyButton"; }

    std::function<void(int change)> myButtonBlock;
};

}  // namespace muyou
