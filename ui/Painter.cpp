/*
 * Base Painter fallbacks that build polylines, rectangle batches and cached pictures from the pure
 * virtual primitives, plus RecordingPainter, which turns each call into one text line in calls_
 * and keeps a stack of clip rectangles that ClipDepth reports. Text measurement here is a fixed
 * metric derived from fontSize_, not a real font.
 */
#include "ui/Painter.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zmt::ui {
namespace {

// Formats as "left,top,right,bottom" with no spaces, the same text every recorded call uses for
// its rectangle.
std::string R(const Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
           "," + std::to_string(r.bottom);
}

int CodePoints(std::string_view s) {
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

}  // namespace

void Painter::DrawPolyline(const PointF* points, size_t count, double width, Color c, double) {
    // Rounds to nearest and clamps to plus or minus 16777216 (1 << 24) before the cast, so huge or
    // far-off points still give an int coordinate.
    auto round = [](double v) {
        return static_cast<int>(std::clamp(std::lround(v), -(1L << 24), 1L << 24));
    };
    // Joins point i-1 to point i, so fewer than two points draw nothing. Width is truncated and
    // raised to at least 1, so 0.4 draws a 1-pixel line, and the dash argument is not applied.
    for (size_t i = 1; i < count; ++i)
        DrawLine({round(points[i - 1].x), round(points[i - 1].y)},
                 {round(points[i].x), round(points[i].y)}, std::max(1, static_cast<int>(width)), c);
}

void Painter::FillRects(const Rect* rects, size_t count, Color c) {
    for (size_t i = 0; i < count; ++i) FillRect(rects[i], c);
}

void Painter::DrawCached(uint64_t, uint64_t, const Rect&,
                         const std::function<void(Painter&)>& draw) {
    // The base keeps nothing between calls, so draw runs on this painter every time.
    draw(*this);
}

void RecordingPainter::DrawPolyline(const PointF*, size_t count, double width, Color c,
                                    double dash) {
    // Only the point count is recorded, not the points themselves.
    calls_.push_back("polyline " + std::to_string(count) + " " +
                     std::to_string(static_cast<int>(width)) + " " + FormatColor(c) +
                     (dash > 0 ? " dashed" : ""));
}

void RecordingPainter::FillRect(const Rect& r, Color c) {
    calls_.push_back("fill " + R(r) + " " + FormatColor(c));
}
void RecordingPainter::DrawRect(const Rect& r, int width, Color c) {
    calls_.push_back("rect " + R(r) + " " + std::to_string(width) + " " + FormatColor(c));
}
void RecordingPainter::FillRoundRect(const Rect& r, Size round, Color c) {
    calls_.push_back("fillround " + R(r) + " " + std::to_string(round.cx) + "," +
                     std::to_string(round.cy) + " " + FormatColor(c));
}
void RecordingPainter::DrawRoundRect(const Rect& r, Size round, int width, Color c) {
    calls_.push_back("round " + R(r) + " " + std::to_string(round.cx) + "," +
                     std::to_string(round.cy) + " " + std::to_string(width) + " " + FormatColor(c));
}
void RecordingPainter::DrawLine(Point from, Point to, int width, Color c) {
    calls_.push_back("line " + std::to_string(from.x) + "," + std::to_string(from.y) + " " +
                     std::to_string(to.x) + "," + std::to_string(to.y) + " " +
                     std::to_string(width) + " " + FormatColor(c));
}
void RecordingPainter::DrawText(const Rect& r, std::string_view text, int fontId, Color c,
                                unsigned style) {
    calls_.push_back("text " + R(r) + " " + FormatColor(c) + " font" + std::to_string(fontId) +
                     " style" + std::to_string(style) + " " + std::string(text));
}
Size RecordingPainter::MeasureText(std::string_view text, int, int maxWidth, unsigned style) {
    // With the default size 12, charWidth is 6 and lineHeight 15; size 1 gives charWidth 1 and
    // lineHeight 1.
    int charWidth = std::max(1, fontSize_ / 2);
    int lineHeight = fontSize_ + fontSize_ / 4;
    int lines = 1, longest = 0, current = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        if (ch == '\n') {
            ++lines;
            longest = std::max(longest, current);
            current = 0;
            continue;
        }
        // UTF-8 continuation bytes (10xxxxxx) add no width, so each code point counts once.
        if ((ch & 0xC0) == 0x80) continue;
        current += charWidth;
        // Wrapping happens at whichever character crosses maxWidth, not at a space. Size 12,
        // "abcde", maxWidth 20: d reaches 24, so the line closes at 18 and d starts the next; the
        // result is {18, 30}. Empty text gives {0, 15}.
        if ((style & kTextWordBreak) && maxWidth > 0 && current > maxWidth) {
            ++lines;
            longest = std::max(longest, current - charWidth);
            current = charWidth;
        }
    }
    longest = std::max(longest, current);
    (void)CodePoints;
    return {longest, lines * lineHeight};
}
bool RecordingPainter::DrawImage(const Rect& controlRect, const ImageAttr& attr) {
    calls_.push_back("image " + R(ImageDestRect(attr, controlRect)) + " " + attr.file);
    // Always reports success, since nothing is loaded.
    return true;
}
Size RecordingPainter::ImageSize(std::string_view) {
    return {};
}
// The corner size is neither kept nor recorded.
void RecordingPainter::PushClip(const Rect& r, Size) {
    clips_.push_back(r);
    calls_.push_back("clip " + R(r));
}
void RecordingPainter::PopClip() {
    // Popping with no clip still records "unclip" but leaves ClipDepth at 0.
    if (!clips_.empty()) clips_.pop_back();
    calls_.push_back("unclip");
}

}  // namespace zmt::ui
