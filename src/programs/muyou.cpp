// The 沐柚 app as a desktop program: in a window of the phone's size, or headless from a
// script (muyou --help). A script's `open` reaches the screens no control opens yet.

#include <memory>

#include "app/AppDelegate.h"
#include "app/UnlinkedScreens.h"
#include "desktop/DesktopApp.h"

int main(int argc, char** argv) {
    return platform::desktop::desktopMain(
        argc, argv, [] { return std::make_shared<muyou::AppDelegate>(); }, muyou::openUnlinkedScreen);
}
