#pragma once
// The poster's feedback on the key window: a full-window progress HUD while it posts, the shared
// status HUD for an error mark, and a toast above the window's bottom. The app installs it once
// at start-up; tests of screens that post install it in their fixture.

#include <memory>

#include "net/PostFeedback.h"

namespace muyou {

std::shared_ptr<PostFeedback> makeWindowPostFeedback();
// Installs makeWindowPostFeedback() as every poster's feedback.
void installWindowPostFeedback();

}  // namespace muyou
