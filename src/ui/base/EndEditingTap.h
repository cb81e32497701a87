#pragma once
// The tap that puts the keyboard away on a form: a tap recogniser on `area` that runs
// `endEditing` on a tap anywhere inside it, except on a text field or a text view, which takes
// the tap to begin editing itself.

#include <functional>
#include <memory>

#include "platform/views/core/GestureRecognizer.h"
#include "platform/views/core/View.h"

namespace muyou {

std::shared_ptr<platform::TapGestureRecognizer> addEndEditingTap(platform::View& area,
                                                                 std::function<void()> endEditing);

}  // namespace muyou
