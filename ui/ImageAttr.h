#pragma once
// An image attribute of a control, parsed from its text form:
//   "x.png"  or  "file='x.png' source='l,t,r,b' dest='l,t,r,b' corner='l,t,r,b' fade='200'
//                 mask='#FFFF00FF' xtiled='true' ytiled='true' hole='true'"
// The file is relative to the skin folder (the resource path).

#include <optional>
#include <string>
#include <string_view>

#include "ui/Geometry.h"

namespace zmt::ui {

struct ImageAttr {
    std::string file;
    std::optional<Rect> source;  // part of the image file to draw; whole file when absent
    std::optional<Rect> dest;    // target inside the control's rectangle; whole control when absent
    Rect corner;                 // nine-grid margins kept unscaled (l, t, r, b)
    int fade = 255;              // 0 transparent .. 255 opaque
    std::optional<Color> mask;   // colour drawn transparent
    bool xtiled = false;
    bool ytiled = false;
    bool hole = false;  // with corner: leave the centre cell out

    bool IsEmpty() const { return file.empty(); }
    friend bool operator==(const ImageAttr&, const ImageAttr&) = default;
};

// Parses an image attribute. An empty text gives an empty attribute; text it cannot read gives
// nullopt. Blanks around '=' and inside quotes are accepted.
std::optional<ImageAttr> ParseImageAttr(std::string_view text);

// The target rectangle of `attr` drawn into a control at `controlRect`: the dest rectangle
// offset to the control, or the control's own rectangle.
Rect ImageDestRect(const ImageAttr& attr, const Rect& controlRect);

}  // namespace zmt::ui
