#include "desktop/DesktopWindow.h"

#include "desktop/SdlAudio.h"
#include "desktop/SdlLibrary.h"

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <type_traits>
#include <vector>

#include "platform/core/Color.h"
#include "platform/core/Log.h"
#include "platform/media/Image.h"
#include "platform/media/ProximitySensor.h"
#include "platform/testing/driver/Driver.h"
#include "platform/views/controls/Button.h"
#include "platform/views/controls/Control.h"
#include "platform/views/controls/ImageView.h"
#include "platform/views/controls/ScrollView.h"
#include "platform/views/controls/TextField.h"
#include "platform/views/core/Animation.h"
#include "platform/views/core/Application.h"
#include "platform/views/core/Screen.h"
#include "platform/views/core/Window.h"
#include "platform/views/overlays/Keyboard.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextPositions.h"

namespace platform::desktop {

namespace {

// Mixes values into a 64-bit digest (FNV-1a over their bytes).
class Digest {
public:
    template <typename T>
    void add(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>);
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char b : bytes) mix(b);
    }
    void add(const std::string& text) {
        add(text.size());
        for (char c : text) mix(static_cast<unsigned char>(c));
    }
    void add(const Rect& r) { add(r.x()), add(r.y()), add(r.width()), add(r.height()); }
    void add(const Color& c) { add(c.r), add(c.g), add(c.b), add(c.a); }
    std::uint64_t value() const { return hash_; }

private:
    void mix(unsigned char b) {
        hash_ ^= b;
        hash_ *= 1099511628211ull;
    }
    std::uint64_t hash_ = 14695981039346656037ull;
};

void digestTree(const View& view, Digest& d) {
    d.add(&view);
    d.add(view.frame());
    d.add(view.bounds().origin.x), d.add(view.bounds().origin.y);
    const AffineTransform& t = view.transform();
    d.add(t.a), d.add(t.b), d.add(t.c), d.add(t.d), d.add(t.tx), d.add(t.ty);
    d.add(view.isHidden());
    d.add(view.alpha());
    d.add(view.backgroundColor().value_or(Color::clear()));
    d.add(view.cornerRadius());
    d.add(view.borderWidth());
    d.add(view.isFirstResponder());
    if (view.isHidden()) return;  // nothing under it is drawn
    if (const auto text = test::Driver::textOf(view)) d.add(*text);
    if (auto* control = dynamic_cast<const Control*>(&view)) {
        d.add(control->isEnabled()), d.add(control->isHighlighted()), d.add(control->isSelected());
    }
    if (auto* button = dynamic_cast<const Button*>(&view)) {
        d.add(button->currentImage().get());
        d.add(button->currentBackgroundImage().get());
        d.add(button->currentTitleColor());
    }
    if (auto* image = dynamic_cast<const ImageView*>(&view)) d.add(image->displayedImage().get());
    if (auto* field = dynamic_cast<const TextField*>(&view)) {
        d.add(field->selectedRange().location), d.add(field->selectedRange().length);
    }
    d.add(view.subviews().size());
    for (const auto& sub : view.subviews()) digestTree(*sub, d);
}

bool anyScrollMoving(const View& view) {
    if (auto* scroll = dynamic_cast<const ScrollView*>(&view)) {
        if (scroll->isDecelerating() || scroll->isScrollAnimating() || scroll->isDragging()) return true;
    }
    for (const auto& sub : view.subviews()) {
        if (anyScrollMoving(*sub)) return true;
    }
    return false;
}

// The scroll view under `point` (in `root`'s coordinates) that can move along the wheel's axis.
ScrollView* scrollViewAt(View& root, Point point, bool vertical) {
    for (View* v = root.hitTest(point); v; v = v->superview()) {
        auto* scroll = dynamic_cast<ScrollView*>(v);
        if (!scroll || !scroll->isScrollEnabled()) continue;
        if (vertical ? scroll->scrollsVertically() : scroll->scrollsHorizontally()) return scroll;
    }
    return nullptr;
}

}  // namespace

std::uint64_t sceneDigest(const View& root) {
    Digest d;
    digestTree(root, d);
    d.add(View::displayChanges());
    return d.value();
}

bool sceneIsMoving(const View& root) {
    return anyAnimationRunning() || Keyboard::isSliding() || anyScrollMoving(root);
}

// Whether the environment names a display. Without one, SDL falls back to drivers that draw
// nowhere a person can see (or to the console's), so the window would run unseen: a run asked for
// a window refuses instead. SDL_VIDEODRIVER, set on purpose, is taken as it stands.
static bool displayNamed() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

