#include "desktop/MouseInput.h"

#include <cmath>
#include <string>

#include "desktop/SdlLibrary.h"

namespace platform::desktop::mouse {

namespace {

bool queue(SDL_Event& event) {
    std::string error;
    const SdlFunctions* f = sdl(error);
    return f && f->PushEvent(&event) == 1;
}

bool button(Uint32 type, int x, int y) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x, event.button.y = y;
    return queue(event);
}

}  // namespace

bool press(int x, int y) {
    return button(SDL_MOUSEBUTTONDOWN, x, y);
}

bool moveTo(int x, int y, bool held) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = held ? SDL_BUTTON_LMASK : 0;
    event.motion.x = x, event.motion.y = y;
    return queue(event);
}

bool release(int x, int y) {
    return button(SDL_MOUSEBUTTONUP, x, y);
}

bool turnWheel(int x, int y, double notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    event.wheel.y = static_cast<Sint32>(std::trunc(notches));
    event.wheel.preciseY = static_cast<float>(notches);
    event.wheel.mouseX = x, event.wheel.mouseY = y;
    return queue(event);
}

}  // namespace platform::desktop::mouse
