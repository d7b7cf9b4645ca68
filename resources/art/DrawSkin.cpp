// zmt-skin-art: draws every image of the skins with Cairo, so that the images can be made
// again from the repository. Usage: zmt-skin-art OUTPUT_SKIN_FOLDER (the folder holding
// "2.0/EN" and "2.0/CN"); both languages get the same images.
//
// The look: a dark slate caption and status line, white working surfaces, one blue accent
// (#1E88E5), flat icons with a 2-pixel stroke, and drives drawn as front views of their
// housings with a display, keys and terminals.

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/FileAccess.h"

namespace {

namespace fs = std::filesystem;

struct Rgba {
    double r, g, b, a;
};
// Splits 0xRRGGBB into three channels scaled to 0..1 and takes the alpha as given; 0xFF8000 gives
// r = 1.0, g = 128/255 ≈ 0.502, b = 0.
constexpr Rgba Hex(uint32_t rgb, double a = 1.0) {
    return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, a};
}

constexpr Rgba kAccent = Hex(0x1E88E5);
constexpr Rgba kAccentDark = Hex(0x1565C0);
constexpr Rgba kInk = Hex(0x2B3A4A);
constexpr Rgba kGrey = Hex(0xA7B1BC);
constexpr Rgba kWhite = Hex(0xFFFFFF);
constexpr Rgba kGreen = Hex(0x2E9E5B);
constexpr Rgba kRed = Hex(0xD83B3B);
constexpr Rgba kAmber = Hex(0xF2A33A);
constexpr double kPi = 3.14159265358979323846;

void Set(cairo_t* cr, Rgba c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

// Adds a closed rounded rectangle as a new sub-path, running clockwise from the top-right corner.
// Because it starts with cairo_new_sub_path, no line joins it to an earlier current point, so
// several calls can build one path that a single fill or stroke draws (Plug relies on this). The
// radius must not exceed half of w or h.
void RoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

// Sets a top-to-bottom linear gradient as the source. Cairo holds its own reference, so the
// pattern can be released at once and the next fill still uses it.
void VerticalGradient(cairo_t* cr, double y0, double y1, Rgba top, Rgba bottom) {
    cairo_pattern_t* p = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(p, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(p, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, p);
    cairo_pattern_destroy(p);
}

// Adds a segment to the current path without drawing it; the caller strokes after collecting
// several.
void Line(cairo_t* cr, double x0, double y0, double x1, double y1) {
    cairo_move_to(cr, x0, y0);
    cairo_line_to(cr, x1, y1);
}

using Drawer = std::function<void(cairo_t*)>;

// Draws each image once and saves the same bytes into every folder in folders. failures counts
// every file that could not be produced, once per folder, and main turns a non-zero count into
// exit status 1.
struct Writer {
    std::vector<fs::path> folders;  // every language folder
    int failures = 0;

    void Png(const std::string& name, int w, int h, const Drawer& draw) {
        // ARGB32 surfaces start fully transparent, so anything a drawer leaves unpainted stays
        // transparent in the PNG. Round caps and joins are set before the drawer runs and apply to
        // every stroke unless the drawer changes them.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        cairo_t* cr = cairo_create(s);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        draw(cr);
        cairo_destroy(cr);
        // Flushing before encoding makes sure all drawing has reached the pixel data.
        cairo_surface_flush(s);
        // Encoded in memory, then saved like every other file the program writes.
        struct Encoded {
            std::string bytes;
            bool ok = false;
        } png;
        // The capture-less lambda converts to the plain callback Cairo expects. It appends each
        // chunk to the string passed as closure and never reports an error, so ok is false only
        // when Cairo itself fails.
        png.ok = cairo_surface_write_to_png_stream(
                     s,
                     [](void* closure, const unsigned char* data, unsigned int length) {
                         static_cast<std::string*>(closure)->append(
                             reinterpret_cast<const char*>(data), length);
                         return CAIRO_STATUS_SUCCESS;
                     },
                     &png.bytes) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(s);
        for (const fs::path& folder : folders) {
            fs::path out = folder / name;
            // Png names may hold a subfolder such as "Icon/", so the parent is created for each
            // output.
            fs::create_directories(out.parent_path());
            std::string error;
            // A failed encoding is reported once for each folder, giving one failure per file not
            // written.
            if (!png.ok) {
                std::fprintf(stderr, "zmt-skin-art: cannot encode %s\n", out.string().c_str());
                ++failures;
            } else if (!zmt::WriteFileAtomically(out.string(), png.bytes, &error)) {
                std::fprintf(stderr, "zmt-skin-art: cannot write %s\n", error.c_str());
                ++failures;
            }
        }
    }

    // A 24-bit bottom-up BMP of an opaque drawing (the parameter rows name .bmp images).
    void Bmp(const std::string& name, int w, int h, const Drawer& draw) {
        // RGB24 has no alpha, so every pixel the drawer leaves unpainted comes out black; the
        // callers paint white first for that reason. Unlike Png, this sets no round caps or joins
        // and creates no folder: every BMP name lies directly in a language folder that main has
        // made.
        cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(s);
        draw(cr);
        cairo_destroy(cr);
        cairo_surface_flush(s);
        // Each BMP row is padded to a multiple of 4 bytes. For w = 75, the 225 bytes of pixels
        // round up to 228; with h = 24 the image holds 5472 bytes, and the file holds 5526 with
        // its 54-byte header.
        const int rowBytes = (w * 3 + 3) & ~3;
        const uint32_t imageBytes = static_cast<uint32_t>(rowBytes * h);
        std::vector<uint8_t> file(54 + imageBytes, 0);
        // Writes v little-endian, as the BMP header fields require.
        auto put32 = [&](size_t at, uint32_t v) {
            for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
        };
        file[0] = 'B';
        file[1] = 'M';
        // Header fields at their standard offsets: file size at 2, pixel data offset (14-byte file
        // header plus 40-byte info header) at 10, info header size at 14, width at 18, height at
        // 22, one plane at 26, 24 bits per pixel at 28 and image size at 34. The zero-filled bytes
        // leave compression off.
        put32(2, static_cast<uint32_t>(file.size()));
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<uint32_t>(w));
        // A positive height marks the rows as stored bottom-up, which is why the copy below reads
        // the surface from its last row.
        put32(22, static_cast<uint32_t>(h));
        file[26] = 1;
        file[28] = 24;
        put32(34, imageBytes);
        const uint8_t* data = cairo_image_surface_get_data(s);
        const int stride = cairo_image_surface_get_stride(s);
        for (int y = 0; y < h; ++y) {
            // File row y takes surface row h-1-y. Cairo keeps each RGB24 pixel as a native-endian
            // 32-bit word with red in bits 16-23, green in 8-15 and blue in 0-7. Reading it as
            // uint32_t and taking blue, green and red in that order gives the BGR bytes a BMP
            // stores.
            const auto* src = reinterpret_cast<const uint32_t*>(data + (h - 1 - y) * stride);
            uint8_t* dst = &file[54 + static_cast<size_t>(y) * rowBytes];
            for (int x = 0; x < w; ++x) {
                dst[3 * x] = static_cast<uint8_t>(src[x]);
                dst[3 * x + 1] = static_cast<uint8_t>(src[x] >> 8);
                dst[3 * x + 2] = static_cast<uint8_t>(src[x] >> 16);
            }
        }
        cairo_surface_destroy(s);
        for (const fs::path& folder : folders) {
            fs::path out = folder / name;
            std::string error;
            if (!zmt::WriteFileAtomically(
                    out.string(),
                    std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                    &error)) {
                std::fprintf(stderr, "zmt-skin-art: cannot write %s\n", error.c_str());
                ++failures;
            }
        }
    }
};

// --- the LED digit strip -------------------------------------------------------------------

// Segments a..g of the digits 0-9.
constexpr uint8_t kSegments[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};

// Adds a closed six-sided bar that tapers to points at both ends, t/2 wide on either side of its
// axis. Horizontal bars run right from their left tip at (x, y) and vertical bars run down from
// their top tip. cairo_new_path drops any path left over, so each bar is filled or stroked alone.
void Segment(cairo_t* cr, double x, double y, double len, double t, bool horizontal) {
    // A hexagonal bar from (x, y) along its axis.
    const double h = t / 2;
    cairo_new_path(cr);
    if (horizontal) {
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + h, y - h);
        cairo_line_to(cr, x + len - h, y - h);
        cairo_line_to(cr, x + len, y);
        cairo_line_to(cr, x + len - h, y + h);
        cairo_line_to(cr, x + h, y + h);
    } else {
        cairo_move_to(cr, x, y);
        cairo_line_to(cr, x + h, y + h);
        cairo_line_to(cr, x + h, y + len - h);
        cairo_line_to(cr, x, y + len);
        cairo_line_to(cr, x - h, y + len - h);
        cairo_line_to(cr, x - h, y + h);
    }
    cairo_close_path(cr);
}

