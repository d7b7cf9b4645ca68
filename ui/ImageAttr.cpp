/*
 * Parses the text form of an image attribute into ImageAttr and maps its dest rectangle into a
 * control. Text with neither a single quote nor '=' is taken whole, trimmed, as the file name. Any
 * other text is read as name='value' or name="value" pairs. Each known key's value goes through
 * the Geometry parsers, and one unreadable pair makes the whole result nullopt.
 */
#include "ui/ImageAttr.h"

#include <cctype>

namespace zmt::ui {
namespace {

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

std::optional<ImageAttr> ParseImageAttr(std::string_view text) {
    ImageAttr attr;
    size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && IsSpace(text[i])) ++i;
    };
    skip();
    if (i == text.size()) return attr;
    // A bare file name: no quote and no '=' in the text.
    if (text.find('\'') == std::string_view::npos && text.find('=') == std::string_view::npos) {
        size_t end = text.size();
        while (end > i && IsSpace(text[end - 1])) --end;
        attr.file = std::string(text.substr(i, end - i));
        return attr;
    }
    while (true) {
        skip();
        if (i >= text.size()) break;
        size_t nameStart = i;
        while (i < text.size() && text[i] != '=' && !IsSpace(text[i])) ++i;
        std::string_view name = text.substr(nameStart, i - nameStart);
        skip();
        if (i >= text.size() || text[i] != '=') return std::nullopt;
        ++i;
        skip();
        if (i >= text.size() || (text[i] != '\'' && text[i] != '"')) return std::nullopt;
        char quote = text[i++];
        size_t valueStart = i;
        while (i < text.size() && text[i] != quote) ++i;
        if (i >= text.size()) return std::nullopt;
        std::string_view value = text.substr(valueStart, i - valueStart);
        ++i;
        // Unknown keys still need a quoted value; only their content is ignored.
        if (name == "file" || name == "res") {
            attr.file = std::string(value);
        } else if (name == "source") {
            auto r = ParseRect(value);
            if (!r) return std::nullopt;
            attr.source = *r;
        } else if (name == "dest") {
            auto r = ParseRect(value);
            if (!r) return std::nullopt;
            attr.dest = *r;
        } else if (name == "corner") {
            auto r = ParseRect(value);
            if (!r) return std::nullopt;
            attr.corner = *r;
        } else if (name == "fade") {
            auto v = ParseInt(value);
            if (!v) return std::nullopt;
            // Out-of-range fades are clamped rather than rejected: "300" gives 255 and "-5" gives
            // 0.
            attr.fade = std::clamp(*v, 0, 255);
        } else if (name == "mask") {
            auto c = ParseColor(value);
            if (!c) return std::nullopt;
            attr.mask = *c;
        } else if (name == "xtiled" || name == "ytiled" || name == "hole") {
            auto b = ParseBool(value);
            if (!b) return std::nullopt;
            (name == "xtiled" ? attr.xtiled : name == "ytiled" ? attr.ytiled : attr.hole) = *b;
        }
        // Other keys (restype and the like) are accepted and ignored.
    }
    return attr;
}

Rect ImageDestRect(const ImageAttr& attr, const Rect& controlRect) {
    if (!attr.dest) return controlRect;
    // dest is relative to the control's top-left corner: dest 2,2,18,18 in a control at 100,50
    // gives 102,52,118,68.
    return attr.dest->Offset(controlRect.left, controlRect.top);
}

}  // namespace zmt::ui
