#include "platform/core/LazyLibrary.h"

#include <dlfcn.h>

namespace platform::detail {

void* openLazyLibrary(const char* file, std::string& error) {
    void* library = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        error = std::string("cannot load ") + file + ": " + (why ? why : "unknown error");
    }
    return library;
}

void* lazySymbol(void* library, const char* file, const char* name, std::string& error) {
    void* symbol = ::dlsym(library, name);
    if (!symbol) error = std::string(file) + " has no " + name;
    return symbol;
}

}  // namespace platform::detail
