#pragma once
// The drawing operations controls paint with. The window back end implements them (Cairo and
// Pango); the headless core ships a recording painter for tests and tools. Coordinates are
// client coordinates of the window, text is UTF-8.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Geometry.h"
#include "ui/ImageAttr.h"

namespace zmt::ui {

// Text style flags, combined with |.
inline constexpr unsigned kTextLeft = 0x0000;
inline constexpr unsigned kTextCenter = 0x0001;
inline constexpr unsigned kTextRight = 0x0002;
inline constexpr unsigned kTextTop = 0x0000;
inline constexpr unsigned kTextVCenter = 0x0004;
inline constexpr unsigned kTextBottom = 0x0008;
inline constexpr unsigned kTextWordBreak = 0x0010;  // wrap at word boundaries inside the rectangle
inline constexpr unsigned kTextSingleLine = 0x0020;
inline constexpr unsigned kTextEndEllipsis = 0x0040;
inline constexpr unsigned kTextBold =
    0x0100;  // draw the font bold even when it is not (label markup)

// A point with fractional coordinates (curves drawn crisp at any scale).
struct PointF {
    double x = 0;
    double y = 0;
};

// Font id -1 is the paint manager's default font; other ids index its font table.
inline constexpr int kDefaultFontId = -1;

class Painter {
  public:
    virtual ~Painter() = default;

    virtual void FillRect(const Rect& r, Color c) = 0;
    // Outline of width `width` drawn inside `r`.
    virtual void DrawRect(const Rect& r, int width, Color c) = 0;
    // Rounded rectangle with corner ellipse `round` (width, height).
    virtual void FillRoundRect(const Rect& r, Size round, Color c) = 0;
    virtual void DrawRoundRect(const Rect& r, Size round, int width, Color c) = 0;
    virtual void DrawLine(Point from, Point to, int width, Color c) = 0;
    // Text clipped to `r`, aligned by `style` (TextStyle flags).
    virtual void DrawText(const Rect& r, std::string_view text, int fontId, Color c,
                          unsigned style) = 0;
    // Size the text takes in font `fontId`; with kTextWordBreak and maxWidth > 0, wrapped
    // at that width.
    virtual Size MeasureText(std::string_view text, int fontId, int maxWidth, unsigned style) = 0;
    // Draws an image of the skin into `controlRect` as `attr` describes. False when the
    // image file cannot be loaded (nothing is drawn).
    virtual bool DrawImage(const Rect& controlRect, const ImageAttr& attr) = 0;
    // Pixel size of a skin image, (0, 0) when it cannot be loaded.
    virtual Size ImageSize(std::string_view file) = 0;
    // Clipping: every drawing is limited to the intersection of the pushed rectangles;
    // a rounded clip keeps its corners out.
    virtual void PushClip(const Rect& r, Size round = {}) = 0;
    virtual void PopClip() = 0;
    // An open polyline through `count` points, anti-aliased where the back end can; `dash`
    // > 0 draws dashes of that length with gaps of the same length. The base draws straight
    // segments with DrawLine.
    virtual void DrawPolyline(const PointF* points, size_t count, double width, Color c,
                              double dash = 0);
    // Many filled rectangles of one colour (a back end fills them in one pass). The base
    // fills them one by one.
    virtual void FillRects(const Rect* rects, size_t count, Color c);
    // A picture that a control paints the same way again and again (a chart's grid, axes
    // and labels): `draw` paints the area `r` on the painter it is given. While `key` and
    // `version` stay the same and `r` keeps its size, a back end may show the picture it
    // kept from the last call instead of calling `draw` again. The base always draws.
    virtual void DrawCached(uint64_t key, uint64_t version, const Rect& r,
                            const std::function<void(Painter&)>& draw);
};

// A painter that draws nothing and remembers every call as one line of text
// ("fill 0,0,10,10 #FF000000"). Text is measured as 1/2 font-size pixels per code point
// and 1.25 font sizes per line, which is what layout code needs in tests.
class RecordingPainter : public Painter {
  public:
    explicit RecordingPainter(int fontSize = 12) : fontSize_(fontSize) {}

    void FillRect(const Rect& r, Color c) override;
    void DrawRect(const Rect& r, int width, Color c) override;
    void FillRoundRect(const Rect& r, Size round, Color c) override;
    void DrawRoundRect(const Rect& r, Size round, int width, Color c) override;
    void DrawLine(Point from, Point to, int width, Color c) override;
    void DrawText(const Rect& r, std::string_view text, int fontId, Color c,
                  unsigned style) override;
    Size MeasureText(std::string_view text, int fontId, int maxWidth, unsigned style) override;
    bool DrawImage(const Rect& controlRect, const ImageAttr& attr) override;
    Size ImageSize(std::string_view file) override;
    void PushClip(const Rect& r, Size round) override;
    void PopClip() override;
    void DrawPolyline(const PointF* points, size_t count, double width, Color c,
                      double dash) override;

    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    int ClipDepth() const { return static_cast<int>(clips_.size()); }

  private:
    int fontSize_;
    std::vector<std::string> calls_;
    std::vector<Rect> clips_;
};

}  // namespace zmt::ui