std::unique_ptr<DesktopWindow> DesktopWindow::open(double scale, std::string& error) {
    if (!(scale > 0) || scale > 8) {
        error = "the window's scale must lie between 0 and 8";
        return nullptr;
    }
    if (!displayNamed()) {
        error = "there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)";
        return nullptr;
    }
    const SdlFunctions* f = sdl(error);
    if (!f) return nullptr;
    if (f->Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot start SDL's video: ") + f->GetError();
        return nullptr;
    }
    std::unique_ptr<DesktopWindow> shell(new DesktopWindow);
    shell->sdl_ = f;
    shell->scale_ = scale;
    const Size points = Screen::main().points;
    shell->pixelWidth_ = static_cast<int>(std::lround(points.width * scale));
    shell->pixelHeight_ = static_cast<int>(std::lround(points.height * scale));
    shell->window_ = f->CreateWindow("沐柚", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, shell->pixelWidth_,
                                     shell->pixelHeight_, SDL_WINDOW_SHOWN);
    if (!shell->window_) {
        error = std::string("cannot open a window: ") + f->GetError();
        return nullptr;
    }
    shell->renderer_ = f->CreateRenderer(shell->window_, -1, 0);
    if (!shell->renderer_) shell->renderer_ = f->CreateRenderer(shell->window_, -1, SDL_RENDERER_SOFTWARE);
    if (shell->renderer_) {
        shell->texture_ = f->CreateTexture(shell->renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           shell->pixelWidth_, shell->pixelHeight_);
    }
    if (!shell->texture_) {
        error = std::string("cannot draw in the window: ") + f->GetError();
        return nullptr;
    }
    f->StartTextInput();
    return shell;
}

DesktopWindow::~DesktopWindow() {
    if (timer_) timer_->invalidate();
    sound_.reset();  // its devices closed before SDL goes
    if (texture_) sdl_->DestroyTexture(texture_);
    if (renderer_) sdl_->DestroyRenderer(renderer_);
    if (window_) sdl_->DestroyWindow(window_);
    sdl_->StopTextInput();
    sdl_->QuitSubSystem(SDL_INIT_VIDEO);
    sdl_->Quit();
}

void DesktopWindow::start() {
    if (timer_) timer_->invalidate();
    timer_ = RunLoop::main().scheduleTimer(Duration(1.0 / 60), true, [this](Timer&) { pump(); });
}

void DesktopWindow::startSound() {
    if (!sound_) sound_ = SdlAudio::install(*sdl_);
}

void DesktopWindow::close() {
    if (closed_) return;
    closed_ = true;
    if (timer_) timer_->invalidate();
    if (sound_) sound_->stopAll();
    sdl_->HideWindow(window_);
    Application::shared().terminate();
    RunLoop::main().stop();
}

void DesktopWindow::pump() {
    SDL_Event event;
    while (!closed_ && sdl_->PollEvent(&event)) handle(event);
    if (closed_) return;
    updateProximity();
    Window* key = Application::shared().keyWindow();
    if (!key) {
        if (!hadFrame_ || needsFrame_) draw(true);
        return;
    }
    key->layoutIfNeeded();
    const std::uint64_t digest = sceneDigest(*key);
    if (!hadFrame_ || needsFrame_ || digest != lastDigest_ || sceneIsMoving(*key)) draw(true);
}

void DesktopWindow::handle(const SDL_Event& event) {
    Window* key = Application::shared().keyWindow();
    auto at = [&](int x, int y) { return Point{x / scale_, y / scale_}; };
    switch (event.type) {
        case SDL_QUIT:
            close();
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_CLOSE) close();
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED || event.window.event == SDL_WINDOWEVENT_SHOWN) {
                needsFrame_ = true;
            }
            // The window's focus is the application's activity, as a phone's foreground app
            // turns inactive under a system sheet and active again when it goes.
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST &&
                Application::shared().state() == ApplicationState::Active) {
                Application::shared().resignActive();
            }
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED &&
                Application::shared().state() == ApplicationState::Inactive) {
                Application::shared().becomeActive();
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT || !key) return;
            // A press while a touch is on: its release never came (let go where the window did
            // not hear it). That touch ends where it was last seen, as a lifted finger.
            if (touching_) key->sendTouch(TouchPhase::Ended, touchAt_, touchTime(event.common.timestamp, false));
            touching_ = true;
            touchAt_ = at(event.button.x, event.button.y);
            key->sendTouch(TouchPhase::Began, touchAt_, touchTime(event.common.timestamp, true));
            break;
        case SDL_MOUSEMOTION:
            if (!touching_ || !key) return;
            if (!(event.motion.state & SDL_BUTTON_LMASK)) {
                // The button is up, though its release never came: the touch ended where it was
                // last seen; the pointer moving on drags nothing.
                touching_ = false;
                key->sendTouch(TouchPhase::Ended, touchAt_, touchTime(event.common.timestamp, false));
                break;
            }
            touchAt_ = at(event.motion.x, event.motion.y);
            key->sendTouch(TouchPhase::Moved, touchAt_, touchTime(event.common.timestamp, false));
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT || !touching_) return;
            touching_ = false;
            if (key) {
                key->sendTouch(TouchPhase::Ended, at(event.button.x, event.button.y),
                               touchTime(event.common.timestamp, false));
            }
            break;
        case SDL_MOUSEWHEEL: {
            // Wheel up (positive y) shows what lies above: the offset goes down.
            const double flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
            scrollUnderPointer(at(event.wheel.mouseX, event.wheel.mouseY), -event.wheel.preciseX * flip,
                               -event.wheel.preciseY * flip);
            break;
        }
        case SDL_TEXTINPUT: {
            const std::string text = event.text.text;
            for (std::size_t i = 0; i < text.size();) {
                const std::size_t next = nextCharacter(text, i);
                Keyboard::typeKey(text.substr(i, next - i));
                i = next;
            }
            break;
        }
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_BACKSPACE) Keyboard::pressDelete();
            else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) pressReturn();
            else if (event.key.keysym.sym == SDLK_F2 && event.key.repeat == 0) toggleHeldClose();
            else return;
            break;
        default:
            return;
    }
    needsFrame_ = true;
    RunLoop::main().runUntilIdle();
}

