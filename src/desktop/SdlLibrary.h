#pragma once
// The window's library, SDL 2, loaded only when a window opens: a run without a window (headless,
// the tests) never loads it, nor the display, input and sound libraries it brings along. The few
// functions the window and its sound devices (desktop/SdlAudio.h) call are looked up once, by
// name, into a table of pointers typed after SDL's own declarations (the header is read for its
// types only; nothing links to SDL).

#include <string>

#include <SDL.h>

namespace platform::desktop {

// The functions the window and its sound devices call, without their "SDL_" prefix: one list for
// the table and its look-up.
#define MUYOU_SDL_FUNCTIONS(X)                                                                      \
    X(Init) X(Quit) X(QuitSubSystem) X(GetError) X(CreateWindow) X(DestroyWindow) X(HideWindow)     \
    X(CreateRenderer) X(DestroyRenderer) X(CreateTexture) X(DestroyTexture) X(UpdateTexture)        \
    X(RenderClear) X(RenderCopy) X(RenderPresent) X(RenderReadPixels) X(PollEvent) X(PeepEvents)    \
    X(StartTextInput) X(StopTextInput)                                                              \
    X(InitSubSystem) X(GetCurrentAudioDriver) X(GetNumAudioDevices) X(OpenAudioDevice)              \
    X(CloseAudioDevice) X(PauseAudioDevice) X(QueueAudio)

struct SdlFunctions {
#define MUYOU_SDL_SLOT(name) decltype(&::SDL_##name) name = nullptr;
    MUYOU_SDL_FUNCTIONS(MUYOU_SDL_SLOT)
#undef MUYOU_SDL_SLOT
};

// The functions, the library loaded on the first call and kept for the process; none, with
// `error` saying why, when the library or one of its functions cannot be found.
const SdlFunctions* sdl(std::string& error);

}  // namespace platform::desktop
