#include "platform/views/overlays/KeyboardLayer.h"

#include <cmath>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "platform/views/core/Screen.h"
#include "platform/views/core/Touch.h"
#include "platform/views/core/Window.h"
#include "platform/views/render/Render.h"
#include "platform/views/text/TextLayout.h"

namespace platform {

namespace {

// Keys: white caps with a darker edge below, on the panel's grey; the shift, delete and layout
// keys are darker, and so is the return key unless it acts (search, send, done...: the tint).
constexpr double sideMargin = 3;
constexpr double keyGap = 6;
constexpr double rowGap = 12;

Color keyColor() { return Color::whiteColor(); }
Color specialKeyColor() { return Color::rgb(171, 178, 189); }
Color keyEdgeColor() { return Color::rgb(136, 138, 142); }

void drawKey(cairo_t* cr, const Rect& r, const Color& fill) {
    setSourceColor(cr, keyEdgeColor());
    addRoundedRectPath(cr, r.offsetBy(0, 1), 5);
    cairo_fill(cr);
    setSourceColor(cr, fill);
    addRoundedRectPath(cr, r, 5);
    cairo_fill(cr);
}

void drawCaption(cairo_t* cr, std::string_view text, const Font& font, const Color& color, const Rect& r) {
    const TextLayout layout(text, TextStyle{font, color, TextAlignment::Center, LineBreakMode::Clip, 1}, {r.width(), 0});
    layout.draw(cr, {r.x(), r.midY() - layout.size().height / 2});
}

// The delete key's sign: a tag pointing left with a cross in it.
void drawDeleteSign(cairo_t* cr, const Rect& key) {
    const double w = 22, h = 16, x = key.midX() - w / 2, y = key.midY() - h / 2;
    setSourceColor(cr, Color::black());
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x, y + h / 2);
    cairo_line_to(cr, x + 7, y);
    cairo_line_to(cr, x + w, y);
    cairo_line_to(cr, x + w, y + h);
    cairo_line_to(cr, x + 7, y + h);
    cairo_close_path(cr);
    const double cx = x + 14.5, cy = y + h / 2, d = 3.5;
    cairo_move_to(cr, cx - d, cy - d);
    cairo_line_to(cr, cx + d, cy + d);
    cairo_move_to(cr, cx + d, cy - d);
    cairo_line_to(cr, cx - d, cy + d);
    cairo_stroke(cr);
}

// The shift key's sign: an outlined arrow pointing up.
void drawShiftSign(cairo_t* cr, const Rect& key) {
    const double x = key.midX(), y = key.midY();
    setSourceColor(cr, Color::black());
    cairo_set_line_width(cr, 1.5);
    cairo_move_to(cr, x, y - 9);
    cairo_line_to(cr, x + 9, y + 1);
    cairo_line_to(cr, x + 4, y + 1);
    cairo_line_to(cr, x + 4, y + 8);
    cairo_line_to(cr, x - 4, y + 8);
    cairo_line_to(cr, x - 4, y + 1);
    cairo_line_to(cr, x - 9, y + 1);
    cairo_close_path(cr);
    cairo_stroke(cr);
}

// The UTF-8 characters of `keys`, one key each.
std::vector<std::string> split(std::string_view keys) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < keys.size();) {
        const unsigned char lead = static_cast<unsigned char>(keys[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        out.emplace_back(keys.substr(i, length));
        i += length;
    }
    return out;
}

bool isPad(KeyboardType type) {
    return type == KeyboardType::NumberPad || type == KeyboardType::DecimalPad || type == KeyboardType::PhonePad;
}

}  // namespace

// --- The panel ---

KeyboardPanel::KeyboardPanel() {
    setBackgroundColor(KeyboardLayer::backgroundColor());
}

void KeyboardPanel::setKeys(KeyboardType type, ReturnKeyType returnKey) {
    type_ = type;
    returnKey_ = returnKey;
    numbersPage_ = false;
    shifted_ = false;
    setNeedsDisplay();
}

