/*
 * Decides, with pure functions over a HitTestInput, which frame area a point hits, and whether a
 * pixel lies inside a rounded-corner window region. Resize edges are tested first and skipped for
 * zoomed windows. Next comes the caption band, where a point over a control whose class is not in
 * the client list drags the window; everything else is client area. The defaults choose which
 * control classes stay clickable in the caption and how their names are compared.
 */
#include "ui/WindowPattern.h"

#include "ui/ControlUI.h"
#include "ui/Messages.h"

namespace zmt::ui {

int WindowHitTest(const HitTestInput& in) {
    const Rect& c = in.client;
    const Point p = in.pt;
    if (!in.zoomed) {
        // 1. Resize zones along the edges.
        const Rect& box = in.sizeBox;
        // Zones are margins inside the client rect, and corners take precedence over edges.
        // Example: with a sizeBox of 4 on each side and a client 0..800 wide, x 2 is left and x
        // 797 is right.
        bool leftZone = p.x < c.left + box.left;
        bool rightZone = p.x >= c.right - box.right;
        if (p.y < c.top + box.top) {
            if (leftZone) return msg::kHtTopLeft;
            if (rightZone) return msg::kHtTopRight;
            return msg::kHtTop;
        }
        if (p.y >= c.bottom - box.bottom) {
            if (leftZone) return msg::kHtBottomLeft;
            if (rightZone) return msg::kHtBottomRight;
            return msg::kHtBottom;
        }
        if (leftZone) return msg::kHtLeft;
        if (rightZone) return msg::kHtRight;
    }
    // 2. The caption: drag the window unless a clickable control is under the pointer.
    const Rect& cap = in.caption;
    // The horizontal bounds are margins from the client edges, while the vertical bounds are
    // compared with the pointer's y as they stand.
    if (p.x >= c.left + cap.left && p.x < c.right - cap.right && p.y >= cap.top &&
        p.y < cap.bottom) {
        // With no classAt callback, or no control under the point, the caption stays client area.
        std::string_view cls = in.classAt ? in.classAt(p) : std::string_view{};
        if (!cls.empty()) {
            bool clientClass = false;
            for (auto name : in.clientClasses) {
                if (in.compare == ClassCompare::Exact ? cls == name : EqualsNoCase(cls, name)) {
                    clientClass = true;
                    break;
                }
            }
            if (!clientClass) return msg::kHtCaption;
        }
    }
    return msg::kHtClient;
}

// The main window matches exactly against three classes; other windows drop TextUI and ignore
// case.
HitTestInput MainWindowHitTestDefaults() {
    HitTestInput in;
    in.clientClasses = {"ButtonUI", "OptionUI", "TextUI"};
    in.compare = ClassCompare::Exact;
    return in;
}

HitTestInput SecondaryWindowHitTestDefaults() {
    HitTestInput in;
    in.clientClasses = {"ButtonUI", "OptionUI"};
    in.compare = ClassCompare::IgnoreCase;
    return in;
}

std::optional<RoundRegion> RoundCornerRegion(Size window, Size corner, bool minimized) {
    if (minimized || (corner.cx == 0 && corner.cy == 0)) return std::nullopt;
    // The region is one pixel larger than the window in each direction.
    return RoundRegion{Rect{0, 0, window.cx + 1, window.cy + 1}, corner};
}

bool RegionContains(const RoundRegion& region, Point pt) {
    const Rect& r = region.rect;
    if (!r.Contains(pt)) return false;
    // Corner ellipses of size corner.cx x corner.cy; test the pixel centre.
    double rx = region.corner.cx / 2.0, ry = region.corner.cy / 2.0;
    // A zero corner axis leaves a plain rectangle.
    if (rx <= 0 || ry <= 0) return true;
    double px = pt.x + 0.5, py = pt.y + 0.5;
    double cx, cy;
    // Example: rect 0,0,101,101 with corner 10x10 gives rx 5. Pixel (0,0) has centre 0.5,0.5 and
    // ellipse centre 5,5, so dx = dy = -0.9 and 0.81 + 0.81 = 1.62 > 1, which puts it outside.
    if (px < r.left + rx)
        cx = r.left + rx;
    else if (px > r.right - rx)
        cx = r.right - rx;
    else
        return true;
    if (py < r.top + ry)
        cy = r.top + ry;
    else if (py > r.bottom - ry)
        cy = r.bottom - ry;
    else
        return true;
    double dx = (px - cx) / rx, dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

}  // namespace zmt::ui