void Digit(cairo_t* cr, double ox, int digit) {
    // A 31 x 43 cell: dark glass, unlit segments faint, lit ones red with a glow.
    RoundRect(cr, ox + 0.5, 0.5, 30, 42, 3);
    VerticalGradient(cr, 0, 43, Hex(0x1A1F24), Hex(0x0C0F12));
    // fill_preserve keeps the outline for the one-pixel border stroked next; the half-pixel inset
    // puts that border on whole pixels.
    cairo_fill_preserve(cr);
    Set(cr, Hex(0x3A434C));
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);

    // Bar positions inside the cell: l and r are the left and right columns, t, m and b the top,
    // middle and bottom rows, and th the bar thickness. gap shortens every bar at both ends so
    // that neighbours do not touch: bar a runs from ox + 8.8 for 13.4 pixels, and bar b from y =
    // 7.8 for 12.9.
    const double l = ox + 8, r = ox + 23, t = 7, m = 21.5, b = 36, th = 3.6, gap = 0.8;
    struct Seg {
        double x, y, len;
        bool hor;
    };
    const Seg segs[7] = {
        {l + gap, t, r - l - 2 * gap, true},   // a
        {r, t + gap, m - t - 2 * gap, false},  // b
        {r, m + gap, b - m - 2 * gap, false},  // c
        {l + gap, b, r - l - 2 * gap, true},   // d
        {l, m + gap, b - m - 2 * gap, false},  // e
        {l, t + gap, m - t - 2 * gap, false},  // f
        {l + gap, m, r - l - 2 * gap, true},   // g
    };
    cairo_save(cr);
    // A slight italic, as on real displays.
    cairo_matrix_t skew;
    // The shear x' = x - 0.08·y + 0.08·m leaves the middle row in place and leans the rest: the
    // top row at y = 7 moves 1.16 pixels right and the bottom row at y = 36 moves 1.16 left. save
    // and restore keep it from reaching later drawing.
    cairo_matrix_init(&skew, 1, 0, -0.08, 1, 0.08 * m, 0);
    cairo_transform(cr, &skew);
    for (int i = 0; i < 7; ++i) {
        // Bit i of the digit's entry lights bar i, with the bars taken in the order of segs.
        const bool lit = (kSegments[digit] >> i) & 1;
        Segment(cr, segs[i].x, segs[i].y, segs[i].len, th, segs[i].hor);
        // A lit bar is first stroked with a translucent 3-pixel line, kept by stroke_preserve, and
        // then filled solid over it, so the glow shows only around its edges.
        if (lit) {
            Set(cr, Hex(0xFF3B30, 0.35));
            cairo_set_line_width(cr, 3);
            cairo_stroke_preserve(cr);
            Set(cr, Hex(0xFF4D3D));
        } else {
            Set(cr, Hex(0x2A2F35));
        }
        cairo_fill(cr);
    }
    cairo_restore(cr);
}

// --- small parts -----------------------------------------------------------------------------