const char* KeyboardPanel::returnKeyTitle(ReturnKeyType type) {
    switch (type) {
        case ReturnKeyType::Default: return "换行";
        case ReturnKeyType::Go: return "前往";
        case ReturnKeyType::Join: return "加入";
        case ReturnKeyType::Next: return "下一项";
        case ReturnKeyType::Route: return "路线";
        case ReturnKeyType::Search: return "搜索";
        case ReturnKeyType::Send: return "发送";
        case ReturnKeyType::Done: return "完成";
    }
    return "换行";
}

std::vector<KeyboardPanel::Key> KeyboardPanel::keys() const {
    return isPad(type_) ? padKeys() : letterKeys();
}

std::vector<KeyboardPanel::Key> KeyboardPanel::letterKeys() const {
    const Rect b = bounds();
    const double rowHeight = b.height() / 4, keyHeight = rowHeight - rowGap;
    const double keyWidth = (b.width() - 2 * sideMargin - 9 * keyGap) / 10;
    const bool numbers = showsNumbers();
    const char* rows[3] = {numbers ? "1234567890" : "qwertyuiop", numbers ? "-/:;()$&@\"" : "asdfghjkl",
                           numbers ? ".,?!'" : "zxcvbnm"};
    auto rowTop = [&](int row) { return b.y() + row * rowHeight + rowGap / 2; };

    std::vector<Key> out;
    for (int row = 0; row < 3; ++row) {
        const auto characters = split(rows[row]);
        const double width = characters.size() * keyWidth + (characters.size() - 1) * keyGap;
        double x = b.x() + (b.width() - width) / 2;
        for (const std::string& c : characters) {
            out.push_back({Rect(x, rowTop(row), keyWidth, keyHeight), KeyKind::Character, shifted_ ? upper(c) : c});
            x += keyWidth + keyGap;
        }
    }
    // Shift (or the symbols page) and delete beside the third row.
    const double sideKey = keyWidth * 1.35;
    out.push_back({Rect(b.x() + sideMargin, rowTop(2), sideKey, keyHeight), KeyKind::Shift, numbers ? "#+=" : ""});
    out.push_back({Rect(b.maxX() - sideMargin - sideKey, rowTop(2), sideKey, keyHeight), KeyKind::Delete, ""});

    // The bottom row: the layout key, space and return.
    const double layoutWidth = keyWidth * 2.5, returnWidth = keyWidth * 2.9;
    const Rect layoutKey(b.x() + sideMargin, rowTop(3), layoutWidth, keyHeight);
    const Rect returnKey(b.maxX() - sideMargin - returnWidth, rowTop(3), returnWidth, keyHeight);
    const Rect space(layoutKey.maxX() + keyGap, rowTop(3), returnKey.minX() - layoutKey.maxX() - 2 * keyGap, keyHeight);
    out.push_back({layoutKey, KeyKind::Layout, numbers ? "ABC" : "123"});
    out.push_back({space, KeyKind::Space, "空格"});
    out.push_back({returnKey, KeyKind::Return, returnKeyTitle(returnKey_)});
    return out;
}

std::vector<KeyboardPanel::Key> KeyboardPanel::padKeys() const {
    // Twelve keys edge to edge, a hairline apart: 1-9, then the type's sign key, 0 and delete.
    const Rect b = bounds();
    const double line = 0.5, keyWidth = (b.width() - 2 * line) / 3, keyHeight = (b.height() - 4 * line) / 4;
    std::vector<Key> out;
    for (int index = 0; index < 12; ++index) {
        const int row = index / 3, column = index % 3;
        const Rect r(b.x() + column * (keyWidth + line), b.y() + line + row * (keyHeight + line), keyWidth, keyHeight);
        if (row == 3 && column == 0) {
            const char* sign = type_ == KeyboardType::DecimalPad ? "." : type_ == KeyboardType::PhonePad ? "+*#" : "";
            out.push_back({r, KeyKind::Sign, sign});
        } else if (row == 3 && column == 2) {
            out.push_back({r, KeyKind::Delete, ""});
        } else {
            out.push_back({r, KeyKind::Character, std::to_string(row == 3 ? 0 : index + 1)});
        }
    }
    return out;
}

