/*
 * Fills the table of SDL function pointers from a library opened at run time. The load runs once,
 * and later calls get its stored result, good or bad.
 */
#include "desktop/SdlLibrary.h"

#include <dlfcn.h>

#include <type_traits>

namespace platform::desktop {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

bool load(SdlFunctions& f, std::string& error) {
    // Kept loaded for the rest of the process: SDL keeps threads and handlers of its own.
    void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        error = std::string("cannot load the window's library: ") + (why ? why : kLibrary);
        return false;
    }
    auto find = [&](const char* name, auto& slot) {
        void* symbol = ::dlsym(library, name);
        if (!symbol) error = std::string(kLibrary) + " has no " + name;
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
        return symbol != nullptr;
    };
// Expands to a chain such as && find("SDL_Init", f.Init) && find("SDL_Quit", f.Quit), so the
// look-up stops at the first missing name and error names that one.
#define MUYOU_SDL_FIND(name) &&find("SDL_" #name, f.name)
    return true MUYOU_SDL_FUNCTIONS(MUYOU_SDL_FIND);
#undef MUYOU_SDL_FIND
}

}  // namespace

const SdlFunctions* sdl(std::string& error) {
    static SdlFunctions functions;
    static std::string failure;
    // A failed load is not tried again.
    static const bool loaded = load(functions, failure);
    if (!loaded) error = failure;
    return loaded ? &functions : nullptr;
}

}  // namespace platform::desktop