void CheckBox(cairo_t* cr, bool checked) {
    // The 13-pixel box sits at half-pixel coordinates so that its 1-pixel border falls on whole
    // pixels of the 16 x 16 image. When checked, it is filled with the accent and carries a white
    // tick.
    RoundRect(cr, 1.5, 1.5, 13, 13, 2.5);
    if (checked) {
        Set(cr, kAccent);
        cairo_fill_preserve(cr);
        Set(cr, kAccentDark);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Set(cr, kWhite);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 4.5, 8.2);
        cairo_line_to(cr, 7, 10.7);
        cairo_line_to(cr, 11.5, 5.5);
        cairo_stroke(cr);
    } else {
        Set(cr, kWhite);
        cairo_fill_preserve(cr);
        Set(cr, Hex(0x8C99A6));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
    }
}

// Two 16 x 16 cells, normal and hot: the tree's expand (b) and collapsed (a) arrows.
void TreeArrow(cairo_t* cr, bool collapsed) {
    // Cell 0 is the normal look; cell 1 is the hot one, with a pale disc behind an accent arrow.
    // The chevron points right when collapsed and is turned a quarter turn to point down
    // otherwise. On a 16-pixel-wide surface, as for the list_icon images, cell 1 lies outside the
    // image and only the normal look remains.
    for (int cell = 0; cell < 2; ++cell) {
        cairo_save(cr);
        cairo_translate(cr, cell * 16 + 8, 8);
        if (cell == 1) {
            cairo_arc(cr, 0, 0, 7, 0, 2 * kPi);
            Set(cr, Hex(0xE3ECF7));
            cairo_fill(cr);
        }
        if (!collapsed) cairo_rotate(cr, kPi / 2);
        cairo_move_to(cr, -2, -4);
        cairo_line_to(cr, 2.5, 0);
        cairo_line_to(cr, -2, 4);
        Set(cr, cell == 1 ? kAccent : Hex(0x5E6B78));
        cairo_set_line_width(cr, 1.8);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

void Button(cairo_t* cr, Rgba top, Rgba bottom, Rgba border, double w, double h) {
    // The half-pixel inset puts the 1-pixel border on whole pixels; the gradient runs over the
    // full height h.
    RoundRect(cr, 0.5, 0.5, w - 1, h - 1, 4);
    VerticalGradient(cr, 0, h, top, bottom);
    cairo_fill_preserve(cr);
    Set(cr, border);
    cairo_set_line_width(cr, 1);
    cairo_stroke(cr);
}

void CaptionGlyph(cairo_t* cr, const std::string& kind) {
    Set(cr, Hex(0xE6ECF2));
    cairo_set_line_width(cr, 1.4);
    // Square caps override the round ones Png sets, so the glyph ends are flat.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
    if (kind == "close") {
        Line(cr, 3.5, 3.5, 12.5, 12.5);
        Line(cr, 12.5, 3.5, 3.5, 12.5);
    } else if (kind == "min") {
        Line(cr, 3, 8.5, 13, 8.5);
    } else if (kind == "max") {
        cairo_rectangle(cr, 3.5, 3.5, 9, 9);
    } else {  // restore
        cairo_rectangle(cr, 3.5, 5.5, 7, 7);
        cairo_move_to(cr, 5.5, 5.5);
        cairo_line_to(cr, 5.5, 3.5);
        cairo_line_to(cr, 12.5, 3.5);
        cairo_line_to(cr, 12.5, 10.5);
        cairo_line_to(cr, 10.5, 10.5);
    }
    cairo_stroke(cr);
}

// --- toolbar and tab icons (24 x 24 and 20 x 20, 2-pixel strokes) -------------------------

void Document(cairo_t* cr) {
    // Only builds the page outline with its folded corner; the caller picks the colour and
    // strokes.
    cairo_move_to(cr, 6, 3);
    cairo_line_to(cr, 14, 3);
    cairo_line_to(cr, 19, 8);
    cairo_line_to(cr, 19, 21);
    cairo_line_to(cr, 6, 21);
    cairo_close_path(cr);
    cairo_move_to(cr, 14, 3);
    cairo_line_to(cr, 14, 8);
    cairo_line_to(cr, 19, 8);
}

void Arrow(cairo_t* cr, double x, double y0, double y1) {
    Line(cr, x, y0, x, y1);
    // d points back along the shaft from the tip, so both barbs end at y1. Arrow(cr, 12, 3, 15)
    // gives d = -4 and barbs from (8, 11) and (16, 11) to the tip at (12, 15).
    const double d = y1 > y0 ? -4 : 4;
    Line(cr, x - 4, y1 + d, x, y1);
    Line(cr, x + 4, y1 + d, x, y1);
}

void Plug(cairo_t* cr, double x, double y, bool open) {
    // A connector pair; open: drawn apart.
    const double gap = open ? 4 : 0;
    RoundRect(cr, x - 9 - gap, y - 4, 8, 8, 1.5);
    RoundRect(cr, x + 1 + gap, y - 4, 8, 8, 1.5);
    Line(cr, x - 12 - gap, y, x - 9 - gap, y);
    Line(cr, x + 9 + gap, y, x + 12 + gap, y);
    Line(cr, x - 1 - gap, y - 2, x + 1 + gap, y - 2);
    Line(cr, x - 1 - gap, y + 2, x + 1 + gap, y + 2);
}

void ToolIcon(cairo_t* cr, const std::string& kind, bool disabled) {
    if (disabled) {
        // Opaque, so that it covers the coloured icon beneath it on the white toolbar.
        Set(cr, kWhite);
        cairo_paint(cr);
    }
    // Disabled icons swap both colours for grey; connect, disconnect and quit pick their own
    // colours below by the same rule.
    const Rgba ink = disabled ? kGrey : kInk;
    const Rgba accent = disabled ? kGrey : kAccent;
    cairo_set_line_width(cr, 2);
    Set(cr, ink);
    if (kind == "new") {
        Document(cr);
        cairo_stroke(cr);
        Set(cr, accent);
        Line(cr, 12.5, 11, 12.5, 18);
        Line(cr, 9, 14.5, 16, 14.5);
        cairo_stroke(cr);
    } else if (kind == "open") {
        cairo_move_to(cr, 2.5, 6);
        cairo_line_to(cr, 9, 6);
        cairo_line_to(cr, 11, 8);
        cairo_line_to(cr, 19, 8);
        cairo_line_to(cr, 19, 11);
        cairo_move_to(cr, 2.5, 6);
        cairo_line_to(cr, 2.5, 19);
        cairo_line_to(cr, 18.5, 19);
        cairo_line_to(cr, 22, 11);
        cairo_line_to(cr, 6, 11);
        cairo_line_to(cr, 2.5, 19);
        cairo_stroke(cr);
        Set(cr, accent);
        cairo_rectangle(cr, 7, 12.5, 11, 1.5);
        cairo_fill(cr);
    } else if (kind == "save") {
        cairo_move_to(cr, 4, 4);
        cairo_line_to(cr, 17, 4);
        cairo_line_to(cr, 20, 7);
        cairo_line_to(cr, 20, 20);
        cairo_line_to(cr, 4, 20);
        cairo_close_path(cr);
        cairo_stroke(cr);
        cairo_rectangle(cr, 8, 4, 8, 5);
        cairo_stroke(cr);
        Set(cr, accent);
        cairo_rectangle(cr, 7, 13, 10, 7);
        cairo_fill(cr);
    } else if (kind == "comm") {
        // A gear over the line.
        cairo_save(cr);
        cairo_translate(cr, 12, 12);
        // Each tooth is added under its own rotation. Cairo transforms path points as they are
        // added, so the rotated rectangles stay in the path after restore and one fill draws all
        // eight.
        for (int i = 0; i < 8; ++i) {
            cairo_save(cr);
            cairo_rotate(cr, i * kPi / 4);
            cairo_rectangle(cr, -1.6, -10, 3.2, 4);
            cairo_restore(cr);
        }
        cairo_fill(cr);
        cairo_arc(cr, 0, 0, 6.5, 0, 2 * kPi);
        cairo_stroke(cr);
        Set(cr, accent);
        cairo_arc(cr, 0, 0, 2.5, 0, 2 * kPi);
        cairo_fill(cr);
        cairo_restore(cr);
    } else if (kind == "connect" || kind == "disconnect") {
        const bool open = kind == "disconnect";
        // A connected plug is green; a disconnected one is drawn apart in the ink colour with a
        // red slash across it.
        Set(cr, open ? ink : (disabled ? kGrey : kGreen));
        Plug(cr, 12, 12, open);
        cairo_stroke(cr);
        if (open) {
            Set(cr, disabled ? kGrey : kRed);
            Line(cr, 9, 19, 15, 5);
            cairo_stroke(cr);
        }
    } else if (kind == "import" || kind == "export") {
        cairo_move_to(cr, 4, 14);
        cairo_line_to(cr, 4, 20);
        cairo_line_to(cr, 20, 20);
        cairo_line_to(cr, 20, 14);
        cairo_stroke(cr);
        Set(cr, accent);
        if (kind == "import")
            Arrow(cr, 12, 3, 15);
        else
            Arrow(cr, 12, 15, 3);
        cairo_stroke(cr);
    } else if (kind == "font") {
        // A large and a small "A".
        cairo_move_to(cr, 2.5, 20);
        cairo_line_to(cr, 8.5, 4);
        cairo_line_to(cr, 14.5, 20);
        Line(cr, 5, 14, 12, 14);
        cairo_stroke(cr);
        Set(cr, accent);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, 14.5, 20);
        cairo_line_to(cr, 18, 11);
        cairo_line_to(cr, 21.5, 20);
        Line(cr, 16, 17, 20, 17);
        cairo_stroke(cr);
    } else if (kind == "exit") {
        cairo_move_to(cr, 13, 4);
        cairo_line_to(cr, 4, 4);
        cairo_line_to(cr, 4, 20);
        cairo_line_to(cr, 13, 20);
        cairo_stroke(cr);
        Set(cr, accent);
        Line(cr, 9, 12, 21, 12);
        Line(cr, 17, 8, 21, 12);
        Line(cr, 17, 16, 21, 12);
        cairo_stroke(cr);
    } else if (kind == "quit") {
        Set(cr, disabled ? kGrey : kRed);
        // The arc runs from just right of the top, round through the bottom, to just left of it.
        // That leaves a 1.4-radian opening centred at the top for the vertical bar.
        cairo_arc(cr, 12, 13, 8, -kPi / 2 + 0.7, 3 * kPi / 2 - 0.7);
        cairo_stroke(cr);
        Line(cr, 12, 3, 12, 12);
        cairo_stroke(cr);
    }
}

void TabIcon(cairo_t* cr, const std::string& kind) {
    cairo_set_line_width(cr, 1.8);
    Set(cr, kInk);
    if (kind == "bus") {
        // Three stations on one line.
        Line(cr, 2, 15, 18, 15);
        cairo_stroke(cr);
        for (int i = 0; i < 3; ++i) {
            // Stations stand at x = 4, 10 and 16, the middle one in the accent colour, each
            // dropped to the line at y = 15.
            const double x = 4 + i * 6;
            RoundRect(cr, x - 2.5, 3, 5, 7, 1);
            Set(cr, i == 1 ? kAccent : kInk);
            cairo_fill(cr);
            Set(cr, kInk);
            Line(cr, x, 10, x, 15);
            cairo_stroke(cr);
        }
    } else if (kind == "param") {
        for (int i = 0; i < 3; ++i) {
            // Three slider rails at y = 4, 10 and 16, with knobs at x = 6, 13 and 9.
            const double y = 4 + i * 6, knob = i == 1 ? 13 : (i == 0 ? 6 : 9);
            Set(cr, kInk);
            Line(cr, 2, y, 18, y);
            cairo_stroke(cr);
            cairo_arc(cr, knob, y, 2.6, 0, 2 * kPi);
            Set(cr, kAccent);
            cairo_fill(cr);
        }
    } else if (kind == "monitor") {
        cairo_arc(cr, 10, 12, 8, kPi, 2 * kPi);
        cairo_stroke(cr);
        Set(cr, kAccent);
        Line(cr, 10, 12, 15, 6);
        cairo_stroke(cr);
        cairo_arc(cr, 10, 12, 2, 0, 2 * kPi);
        cairo_fill(cr);
        Set(cr, kInk);
        Line(cr, 2, 16, 18, 16);
        cairo_stroke(cr);
    } else if (kind == "wave") {
        cairo_rectangle(cr, 1.5, 2.5, 17, 15);
        cairo_stroke(cr);
        Set(cr, kAccent);
        cairo_move_to(cr, 3, 10);
        // The curve starts at (3, 10) and follows 10 - 5·sin(0.9·(x - 3)) in whole-pixel steps to
        // x = 17.
        for (int x = 3; x <= 17; ++x) cairo_line_to(cr, x, 10 - 5 * std::sin((x - 3) * 0.9));
        cairo_stroke(cr);
    }
}

// --- pictures ------------------------------------------------------------------------------

void Pc(cairo_t* cr) {
    // A monitor on a stand with a blue screen and a bus trace.
    RoundRect(cr, 6, 8, 84, 58, 5);
    VerticalGradient(cr, 8, 66, Hex(0x3A4755), Hex(0x222B35));
    cairo_fill(cr);
    cairo_rectangle(cr, 11, 13, 74, 47);
    VerticalGradient(cr, 13, 60, Hex(0x2F8CE8), Hex(0x0E5BB0));
    cairo_fill(cr);
    Set(cr, Hex(0xFFFFFF, 0.85));
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, 16, 44);
    // The trace is sampled every 4 pixels from x = 16 to x = 80.
    for (int x = 16; x <= 80; x += 4) cairo_line_to(cr, x, 44 - 10 * std::sin((x - 16) * 0.18));
    cairo_stroke(cr);
    Set(cr, Hex(0xFFFFFF, 0.35));
    cairo_rectangle(cr, 16, 18, 26, 4);
    cairo_rectangle(cr, 16, 25, 18, 4);
    cairo_fill(cr);
    cairo_move_to(cr, 40, 66);
    cairo_line_to(cr, 56, 66);
    cairo_line_to(cr, 60, 80);
    cairo_line_to(cr, 36, 80);
    cairo_close_path(cr);
    VerticalGradient(cr, 66, 80, Hex(0x5B6875), Hex(0x3A4755));
    cairo_fill(cr);
    RoundRect(cr, 26, 80, 44, 6, 2);
    Set(cr, Hex(0x2B3A4A));
    cairo_fill(cr);
}

