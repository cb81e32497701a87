#pragma once
// The desktop shell: shows the application's key window in an SDL window of the device's size
// (Screen::main() in points, times the window's scale) and works it with the mouse and the
// keyboard, as a person works the phone with a finger:
// - a press, moves with the button held and the release are one touch (a click is a tap, a drag
//   a pan), at the pointer's place in points, also beyond the window's edges; a touch whose
//   release never came ends where it was last seen at the next press or buttonless move; each
//   event of a touch keeps the time SDL stamped it with, so that the moves of a frame, handled
//   back to back, still tell how fast the hand went;
// - the wheel scrolls the scroll view under the pointer, within its content (a picker's wheel
//   turns a row a notch and rests on it);
// - typed text goes key by key to the first responder through the on-screen keyboard shown for
//   it (so a letter on a number pad types nothing), Backspace is its delete key, Return its
//   return key;
// - F2 holds the phone to the ear, and takes it away again at the next press: the proximity
//   sensor reads near or far while it is monitoring (on a device profile with the sensor; the
//   sensor's state follows the hand as soon as monitoring turns on);
// - closing the window ends the application: it is told it terminates (the defaults are then
//   written) and the main loop stops.
//
// SDL is loaded when the first window opens (desktop/SdlLibrary.h), so a run without one never
// loads it. startSound() makes the window's run record and play voice through SDL's audio
// (desktop/SdlAudio.h); closing the window silences every device.
//
// The main run loop stays the program's loop: pump() polls SDL's events and draws, and start()
// calls it from a repeating timer about 60 times a second. A frame is drawn (the view tree by the
// snapshot renderer into an image, then onto the window) only when the screen may look
// different: something on it changed (sceneDigest), it moves (an animation, the keyboard
// sliding, a scroll), or the window was exposed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Geometry.h"
#include "platform/core/RunLoop.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace platform {
class View;
}  // namespace platform

namespace platform::desktop {

struct SdlFunctions;
class SdlAudio;

// A fingerprint of what the renderer would draw of `root`'s tree: the views, their geometry,
// scroll offsets, visibility, colours, texts, images and first responder. Two equal digests mean
// the same picture, as far as cheap state tells.
std::uint64_t sceneDigest(const View& root);

// Whether something on screen is moving: an animation, the keyboard sliding, a scroll view
// decelerating or scrolling animated.
bool sceneIsMoving(const View& root);

class DesktopWindow {
public:
    // Opens the window; none, with `error` set, when SDL cannot (no display).
    static std::unique_ptr<DesktopWindow> open(double scale, std::string& error);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Polls SDL about 60 times a second on the main loop's clock, from now until closed.
    void start();
    // Handles the events waiting, then draws a frame if the screen may look different.
    void pump();
    // Recordings and playbacks from now on use the machine's sound devices where it has them.
    void startSound();
    // The sound devices, once started.
    SdlAudio* sound() const { return sound_.get(); }

    // Whether the person closed the window (or close() was called).
    bool isClosed() const { return closed_; }
    // Ends the application as a close of the window does: terminate, then stop the main loop.
    void close();

    // Draws the present screen and writes the window's own pixels to a PNG file.
    bool screenshot(const std::filesystem::path& file);

    double scale() const { return scale_; }
    // The frames drawn so far (each one the renderer ran for).
    std::uint64_t framesDrawn() const { return framesDrawn_; }

private:
    DesktopWindow() = default;
    void handle(const SDL_Event& event);
    // Draws a frame now; with `present` false it stays in the renderer's buffer (to read).
    void draw(bool present);
    // Turns the wheel of the scroll view under `point` (window points) by (dx, dy) notches
    // towards larger offsets.
    void scrollUnderPointer(Point point, double dx, double dy);
    // F2: the phone to the ear or away from it.
    void toggleHeldClose();
    void pressReturn();
    // Tells a monitoring proximity sensor where the phone is held.
    void updateProximity();
    // When the mouse event SDL stamped `ticks` (its milliseconds) happened, on the main loop's
    // clock: the two clocks run side by side from the event that `begins` a touch; an event is
    // never placed later than the moment it is handled (the two are lined up again there).
    double touchTime(std::uint32_t ticks, bool begins);

    const SdlFunctions* sdl_ = nullptr;  // the window's library, loaded when it opened
    std::unique_ptr<SdlAudio> sound_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int pixelWidth_ = 0, pixelHeight_ = 0;
    double scale_ = 1;
    TimerRef timer_;
    bool closed_ = false;
    bool touching_ = false;       // the left button is down on the window
    Point touchAt_;               // where the touch under way was last seen (window points)
    std::uint32_t anchorTicks_ = 0;  // SDL's time of an event of the touch under way,
    double anchorTime_ = 0;          // and the same moment on the main loop's clock
    bool needsFrame_ = true;      // input arrived or the window was exposed
    bool hadFrame_ = false;       // a frame was drawn
    bool heldClose_ = false;      // the phone is held to the ear (F2)
    std::uint64_t lastDigest_ = 0;
    std::uint64_t framesDrawn_ = 0;
};

}  // namespace platform::desktop