double DesktopWindow::touchTime(std::uint32_t ticks, bool begins) {
    const double now = std::chrono::duration<double>(RunLoop::main().clock().monotonic().time_since_epoch()).count();
    // SDL's milliseconds wrap around after 49 days: their difference, taken signed, does not.
    const double at = anchorTime_ + static_cast<std::int32_t>(ticks - anchorTicks_) / 1000.0;
    if (begins || at > now) {
        anchorTicks_ = ticks;
        anchorTime_ = now;
        return now;
    }
    return at;
}

void DesktopWindow::pressReturn() {
    // The return key of the keyboard shown; the number and phone pads have none, and there the
    // machine's Return ends the editing, as a tap beside the field would on the phone.
    if (Keyboard::typeKey("\n") != KeyPress::NoSuchKey) return;
    if (Responder* responder = Responder::firstResponder()) {
        if (auto* view = dynamic_cast<View*>(responder)) {
            if (Window* window = view->window()) window->endEditing(true);
        }
    }
}

void DesktopWindow::toggleHeldClose() {
    if (!ProximitySensor::device().isSupported()) {
        logNotice("this device has no proximity sensor");
        return;
    }
    heldClose_ = !heldClose_;
    logNotice("{}", heldClose_ ? "the phone is held to the ear" : "the phone is away from the ear");
    updateProximity();
}

void DesktopWindow::updateProximity() {
    // While the sensor is not monitoring it reads far whatever the hand does; once it monitors,
    // it sees where the phone is held.
    ProximitySensor& sensor = ProximitySensor::device();
    if (sensor.isMonitoringEnabled() && sensor.proximityState() != heldClose_) sensor.setProximityState(heldClose_);
}

void DesktopWindow::scrollUnderPointer(Point point, double dx, double dy) {
    Window* key = Application::shared().keyWindow();
    if (!key) return;
    for (const bool vertical : {true, false}) {
        const double delta = vertical ? dy : dx;
        if (delta == 0) continue;
        ScrollView* scroll = scrollViewAt(*key, point, vertical);
        if (!scroll) continue;
        // Kept alive while it moves: what it tells may take it off the screen.
        const ViewRef keep = scroll->sharedFromThis();
        scroll->scrollByWheel(vertical ? Point{0, delta} : Point{delta, 0});
    }
}

void DesktopWindow::draw(bool present) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth_, pixelHeight_);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (Window* key = Application::shared().keyWindow()) {
        cairo_scale(cr, scale_, scale_);
        renderView(*key, cr);
        lastDigest_ = sceneDigest(*key);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // Cairo's ARGB32 is a native-endian 32-bit word per pixel, as SDL's ARGB8888.
    sdl_->UpdateTexture(texture_, nullptr, cairo_image_surface_get_data(surface), cairo_image_surface_get_stride(surface));
    cairo_surface_destroy(surface);
    sdl_->RenderClear(renderer_);
    sdl_->RenderCopy(renderer_, texture_, nullptr, nullptr);
    if (present) sdl_->RenderPresent(renderer_);
    needsFrame_ = false;
    hadFrame_ = true;
    ++framesDrawn_;
}

bool DesktopWindow::screenshot(const std::filesystem::path& file) {
    Window* key = Application::shared().keyWindow();
    if (key) key->layoutIfNeeded();
    // Read before presenting: the renderer's buffer is what the window shows once presented.
    draw(false);
    // RGB24: the window's pixels are opaque, whatever the alpha byte read back holds.
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixelWidth_, pixelHeight_);
    cairo_surface_flush(image);
    const int read = sdl_->RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, cairo_image_surface_get_data(image),
                                          cairo_image_surface_get_stride(image));
    sdl_->RenderPresent(renderer_);
    cairo_surface_mark_dirty(image);
    // Through the app's own PNG writer, whose fast settings keep a screenshot quick.
    const ImageRef picture = Image::fromSurface(image);  // adopts it
    const std::vector<std::uint8_t> png = read == 0 && picture ? picture->pngData() : std::vector<std::uint8_t>{};
    if (png.empty()) return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return out.good();
}

}  // namespace platform::desktop
