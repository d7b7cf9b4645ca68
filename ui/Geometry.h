#pragma once
// Plain value types of the UI library: points, sizes, rectangles and ARGB colours, and the
// parsers for their text forms in layout files ("l,t,r,b", "w,h", "#AARRGGBB").

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zmt::ui {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle with exclusive right and bottom edges, as windows and layouts use them.
struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(Point p) const {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    // True when `r` lies wholly inside this rectangle (an empty `r` is inside anything).
    bool Contains(const Rect& r) const {
        return r.IsEmpty() ||
               (r.left >= left && r.top >= top && r.right <= right && r.bottom <= bottom);
    }
    bool Intersects(const Rect& r) const {
        return !IsEmpty() && !r.IsEmpty() && r.left < right && left < r.right && r.top < bottom &&
               top < r.bottom;
    }
    Rect Intersect(const Rect& r) const {
        Rect out{std::max(left, r.left), std::max(top, r.top), std::min(right, r.right),
                 std::min(bottom, r.bottom)};
        if (out.IsEmpty()) return {};
        return out;
    }
    Rect Union(const Rect& r) const {
        if (IsEmpty()) return r;
        if (r.IsEmpty()) return *this;
        return {std::min(left, r.left), std::min(top, r.top), std::max(right, r.right),
                std::max(bottom, r.bottom)};
    }
    Rect Offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    // Shrinks by the four margins of `inset` (left, top, right, bottom).
    Rect Deflate(const Rect& inset) const {
        return {left + inset.left, top + inset.top, right - inset.right, bottom - inset.bottom};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// 0xAARRGGBB. An alpha of 0 means "not set" for the colour attributes of controls.
using Color = uint32_t;

// Parsers for attribute values. Each accepts surrounding blanks and answers nullopt on text
// it cannot read in full; callers keep their previous value then.
// Where a tooltip of size `tip` goes (screen coordinates): at `at` (beside the pointer
// `pointer`), inside `screen`, above the pointer when there is no room below it, and never
// over `keepClear`: below it, else above it, else beside it.
Rect PlaceToolTip(Size tip, Point at, Point pointer, const Rect& screen,
                  std::optional<Rect> keepClear, int gap);

std::optional<int> ParseInt(std::string_view text);
std::optional<bool> ParseBool(std::string_view text);  // "true"/"false"/"1"/"0"
std::optional<Rect> ParseRect(std::string_view text);  // "l,t,r,b"
std::optional<Size> ParseSize(std::string_view text);  // "w,h"
// "#AARRGGBB", "#RRGGBB" (opaque), "0xAARRGGBB" or a decimal number.
std::optional<Color> ParseColor(std::string_view text);

std::string FormatColor(Color c);  // "#AARRGGBB"

}  // namespace zmt::ui