void Card485(cairo_t* cr) {
    // A USB to RS-485 converter: a blue box with a terminal block and a status LED.
    RoundRect(cr, 14, 14, 68, 60, 6);
    VerticalGradient(cr, 14, 74, Hex(0x2F8CE8), Hex(0x1565C0));
    cairo_fill(cr);
    RoundRect(cr, 22, 22, 52, 16, 3);
    Set(cr, Hex(0x0D3E75, 0.6));
    cairo_fill(cr);
    cairo_arc(cr, 30, 30, 3, 0, 2 * kPi);
    Set(cr, Hex(0x6CF08C));
    cairo_fill(cr);
    Set(cr, Hex(0xFFFFFF, 0.8));
    cairo_rectangle(cr, 38, 28, 30, 4);
    cairo_fill(cr);
    // Terminal block.
    RoundRect(cr, 22, 48, 52, 18, 2);
    Set(cr, Hex(0x2E9E5B));
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        // Four terminal screws 12.7 pixels apart, each a disc with a slot across it.
        cairo_arc(cr, 29 + i * 12.7, 57, 3.5, 0, 2 * kPi);
        Set(cr, Hex(0xC9D1D9));
        cairo_fill(cr);
        Set(cr, Hex(0x5B6875));
        cairo_set_line_width(cr, 1.2);
        Line(cr, 26.5 + i * 12.7, 57, 31.5 + i * 12.7, 57);
        cairo_stroke(cr);
    }
    // USB plug.
    cairo_rectangle(cr, 40, 4, 16, 10);
    Set(cr, Hex(0x9AA6B2));
    cairo_fill(cr);
    Set(cr, Hex(0x5B6875));
    cairo_rectangle(cr, 44, 6, 3, 3);
    cairo_rectangle(cr, 49, 6, 3, 3);
    cairo_fill(cr);
    // Wires to the bus.
    cairo_set_line_width(cr, 2.5);
    Set(cr, Hex(0xD83B3B));
    Line(cr, 29, 66, 29, 92);
    cairo_stroke(cr);
    Set(cr, Hex(0x2B3A4A));
    Line(cr, 41.7, 66, 41.7, 92);
    cairo_stroke(cr);
}