bool KeyboardPanel::showsNumbers() const {
    return (type_ == KeyboardType::NumbersAndPunctuation) != numbersPage_;
}

std::string KeyboardPanel::upper(const std::string& key) {
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return std::string(1, static_cast<char>(key[0] - 'a' + 'A'));
    return key;
}

void KeyboardPanel::draw(cairo_t* cr, const Rect&) {
    const bool pad = isPad(type_);
    const Font letterFont = Font::system(22), specialFont = Font::system(16);
    const Font digitFont = Font::system(26), padLetterFont = Font::boldSystem(10);
    static const char* padLetters[10] = {"", "", "ABC", "DEF", "GHI", "JKL", "MNO", "PQRS", "TUV", "WXYZ"};
    for (const Key& key : keys()) {
        const Rect& r = key.frame;
        if (pad) {
            setSourceColor(cr, key.kind != KeyKind::Character ? specialKeyColor() : keyColor());
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
            cairo_fill(cr);
            if (key.kind == KeyKind::Delete) {
                drawDeleteSign(cr, r);
            } else if (key.kind == KeyKind::Sign) {
                if (!key.text.empty()) {
                    drawCaption(cr, key.text, key.text.size() > 1 ? Font::system(20) : digitFont, Color::black(), r);
                }
            } else {
                const int digit = key.text[0] - '0';
                const bool withLetters = digit >= 2;
                const Rect top = withLetters ? Rect(r.x(), r.y() + 4, r.width(), r.height() - 18) : r;
                drawCaption(cr, key.text, digitFont, Color::black(), top);
                if (withLetters) {
                    drawCaption(cr, padLetters[digit], padLetterFont, Color::black(), Rect(r.x(), r.maxY() - 19, r.width(), 14));
                }
            }
            continue;
        }
        switch (key.kind) {
            case KeyKind::Character:
            case KeyKind::Sign:
                drawKey(cr, r, keyColor());
                drawCaption(cr, key.text, letterFont, Color::black(), r);
                break;
            case KeyKind::Shift:
                drawKey(cr, r, shifted_ ? keyColor() : specialKeyColor());
                if (key.text.empty()) drawShiftSign(cr, r);
                else drawCaption(cr, key.text, specialFont, Color::black(), r);
                break;
            case KeyKind::Delete:
                drawKey(cr, r, specialKeyColor());
                drawDeleteSign(cr, r);
                break;
            case KeyKind::Layout:
                drawKey(cr, r, specialKeyColor());
                drawCaption(cr, key.text, specialFont, Color::black(), r);
                break;
            case KeyKind::Space:
                drawKey(cr, r, keyColor());
                drawCaption(cr, key.text, specialFont, Color::black(), r);
                break;
            case KeyKind::Return: {
                const bool action = returnKey_ != ReturnKeyType::Default && returnKey_ != ReturnKeyType::Next;
                drawKey(cr, r, action ? effectiveTintColor() : specialKeyColor());
                drawCaption(cr, key.text, specialFont, action ? Color::whiteColor() : Color::black(), r);
                break;
            }
        }
    }
}

void KeyboardPanel::touchesBegan(const TouchEvent&) {}

void KeyboardPanel::touchesEnded(const TouchEvent& event) {
    const Point at = event.touch.locationIn(this);
    for (const Key& key : keys()) {
        // A key takes the touches that land on it or in the gaps around it up to half a gap away.
        if (!key.frame.insetBy(-keyGap / 2, -rowGap / 2).contains(at)) continue;
        press(key);
        return;
    }
}

