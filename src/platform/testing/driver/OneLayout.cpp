#include "platform/testing/driver/OneLayout.h"

#include <string_view>

#include <pango/pangocairo.h>

#include "platform/core/Utf8.h"
#include "platform/views/text/Font.h"
#include "platform/views/text/TextPositions.h"

namespace platform::test {

OneLayout oneLayout(const std::string& text, const TextStyle& style, double width) {
    PangoLayout* layout = pango_layout_new(detail::pangoContext());
    pango_layout_set_font_description(layout, detail::fontDescription(style.font));
    pango_layout_set_text(layout, text.data(), int(text.size()));
    PangoAttrList* list = pango_attr_list_new();
    pango_attr_list_insert(list, pango_attr_line_height_new_absolute(detail::lineHeightUnits(style.font)));
    pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
    pango_layout_set_attributes(layout, list);
    pango_attr_list_unref(list);
    pango_layout_set_width(layout, int(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, style.lineBreakMode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    pango_layout_set_alignment(layout, style.alignment == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                       : style.alignment == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                                 : PANGO_ALIGN_LEFT);
    pango_layout_set_justify(layout, style.alignment == TextAlignment::Justified);
    // The UTF-16 index of a position on the line starting at `byte` (UTF-16 index `utf16`).
    const auto utf16Of = [&](std::size_t byte, std::size_t utf16, int index, int trailing) {
        std::size_t at = std::size_t(index);
        for (; trailing > 0; --trailing) at = nextCharacter(text, at);
        return at >= byte ? utf16 + utf16Length(std::string_view(text).substr(byte, at - byte)) : utf16Index(text, at);
    };
    OneLayout one;
    std::size_t byte = 0, utf16 = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
        utf16 += utf16Length(std::string_view(text).substr(byte, std::size_t(line->start_index) - byte));
        byte = std::size_t(line->start_index);
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        // Found from the line as the layout finds them once it has the line (asked of the
        // layout, each answer walks every line above): a point is read by the line it is in, and
        // the caret at a line's start stands where the layout's strong cursor does, at the
        // line's start edge unless the first character has the line's direction at its level
        // (then at that character's leading edge, which a run of another level may move off it).
        const bool rightToLeft = line->resolved_dir == PANGO_DIRECTION_RTL;
        int caretX = logical.x + (rightToLeft ? logical.width : 0);
        for (const GSList* run = line->runs; run; run = run->next) {
            const PangoItem* item = static_cast<const PangoLayoutRun*>(run->data)->item;
            if (line->start_index < item->offset || line->start_index >= item->offset + item->length) continue;
            if (item->analysis.level % 2 == int(rightToLeft) && item->analysis.level <= int(rightToLeft)) {
                int leading = 0;
                pango_layout_line_index_to_x(const_cast<PangoLayoutLine*>(line), line->start_index, FALSE, &leading);
                caretX = logical.x + leading;
            }
            break;
        }
        int index = 0, trailing = 0;
        pango_layout_line_x_to_index(const_cast<PangoLayoutLine*>(line), -PANGO_SCALE - logical.x, &index, &trailing);
        one.lines.push_back({utf16, double(logical.x) / PANGO_SCALE, double(logical.y) / PANGO_SCALE,
                             double(logical.width) / PANGO_SCALE, double(caretX) / PANGO_SCALE,
                             utf16Of(byte, utf16, index, trailing)});
        one.height = double(logical.y + logical.height) / PANGO_SCALE;
    } while (pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    g_object_unref(layout);
    return one;
}

}  // namespace platform::test