// A drive seen from the front: `body` and `accent` colours, a display, keys, vents.
void Drive(cairo_t* cr, double w, double h, Rgba body, Rgba accent, bool servo, int keys) {
    RoundRect(cr, 4, 4, w - 8, h - 8, 6);
    VerticalGradient(cr, 4, h - 4, body, Hex(0x2B3A4A));
    cairo_fill(cr);
    // Heat-sink fins at the top.
    Set(cr, Hex(0x000000, 0.25));
    // Fins are placed every 6 pixels while x < w - 12, which for w = 96 means x = 12 to 78; all of
    // them are filled together.
    for (double x = 12; x < w - 12; x += 6) cairo_rectangle(cr, x, 8, 3, 10);
    cairo_fill(cr);
    // Front panel.
    RoundRect(cr, 12, 24, w - 24, h * 0.42, 4);
    Set(cr, Hex(0xEEF1F5));
    cairo_fill(cr);
    // Display.
    RoundRect(cr, 18, 30, w - 36, 16, 2);
    Set(cr, Hex(0x101418));
    cairo_fill(cr);
    // The display's four blocks are each (w - 44)/4 - 4 wide, which is 9 pixels for w = 96; servo
    // chooses their colour.
    Set(cr, servo ? Hex(0x4DD0E1) : Hex(0xFF4D3D));
    for (int i = 0; i < 4; ++i)
        cairo_rectangle(cr, 22 + i * (w - 44) / 4.0, 34, (w - 44) / 4.0 - 4, 8);
    cairo_fill(cr);
    // Keys.
    const double ky = 54, kw = (w - 36) / keys;
    for (int i = 0; i < keys; ++i) {
        RoundRect(cr, 18 + i * kw + 1, ky, kw - 2, 8, 2);
        Set(cr, i == keys - 1 ? kGreen : Hex(0x9AA6B2));
        cairo_fill(cr);
    }
    if (servo) {
        // Encoder connector.
        RoundRect(cr, w / 2 - 12, 24 + h * 0.42 + 8, 24, 12, 3);
        Set(cr, Hex(0x9AA6B2));
        cairo_fill(cr);
    }
    // Accent band and terminal row.
    cairo_rectangle(cr, 4, h - 30, w - 8, 5);
    Set(cr, accent);
    cairo_fill(cr);
    // Terminal discs are placed every 9 pixels while x < w - 14 and drawn at x + 2, which for w =
    // 96 gives x = 16, 25, ... 79.
    for (double x = 14; x < w - 14; x += 9) {
        cairo_arc(cr, x + 2, h - 15, 2.5, 0, 2 * kPi);
        Set(cr, Hex(0xC9D1D9));
        cairo_fill(cr);
    }
}