void KeyboardPanel::press(const Key& key) {
    switch (key.kind) {
        case KeyKind::Character:
            Keyboard::typeKey(key.text);
            if (shifted_) {
                shifted_ = false;
                setNeedsDisplay();
            }
            break;
        case KeyKind::Sign:
            // The phone pad's sign key types its first sign; the number pad's is blank.
            if (!key.text.empty()) Keyboard::typeKey(key.text.substr(0, 1));
            break;
        case KeyKind::Space: Keyboard::typeKey(" "); break;
        case KeyKind::Return: Keyboard::typeKey("\n"); break;
        case KeyKind::Delete: Keyboard::pressDelete(); break;
        case KeyKind::Shift:
            if (!showsNumbers()) shifted_ = !shifted_;
            setNeedsDisplay();
            break;
        case KeyKind::Layout:
            numbersPage_ = !numbersPage_;
            shifted_ = false;
            setNeedsDisplay();
            break;
    }
}

// --- The layer ---

KeyboardLayer::KeyboardLayer() : panel_(View::make<KeyboardPanel>()) {
    setBackgroundColor(backgroundColor());
    setHidden(true);
}

KeyboardLayer::~KeyboardLayer() = default;

std::shared_ptr<KeyboardLayer> KeyboardLayer::of(Window& window) {
    if (auto layer = std::dynamic_pointer_cast<KeyboardLayer>(window.keyboardLayer())) return layer;
    auto layer = View::make<KeyboardLayer>();
    window.setKeyboardLayer(layer);
    return layer;
}

void KeyboardLayer::arrange(const ViewRef& content, const ViewRef& accessory) {
    auto place = [this](ViewRef& slot, const ViewRef& view) {
        if (slot && slot != view && slot->superview() == this) slot->removeFromSuperview();
        slot = view;
        if (slot && slot->superview() != this) addSubview(slot);
    };
    place(content_, content);
    place(accessory_, accessory);
    setNeedsLayout();
}

void KeyboardLayer::slideIn(Responder& responder, const Rect& frame) {
    const auto keep = sharedFromThis();
    View* input = responder.inputView();
    View* accessory = responder.inputAccessoryView();
    if (auto* keys = dynamic_cast<KeyInput*>(&responder)) {
        panel_->setKeys(keys->keyboardType(), keys->returnKeyType());
    } else {
        panel_->setKeys(KeyboardType::Default, ReturnKeyType::Default);
    }
    arrange(input ? input->sharedFromThis() : panel_, accessory ? accessory->sharedFromThis() : nullptr);
    if (View* parent = superview()) parent->addSubview(keep);  // to the front
    if (!shown_) {
        setHidden(false);
        setFrame(Rect(frame.x(), Screen::main().bounds().height(), frame.width(), frame.height()));
    }
    shown_ = true;
    View::animate(Keyboard::animationDuration, [&] { setFrame(frame); });
    layoutIfNeeded();
}

void KeyboardLayer::slideOut(const Rect& frame) {
    shown_ = false;
    View::animate(Keyboard::animationDuration, [&] { setFrame(frame); },
                  [weak = std::weak_ptr<View>(weakView())](bool) {
                      auto layer = std::static_pointer_cast<KeyboardLayer>(weak.lock());
                      // Shown again meanwhile: the slide in interrupted this one.
                      if (!layer || layer->shown_) return;
                      layer->setHidden(true);
                      layer->arrange(nullptr, nullptr);
                  });
}

void KeyboardLayer::layoutSubviews() {
    const Rect b = bounds();
    const double accessoryHeight = accessory_ ? accessory_->bounds().height() : 0;
    if (accessory_) accessory_->setFrame(Rect(0, 0, b.width(), accessoryHeight));
    if (content_) {
        const double height = content_ == panel_ ? Keyboard::height() : content_->bounds().height();
        content_->setFrame(Rect(0, accessoryHeight, b.width(), height));
    }
}

}  // namespace platform
