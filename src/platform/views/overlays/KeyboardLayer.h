#pragma once
// The keyboard layer of a window: what slides up from the bottom of the screen while a responder
// takes keyboard input (Keyboard.h drives it). It holds the keyboard panel, or the responder's
// input view in its place, with the responder's input accessory view above; the input view and
// the accessory keep their heights and take the screen's width. The layer is opaque and takes
// the touches that land on it, so what lies under it can be neither seen nor tapped; its frame
// is the keyboard's frame in the notifications. The window keeps it above its screens and below
// the overlays (alerts, HUDs, toasts) added after it showed.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Color.h"
#include "platform/views/core/View.h"
#include "platform/views/overlays/Keyboard.h"

namespace platform {

class Window;

// The drawn keyboard: keys for the type and the return key the first responder asks for. Its
// keys are drawn, not views, from one layout (keys()) that a touch is matched against too: a
// finger lifted on a key presses it, typing through Keyboard::typeKey and pressDelete. The
// shift key capitalises the next letter; the layout key ("123" / "ABC") turns to the other page.
class KeyboardPanel : public View {
public:
    enum class KeyKind { Character, Sign, Shift, Delete, Layout, Space, Return };
    struct Key {
        Rect frame;          // in the panel's bounds
        KeyKind kind;
        std::string text;    // what a character key types; a caption otherwise
    };

    KeyboardPanel();
    std::string className() const override { return "KeyboardPanel"; }

    KeyboardType keyboardType() const { return type_; }
    ReturnKeyType returnKeyType() const { return returnKey_; }
    void setKeys(KeyboardType type, ReturnKeyType returnKey);

    // The keys as they lie now.
    std::vector<Key> keys() const;

    // The return key's caption for a return key type ("完成", "搜索", ...).
    static const char* returnKeyTitle(ReturnKeyType type);

    void draw(cairo_t* cr, const Rect& rect) override;
    void touchesBegan(const TouchEvent& event) override;
    void touchesEnded(const TouchEvent& event) override;

private:
    std::vector<Key> letterKeys() const;
    std::vector<Key> padKeys() const;
    bool showsNumbers() const;
    void press(const Key& key);
    static std::string upper(const std::string& key);

    KeyboardType type_ = KeyboardType::Default;
    ReturnKeyType returnKey_ = ReturnKeyType::Default;
    bool numbersPage_ = false;   // the other page than the type's own
    bool shifted_ = false;
};

class KeyboardLayer : public View {
public:
    // The keyboard's light grey, behind the keys and the input views.
    static Color backgroundColor() { return Color::rgb(210, 213, 219); }

    KeyboardLayer();
    ~KeyboardLayer() override;
    std::string className() const override { return "KeyboardLayer"; }

    // The window's layer, made and put in the window on first use.
    static std::shared_ptr<KeyboardLayer> of(Window& window);

    // Shows `responder`'s keyboard (or input view) and accessory in `frame` (screen coordinates):
    // slides in from below the screen when hidden, else moves to the new frame.
    void slideIn(Responder& responder, const Rect& frame);
    // Slides to `frame` below the screen, then hides and lets the input and accessory views go.
    void slideOut(const Rect& frame);
    bool isShown() const { return shown_; }

    KeyboardPanel& panel() const { return *panel_; }
    // What shows now: the panel or the input view; the accessory view, if any.
    View* content() const { return content_.get(); }
    View* accessory() const { return accessory_.get(); }

    void layoutSubviews() override;

private:
    void arrange(const ViewRef& content, const ViewRef& accessory);

    std::shared_ptr<KeyboardPanel> panel_;
    ViewRef content_, accessory_;
    bool shown_ = false;
};

}  // namespace platform
