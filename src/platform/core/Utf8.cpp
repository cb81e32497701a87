/*
 * Repairs a text through GLib, or cuts it into characters by looking at lead and continuation
 * bits. The cut slices point into the caller's text, which must outlive them.
 */
#include "platform/core/Utf8.h"

#include <glib.h>

namespace platform {

std::string validUtf8(std::string_view text) {
    if (g_utf8_validate(text.data(), gssize(text.size()), nullptr)) return std::string(text);
    gchar* valid = g_utf8_make_valid(text.data(), gssize(text.size()));
    std::string out(valid);
    g_free(valid);
    return out;
}

std::vector<std::string_view> utf8Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        // A sequence cut off by the end of the text becomes one-byte slices, so the check below
        // stays inside it: a final E2 82 gives two slices.
        if (i + length > text.size()) length = 1;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
                length = 1;
                break;
            }
        }
        characters.push_back(text.substr(i, length));
        i += length;
    }
    return characters;
}

}  // namespace platform