// A servo drive seen from the front: a slim, tall housing with a small display and its keys
// at the top, the encoder and I/O connectors (D-sub shells) below, and the motor terminals
// at the bottom.
void ServoDrive(cairo_t* cr, double w, double h, Rgba body, Rgba accent) {
    // The housing takes 62% of w and is centred: for w = 96 it is 59.52 wide starting at x0 =
    // 18.24. Every part below is placed from x0 and bw.
    const double bw = w * 0.62, x0 = (w - bw) / 2;
    RoundRect(cr, x0, 3, bw, h - 6, 5);
    VerticalGradient(cr, 3, h - 3, body, Hex(0x1F2A36));
    cairo_fill(cr);
    // Vent slots along the top.
    Set(cr, Hex(0x000000, 0.3));
    for (double x = x0 + 6; x < x0 + bw - 6; x += 5) cairo_rectangle(cr, x, 7, 2.5, 7);
    cairo_fill(cr);
    // Display and keys.
    RoundRect(cr, x0 + 6, 18, bw - 12, 14, 2);
    Set(cr, Hex(0x101418));
    cairo_fill(cr);
    Set(cr, Hex(0x4DD0E1));
    for (int i = 0; i < 3; ++i)
        cairo_rectangle(cr, x0 + 10 + i * (bw - 20) / 3.0, 22, (bw - 20) / 3.0 - 3, 6);
    cairo_fill(cr);
    // Four keys spaced (bw - 20)/3 apart: the first sits under the left edge of the first display
    // block and the last at x0 + bw - 10, and the last is green.
    for (int i = 0; i < 4; ++i) {
        cairo_arc(cr, x0 + 10 + i * (bw - 20) / 3.0, 39, 2.6, 0, 2 * kPi);
        Set(cr, i == 3 ? kGreen : Hex(0x9AA6B2));
        cairo_fill(cr);
    }
    // Two D-sub connectors (I/O and encoder).
    for (int i = 0; i < 2; ++i) {
        // Each connector is a trapezoid that narrows by 3 pixels on each side over its 12-pixel
        // height, with pins every 4.5 pixels; the second sits 20 pixels below the first.
        const double cy = 50 + i * 20, cw = bw - 18, cx = x0 + 9;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + cw, cy);
        cairo_line_to(cr, cx + cw - 3, cy + 12);
        cairo_line_to(cr, cx + 3, cy + 12);
        cairo_close_path(cr);
        Set(cr, Hex(0xC9D1D9));
        cairo_fill_preserve(cr);
        Set(cr, Hex(0x5B6875));
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        Set(cr, Hex(0x3A4755));
        for (double px = cx + 5; px < cx + cw - 4; px += 4.5) cairo_rectangle(cr, px, cy + 4, 2, 3);
        cairo_fill(cr);
    }
    // Accent band and the motor terminals U, V, W, PE.
    cairo_rectangle(cr, x0, h - 28, bw, 4);
    Set(cr, accent);
    cairo_fill(cr);
    RoundRect(cr, x0 + 6, h - 21, bw - 12, 13, 2);
    Set(cr, Hex(0x2E9E5B));
    cairo_fill(cr);
    for (int i = 0; i < 4; ++i) {
        // The four terminals span x0 + 12 to x0 + bw - 12 in three equal steps.
        cairo_arc(cr, x0 + 12 + i * (bw - 24) / 3.0, h - 14.5, 3, 0, 2 * kPi);
        Set(cr, Hex(0xC9D1D9));
        cairo_fill(cr);
    }
}

