/*
 * Implements the helpers declared in the header: tooltip placement clamps a rectangle into a
 * screen area and moves it off an area to keep clear. The parsers turn trimmed text into ints,
 * bools, rects, sizes and colours, giving nullopt unless the whole text is read. ParseRect and
 * ParseSize share ParseInts, which splits on commas and reads each field with ParseInt.
 */
#include "ui/Geometry.h"

#include <cctype>
#include <charconv>
#include <cstdio>

namespace zmt::ui {
namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Reads `count` comma-separated integers.
bool ParseInts(std::string_view text, int* out, int count) {
    for (int i = 0; i < count; ++i) {
        size_t comma = text.find(',');
        // Every field but the last stops at the next comma, and the last takes the rest, so extra
        // fields fail in ParseInt: for count 2, "1,3,4" gives "1" and then "3,4", which is
        // rejected.
        std::string_view part = (i + 1 < count) ? text.substr(0, comma) : text;
        if (i + 1 < count && comma == std::string_view::npos) return false;
        auto v = ParseInt(part);
        if (!v) return false;
        out[i] = *v;
        if (i + 1 < count) text.remove_prefix(comma + 1);
    }
    return true;
}

}  // namespace

Rect PlaceToolTip(Size tip, Point at, Point pointer, const Rect& screen,
                  std::optional<Rect> keepClear, int gap) {
    const int w = tip.cx, h = tip.cy;
    auto fitX = [&](int x) {
        // The max keeps the range valid when the tip is wider than the screen, and then x is
        // pinned to screen.left; with screen 0..1920 and w 300, an x of 1800 becomes 1620.
        return std::clamp(x, screen.left, std::max(screen.left, screen.right - w));
    };
    auto fitY = [&](int y) {
        return std::clamp(y, screen.top, std::max(screen.top, screen.bottom - h));
    };
    int x = fitX(at.x);
    int y = at.y;
    // Flips above the pointer when the tip would run past the bottom: with bottom 1080, h 40, at.y
    // 1060, pointer.y 1050 and gap 4, y becomes 1006.
    if (y + h > screen.bottom) y = pointer.y - h - gap;
    y = fitY(y);
    Rect r{x, y, x + w, y + h};
    if (!keepClear || !r.Intersects(*keepClear)) return r;
    const Rect& k = *keepClear;
    if (k.bottom + gap + h <= screen.bottom) {
        y = k.bottom + gap;
    } else if (k.top - gap - h >= screen.top) {
        y = k.top - gap - h;
    } else {
        // Neither below nor above fits, so the tip goes right of k if there is room, else left of
        // k clamped to the screen; y stays as computed above.
        x = k.right + gap + w <= screen.right ? k.right + gap : fitX(k.left - gap - w);
    }
    return {x, y, x + w, y + h};
}

std::optional<int> ParseInt(std::string_view text) {
    text = Trim(text);
    // std::from_chars accepts a leading '-' but not '+', so one '+' is dropped here.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<bool> ParseBool(std::string_view text) {
    text = Trim(text);
    if (text == "true" || text == "1" || text == "TRUE" || text == "True") return true;
    if (text == "false" || text == "0" || text == "FALSE" || text == "False") return false;
    return std::nullopt;
}

std::optional<Rect> ParseRect(std::string_view text) {
    int v[4];
    if (!ParseInts(text, v, 4)) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

std::optional<Size> ParseSize(std::string_view text) {
    int v[2];
    if (!ParseInts(text, v, 2)) return std::nullopt;
    return Size{v[0], v[1]};
}

std::optional<Color> ParseColor(std::string_view text) {
    text = Trim(text);
    int base = 10;
    bool hash = false;
    if (!text.empty() && text.front() == '#') {
        text.remove_prefix(1);
        base = 16;
        hash = true;
    } else if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty() || (base == 16 && text.size() > 8)) return std::nullopt;
    uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || value > 0xFFFFFFFFull)
        return std::nullopt;
    // Only the '#' form has a fixed length: six digits get full alpha (#FF0000 becomes
    // 0xFFFF0000), eight are taken as they are, and any other count fails; 0x and decimal forms
    // keep the alpha they spell.
    if (hash && text.size() == 6)
        value |= 0xFF000000u;  // #RRGGBB is opaque
    else if (hash && text.size() != 8)
        return std::nullopt;
    return static_cast<Color>(value);
}

std::string FormatColor(Color c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(c));
    return buf;
}

}  // namespace zmt::ui
