#pragma once
// The frameless-window behaviour as pure functions: the hit test that answers caption,
// resize zones or client area for a point, and the rounded-corner window region.

#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"

namespace zmt::ui {

// How class names of the control under the pointer are compared with the client classes.
enum class ClassCompare { Exact, IgnoreCase };

struct HitTestInput {
    Point pt;             // pointer in client coordinates
    Rect client;          // the client rectangle (usually 0, 0, width, height)
    bool zoomed = false;  // maximised windows have no resize zones
    Rect sizeBox;         // resize margins (l, t, r, b)
    Rect caption;         // caption: left/right margins, top/bottom from the client top
    // Class text of the control under a point, or empty when there is none.
    std::function<std::string_view(Point)> classAt;
    // Controls of these classes stay client area inside the caption.
    std::vector<std::string_view> clientClasses;
    ClassCompare compare = ClassCompare::Exact;
};

// One of the msg::kHt* answers.
int WindowHitTest(const HitTestInput& in);

// The client classes and comparison of the main window and of every other window.
HitTestInput MainWindowHitTestDefaults();
HitTestInput SecondaryWindowHitTestDefaults();

// The window region: a rounded rectangle from (0, 0) to (width + 1, height + 1) with the
// corner ellipse `corner`.
struct RoundRegion {
    Rect rect;
    Size corner;
    friend bool operator==(const RoundRegion&, const RoundRegion&) = default;
};
// nullopt (a plain rectangular window) when the corner is (0, 0) or the window minimised.
std::optional<RoundRegion> RoundCornerRegion(Size window, Size corner, bool minimized);
// Whether a pixel lies inside the region (the back end masks the window with it).
bool RegionContains(const RoundRegion& region, Point pt);

}  // namespace zmt::ui
