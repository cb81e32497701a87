// The 沐柚 app as a desktop program: in a window of the phone's size, or headless from a
// script (muyou --help).

#include <memory>

#include "app/AppDelegate.h"
#include "desktop/DesktopApp.h"

int main(int argc, char** argv) {
    return platform::desktop::desktopMain(argc, argv, [] { return std::make_shared<muyou::AppDelegate>(); });
}
