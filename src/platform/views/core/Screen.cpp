#include "platform/views/core/Screen.h"

#include <cstdlib>

namespace platform {

double Screen::systemVersionNumber() const {
    return std::strtod(systemVersion.c_str(), nullptr);
}

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

void Screen::setMain(Screen screen) {
    main() = std::move(screen);
}

}  // namespace platform