void Indicator(cairo_t* cr, Rgba c, double size) {
    const double r = size / 2;
    cairo_arc(cr, r, r, r - 1, 0, 2 * kPi);
    // A radial gradient runs from a point up and left of centre (0.7 r) out to the rim. It goes
    // from a near-white highlight, to the colour itself at 35% of the way, to 70% of its channels
    // at the edge, so the disc looks lit from the upper left.
    cairo_pattern_t* p = cairo_pattern_create_radial(r * 0.7, r * 0.7, 0, r, r, r);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 1, 1, 0.9);
    cairo_pattern_add_color_stop_rgba(p, 0.35, c.r, c.g, c.b, 1);
    cairo_pattern_add_color_stop_rgba(p, 1, c.r * 0.7, c.g * 0.7, c.b * 0.7, 1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Logo(cairo_t* cr) {
    RoundRect(cr, 1, 1, 26, 26, 6);
    VerticalGradient(cr, 1, 27, Hex(0x2F8CE8), Hex(0x1565C0));
    cairo_fill(cr);
    Set(cr, kWhite);
    cairo_set_line_width(cr, 2.4);
    // A three-stroke zigzag in white over the gradient square.
    cairo_move_to(cr, 8, 8);
    cairo_line_to(cr, 20, 8);
    cairo_line_to(cr, 8, 20);
    cairo_line_to(cr, 20, 20);
    cairo_stroke(cr);
}

void Draw(Writer& w) {
    // The digits of the station address: one strip, 31 x 43 per digit.
    w.Png("ToloNumber.png", 310, 43, [](cairo_t* cr) {
        for (int d = 0; d < 10; ++d) Digit(cr, d * 31, d);
    });
    // The checkbox images are written both at the folder root and under Icon/.
    for (const char* prefix : {"", "Icon/"}) {
        w.Png(std::string(prefix) + "checked.png", 16, 16, [](cairo_t* cr) { CheckBox(cr, true); });
        w.Png(std::string(prefix) + "unchecked.png", 16, 16,
              [](cairo_t* cr) { CheckBox(cr, false); });
    }
    w.Png("Icon/treeview_a.png", 32, 16, [](cairo_t* cr) { TreeArrow(cr, true); });
    // The folder marks of the wizard's device list: collapsed (a) and expanded (b).
    w.Png("list_icon_a.png", 16, 16, [](cairo_t* cr) { TreeArrow(cr, true); });
    w.Png("list_icon_b.png", 16, 16, [](cairo_t* cr) { TreeArrow(cr, false); });
    w.Png("Icon/treeview_b.png", 32, 16, [](cairo_t* cr) { TreeArrow(cr, false); });

    // Buttons, nine-sliced with 4-pixel corners.
    w.Png("btn_normal.png", 24, 24,
          [](cairo_t* cr) { Button(cr, Hex(0xFFFFFF), Hex(0xF1F4F7), Hex(0xC3CCD6), 24, 24); });
    w.Png("btn_hot.png", 24, 24,
          [](cairo_t* cr) { Button(cr, Hex(0xF4F9FF), Hex(0xE3EEFA), Hex(0x6FA8E8), 24, 24); });
    w.Png("btn_push.png", 24, 24,
          [](cairo_t* cr) { Button(cr, Hex(0xD6E6F7), Hex(0xE3EEFA), Hex(0x1E88E5), 24, 24); });
    w.Png("btn_disabled.png", 24, 24,
          [](cairo_t* cr) { Button(cr, Hex(0xF3F5F7), Hex(0xF3F5F7), Hex(0xDDE3EA), 24, 24); });
    w.Png("btn_primary.png", 24, 24,
          [](cairo_t* cr) { Button(cr, Hex(0x2F95EE), Hex(0x1E7FD6), Hex(0x1565C0), 24, 24); });
    w.Png("btn_primary_hot.png", 24, 24,
          [](cairo_t* cr) { Button(cr, Hex(0x4AA6F2), Hex(0x2F8CE8), Hex(0x1565C0), 24, 24); });
    w.Png("btn_primary_push.png", 24, 24,
          [](cairo_t* cr) { Button(cr, Hex(0x1565C0), Hex(0x1E7FD6), Hex(0x0D47A1), 24, 24); });
    // The buttons of the parameter rows.
    w.Bmp("button_nor.bmp", 75, 24, [](cairo_t* cr) {
        // Painted white first because the BMP has no alpha, and the button's rounded corners would
        // otherwise stay black.
        Set(cr, kWhite);
        cairo_paint(cr);
        Button(cr, Hex(0xFFFFFF), Hex(0xF1F4F7), Hex(0xC3CCD6), 75, 24);
    });
    w.Bmp("button_over.bmp", 75, 24, [](cairo_t* cr) {
        Set(cr, kWhite);
        cairo_paint(cr);
        Button(cr, Hex(0xF4F9FF), Hex(0xE3EEFA), Hex(0x6FA8E8), 75, 24);
    });
    w.Bmp("button_down.bmp", 75, 24, [](cairo_t* cr) {
        Set(cr, kWhite);
        cairo_paint(cr);
        Button(cr, Hex(0xD6E6F7), Hex(0xE3EEFA), Hex(0x1E88E5), 75, 24);
    });

    // The run-control buttons of a monitor group (their hot and pushed looks are
    // btn_hot.png and btn_push.png).
    w.Bmp("unsel.bmp", 75, 24, [](cairo_t* cr) {
        Set(cr, kWhite);
        cairo_paint(cr);
        Button(cr, Hex(0xFFFFFF), Hex(0xE9EEF3), Hex(0xB4BFCB), 75, 24);
    });

    // Each caption glyph goes to sys_<kind>.png; "restore" reaches the final branch of
    // CaptionGlyph.
    for (const char* kind : {"close", "min", "max", "restore"}) {
        w.Png(std::string("sys_") + kind + ".png", 16, 16,
              [kind](cairo_t* cr) { CaptionGlyph(cr, kind); });
    }
    // Every toolbar icon is written twice: as tb_<kind>.png, and as its grey tb_<kind>_dis.png on
    // an opaque white ground.
    for (const char* kind : {"new", "open", "save", "comm", "connect", "disconnect", "import",
                             "export", "font", "exit", "quit"}) {
        w.Png(std::string("Icon/tb_") + kind + ".png", 24, 24,
              [kind](cairo_t* cr) { ToolIcon(cr, kind, false); });
        w.Png(std::string("Icon/tb_") + kind + "_dis.png", 24, 24,
              [kind](cairo_t* cr) { ToolIcon(cr, kind, true); });
    }
    for (const char* kind : {"bus", "param", "monitor", "wave"}) {
        w.Png(std::string("Icon/tab_") + kind + ".png", 20, 20,
              [kind](cairo_t* cr) { TabIcon(cr, kind); });
    }
    // The selected tab: an accent bar along the bottom, transparent above it.
    w.Png("tab_selected.png", 8, 40, [](cairo_t* cr) {
        Set(cr, Hex(0xFFFFFF, 0.55));
        cairo_rectangle(cr, 0, 0, 8, 37);
        cairo_fill(cr);
        Set(cr, kAccent);
        cairo_rectangle(cr, 0, 37, 8, 3);
        cairo_fill(cr);
    });
    w.Png("Icon/menu_mark.png", 16, 16, [](cairo_t* cr) {
        Set(cr, kAccent);
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 3, 8.5);
        cairo_line_to(cr, 6.5, 12);
        cairo_line_to(cr, 13, 4.5);
        cairo_stroke(cr);
    });
    w.Png("Icon/menu_exit.png", 16, 16, [](cairo_t* cr) {
        Set(cr, kInk);
        cairo_set_line_width(cr, 1.6);
        cairo_move_to(cr, 9, 2.5);
        cairo_line_to(cr, 2.5, 2.5);
        cairo_line_to(cr, 2.5, 13.5);
        cairo_line_to(cr, 9, 13.5);
        cairo_stroke(cr);
        Set(cr, kRed);
        Line(cr, 6, 8, 14, 8);
        Line(cr, 11, 5, 14, 8);
        Line(cr, 11, 11, 14, 8);
        cairo_stroke(cr);
    });

    // The monitor area menu's "clear": a list struck through.
    w.Png("Icon/menu_clear.png", 16, 16, [](cairo_t* cr) {
        Set(cr, kInk);
        cairo_set_line_width(cr, 1.6);
        for (double y : {4.0, 8.0, 12.0}) Line(cr, 2.5, y, 10.5, y);
        cairo_stroke(cr);
        Set(cr, kRed);
        cairo_set_line_width(cr, 1.8);
        Line(cr, 9, 9, 14, 14);
        Line(cr, 14, 9, 9, 14);
        cairo_stroke(cr);
    });
    // The trend button of a monitor group: a rising line over an axis.
    w.Png("Icon/trend.png", 16, 16, [](cairo_t* cr) {
        Set(cr, kInk);
        cairo_set_line_width(cr, 1.4);
        cairo_move_to(cr, 2, 1.5);
        cairo_line_to(cr, 2, 14);
        cairo_line_to(cr, 15, 14);
        cairo_stroke(cr);
        Set(cr, kAccent);
        cairo_set_line_width(cr, 1.8);
        cairo_move_to(cr, 4, 11);
        cairo_line_to(cr, 7, 7);
        cairo_line_to(cr, 10, 9);
        cairo_line_to(cr, 14, 3);
        cairo_stroke(cr);
    });

    w.Png("logo.png", 28, 28, Logo);
    w.Png("pc.png", 96, 96, Pc);
    w.Png("card_485.png", 96, 96, Card485);
    // The drive pictures differ only in body colour, accent colour and key count; device_ks300
    // uses the slimmer servo housing.
    w.Png("device_av600.png", 96, 120,
          [](cairo_t* cr) { Drive(cr, 96, 120, Hex(0x4A5A6B), kAccent, false, 5); });
    w.Png("device_av200.png", 96, 120,
          [](cairo_t* cr) { Drive(cr, 96, 120, Hex(0x5C6B7A), kAmber, false, 4); });
    w.Png("device_ks300.png", 96, 120,
          [](cairo_t* cr) { ServoDrive(cr, 96, 120, Hex(0x3B4A5A), Hex(0x26A69A)); });
    w.Png("demo.png", 96, 120,
          [](cairo_t* cr) { Drive(cr, 96, 120, Hex(0x6B7A89), Hex(0x8E6BD8), false, 4); });
    w.Png("online.png", 16, 16, [](cairo_t* cr) { Indicator(cr, Hex(0x36C46F), 16); });
    w.Png("offline.png", 16, 16, [](cairo_t* cr) { Indicator(cr, Hex(0x8C99A6), 16); });
    w.Png("alarm.png", 16, 16, [](cairo_t* cr) { Indicator(cr, kRed, 16); });
    // The chart's grid, tiled: a 40-pixel cell with a finer dotted division.
    w.Png("chart_grid.png", 40, 40, [](cairo_t* cr) {
        // An opaque ground, then 1-pixel lines along only the left and top edges at half-pixel
        // offsets, so tiling gives one line every 40 pixels. The dots add a finer division at 8,
        // 16, 24 and 32 in both directions, one dot every 4 pixels along each, all filled in one
        // call.
        Set(cr, Hex(0x101820));
        cairo_paint(cr);
        Set(cr, Hex(0x2B3947));
        cairo_set_line_width(cr, 1);
        Line(cr, 0.5, 0, 0.5, 40);
        Line(cr, 0, 0.5, 40, 0.5);
        cairo_stroke(cr);
        Set(cr, Hex(0x1E2A36));
        for (int i = 1; i < 5; ++i) {
            for (int j = 0; j < 40; j += 4) {
                cairo_rectangle(cr, i * 8, j, 1, 1);
                cairo_rectangle(cr, j, i * 8, 1, 1);
            }
        }
        cairo_fill(cr);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zmt-skin-art SKIN_FOLDER\n");
        return 2;
    }
    Writer w;
    // Images go under SKIN_FOLDER/2.0, once into EN and once into CN.
    const fs::path skin = fs::path(argv[1]) / "2.0";
    for (const char* lang : {"EN", "CN"}) {
        w.folders.push_back(skin / lang);
        std::error_code ec;
        // A folder that cannot be created is not reported here; its writes then fail and count as
        // failures.
        fs::create_directories(skin / lang, ec);
    }
    Draw(w);
    // Exits with 0 only when every file in every folder was written; usage errors exit with 2.
    return w.failures == 0 ? 0 : 1;
}
