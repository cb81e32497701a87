/*
 * Builds SDL mouse events by hand and puts them on SDL's queue. A press and a release share one
 * button event builder, while a move and a wheel turn fill their own event. All of them end in
 * queue(), which sets the time stamp and tells whether SDL took the event. Positions pass through
 * as given, without scaling.
 */
#include "desktop/MouseInput.h"

#include <chrono>
#include <cmath>
#include <string>

#include "desktop/SdlLibrary.h"
#include "platform/core/RunLoop.h"

namespace platform::desktop::mouse {

namespace {

// Queued as it stands: SDL_PushEvent would stamp it with SDL's own clock, SDL_PeepEvents keeps
// the time it carries.
bool queue(SDL_Event& event, std::optional<double> at) {
    std::string error;
    const SdlFunctions* f = sdl(error);
    if (!f) return false;
    // Given `at` 2.5 the event is stamped 2500; without `at`, the main loop's clock is read here.
    const double seconds =
        at.value_or(std::chrono::duration<double>(RunLoop::main().clock().monotonic().time_since_epoch()).count());
    // SDL's milliseconds, which wrap around as SDL's own do.
    event.common.timestamp = static_cast<Uint32>(std::llround(seconds * 1000));
    return f->PeepEvents(&event, 1, SDL_ADDEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
}

bool button(Uint32 type, int x, int y, std::optional<double> at) {
    SDL_Event event{};
    event.type = type;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.button.clicks = 1;
    event.button.x = x, event.button.y = y;
    return queue(event, at);
}

}  // namespace

bool press(int x, int y, std::optional<double> at) {
    return button(SDL_MOUSEBUTTONDOWN, x, y, at);
}

bool moveTo(int x, int y, bool held, std::optional<double> at) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = held ? SDL_BUTTON_LMASK : 0;
    event.motion.x = x, event.motion.y = y;
    return queue(event, at);
}

bool release(int x, int y, std::optional<double> at) {
    return button(SDL_MOUSEBUTTONUP, x, y, at);
}

bool turnWheel(int x, int y, double notches) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    // The whole notches go into the integer field and the exact turn into preciseY: -1.5 gives -1
    // and -1.5, 0.4 gives 0 and 0.4.
    event.wheel.y = static_cast<Sint32>(std::trunc(notches));
    event.wheel.preciseY = static_cast<float>(notches);
    event.wheel.mouseX = x, event.wheel.mouseY = y;
    return queue(event, std::nullopt);
}

}  // namespace platform::desktop::mouse
