#pragma once
// The Painter of the back end: Cairo draws, Pango lays out text (faces found by name
// through fontconfig, with fallback so Chinese always renders), skin images are loaded
// once (SDL_image) and drawn with source, dest, nine-slice corners, tiling, mask and fade.

#include <memory>
#include <string>
#include <vector>

#include "ui/Painter.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace zmt::ui {

class PaintManager;
// The Pango context, fonts and laid-out texts one window's painters share (UI thread).
class TextCache;
std::shared_ptr<TextCache> MakeTextCache();

class CairoPainter : public Painter {
  public:
    // Draws on `cr` (not owned); fonts come from `fonts` (may be null: the default face).
    // Painters of one window pass the window's text cache; without one the painter has its own.
    CairoPainter(cairo_t* cr, const PaintManager* fonts,
                 std::shared_ptr<TextCache> cache = nullptr);
    ~CairoPainter() override;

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
    void FillRects(const Rect* rects, size_t count, Color c) override;
    void DrawCached(uint64_t key, uint64_t version, const Rect& r,
                    const std::function<void(Painter&)>& draw) override;

    // X offset of code point `index` of `text` in font `fontId` (the caret of an edit box).
    int TextOffset(std::string_view text, int fontId, int index);

  private:
    cairo_t* cr_;
    const PaintManager* fonts_;
    int clipDepth_ = 0;
    std::shared_ptr<TextCache> text_;
};

// A painter on a surface of its own, for measuring text (layout before the first paint).
class MeasuringPainter {
  public:
    explicit MeasuringPainter(const PaintManager* fonts);
    ~MeasuringPainter();
    MeasuringPainter(const MeasuringPainter&) = delete;
    MeasuringPainter& operator=(const MeasuringPainter&) = delete;
    Painter& Get() { return *painter_; }

  private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    std::unique_ptr<CairoPainter> painter_;
};

// Draws `control` alone (its own rectangle, at scale 1, on white) into a PNG file at
// `path`, written through a temporary file renamed over it. UI thread. False with the
// reason in `error`.
class ControlUI;
bool SaveControlPng(ControlUI& control, const PaintManager* fonts, const std::string& path,
                    std::string* error = nullptr);

// The image cache of the skin (process-wide, UI thread). A file that cannot be loaded is
// remembered as missing and never drawn.
cairo_surface_t* LoadSkinImage(const std::string& file, unsigned maskColor, bool useMask);
void ClearSkinImageCache();

}  // namespace zmt::ui
