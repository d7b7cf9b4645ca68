/*
 * Draws the UI with Cairo and Pango. Skin images are loaded once per path and mask into
 * premultiplied ARGB surfaces, kept in a process-wide cache. CairoPainter fills, strokes and draws
 * text and images (plain, tiled or nine-cell) into the cairo_t it is given. Painters can share a
 * TextCache: one Pango context, font descriptions, an LRU of laid-out texts and a few kept
 * pictures. DrawCached renders a callback once into such a picture through a nested painter with
 * the same cache, then reuses it. SaveControlPng paints one control onto white and writes it as a
 * PNG file.
 */
#include "ui/sdl/CairoPainter.h"

#include <SDL.h>
#include <SDL_image.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>

#include <unistd.h>

#include <cstdio>

#include "core/FileAccess.h"
#include "ui/ControlUI.h"
#include "ui/PaintManager.h"

namespace zmt::ui {

namespace {

// Faces tried after the one a font names, glyph by glyph: one always covers Chinese. A
// skin in a Latin script names a Latin face, so only what that face lacks comes from here.
constexpr const char* kFallbackFaces = ",WenQuanYi Micro Hei,Noto Sans CJK SC,Sans";
constexpr Color kDefaultTextColor = 0xFF000000;

// Colours are 0xAARRGGBB. For example, 0x80FF0000 becomes red at alpha 128/255, about 0.5.
void SetColor(cairo_t* cr, Color c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0,
                          (c & 0xFF) / 255.0, ((c >> 24) & 0xFF) / 255.0);
}

// round is the full corner size, so each radius is half of it, capped at half the box. A 10x6
// round on a 20x4 box gives rx 5 and ry 2. A zero radius on either axis falls back to a plain
// rectangle.
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, Size round) {
    double rx = std::min(round.cx / 2.0, w / 2.0), ry = std::min(round.cy / 2.0, h / 2.0);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // Elliptical corners: each arc drawn in a scaled unit circle.
    auto corner = [&](double cx, double cy, double a1, double a2) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, a1, a2);
        cairo_restore(cr);
    };
    // The new sub-path keeps the first arc from joining a point left on the current path. Cairo
    // links the four arcs with the right, bottom and left edges, and closing the path adds the top
    // edge.
    cairo_new_sub_path(cr);
    corner(x + w - rx, y + ry, -M_PI / 2, 0);
    corner(x + w - rx, y + h - ry, 0, M_PI / 2);
    corner(x + rx, y + h - ry, M_PI / 2, M_PI);
    corner(x + rx, y + ry, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// The mask colour is stored as 0 when no mask is used, so every unmasked load of a path shares one
// entry.
struct ImageKey {
    std::string path;
    unsigned mask;
    bool useMask;
    bool operator<(const ImageKey& o) const {
        return std::tie(path, mask, useMask) < std::tie(o.path, o.mask, o.useMask);
    }
};

// Built on first use. Its entries live until ClearSkinImageCache.
std::map<ImageKey, cairo_surface_t*>& ImageCache() {
    static std::map<ImageKey, cairo_surface_t*> cache;  // values owned; nullptr = missing
    return cache;
}

// Converted to ARGB8888 first, so each source pixel is one 32-bit word with the channels where
// Cairo's ARGB32 expects them.
cairo_surface_t* LoadImageFile(const std::string& path, unsigned mask, bool useMask) {
    SDL_Surface* loaded = IMG_Load(path.c_str());
    if (!loaded) return nullptr;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!argb) return nullptr;
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, argb->w, argb->h);
    // On any failure, null is returned, and LoadSkinImage records it as a missing image.
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        SDL_FreeSurface(argb);
        cairo_surface_destroy(out);
        return nullptr;
    }
    // Cairo requires a flush before its pixel memory is written directly and mark_dirty
    // afterwards.
    cairo_surface_flush(out);
    unsigned char* dst = cairo_image_surface_get_data(out);
    int dstStride = cairo_image_surface_get_stride(out);
    SDL_LockSurface(argb);
    for (int y = 0; y < argb->h; ++y) {
        const auto* srow = reinterpret_cast<const uint32_t*>(
            static_cast<const unsigned char*>(argb->pixels) + static_cast<size_t>(y) * argb->pitch);
        auto* drow = reinterpret_cast<uint32_t*>(dst + static_cast<size_t>(y) * dstStride);
        for (int x = 0; x < argb->w; ++x) {
            uint32_t p = srow[x];
            // Cairo's pixels carry premultiplied colour, so a pixel with a = 128 and r = 255
            // stores r as 255 * 128 / 255 = 128.
            uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Only the RGB bits are compared: with mask 0xFF00FF, every pixel of that colour
            // becomes fully transparent, whatever its alpha.
            if (useMask && (p & 0xFFFFFF) == (mask & 0xFFFFFF)) a = 0;
            // Cairo keeps premultiplied alpha.
            drow[x] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
        }
    }
    SDL_UnlockSurface(argb);
    SDL_FreeSurface(argb);
    cairo_surface_mark_dirty(out);
    return out;
}

// Whether every pixel of an ARGB32 image is opaque.
bool IsOpaque(cairo_surface_t* image) {
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    // A surface without pixel memory counts as not opaque.
    if (!data) return false;
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        // ANDing a row's pixels keeps the top byte at 0xFF only if every alpha in that row is 255.
        // The first row with a lower alpha ends the scan.
        uint32_t all = 0xFF000000u;
        for (int x = 0; x < w; ++x) all &= row[x];
        if ((all >> 24) != 0xFF) return false;
    }
    return true;
}

// Draws `src` of `image` scaled into `dst`.
void DrawPart(cairo_t* cr, cairo_surface_t* image, const Rect& src, const Rect& dst, double alpha) {
    if (src.IsEmpty() || dst.IsEmpty()) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    // The clip keeps drawing inside dst, and the scale maps src's size onto dst's: a 10x10 src
    // drawn into a 20x5 dst scales by 2 and 0.5.
    cairo_scale(cr, static_cast<double>(dst.Width()) / src.Width(),
                static_cast<double>(dst.Height()) / src.Height());
    // The sub-surface views the src part of image without copying, so its origin is src's top-left
    // corner.
    cairo_surface_t* sub =
        cairo_surface_create_for_rectangle(image, src.left, src.top, src.Width(), src.Height());
    cairo_set_source_surface(cr, sub, 0, 0);
    // PAD repeats the edge pixels beyond the sub-surface, so filtering at the borders does not
    // blend in transparent black.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(sub);
}

// Fills `dst` with `src` repeated along the tiled directions, stretched along the others.
void DrawTiled(cairo_t* cr, cairo_surface_t* image, const Rect& src, const Rect& dst, bool xt,
               bool yt, double alpha) {
    if (src.IsEmpty() || dst.IsEmpty()) return;
    cairo_save(cr);
    cairo_rectangle(cr, dst.left, dst.top, dst.Width(), dst.Height());
    cairo_clip(cr);
    cairo_translate(cr, dst.left, dst.top);
    // A tiled axis keeps the image's size and repeats it, while an untiled axis stretches. With
    // only xt, a 10x10 src in a 35x20 dst shows three and a half tiles across at double height.
    double sx = xt ? 1.0 : static_cast<double>(dst.Width()) / src.Width();
    double sy = yt ? 1.0 : static_cast<double>(dst.Height()) / src.Height();
    cairo_scale(cr, sx, sy);
    cairo_surface_t* sub =
        cairo_surface_create_for_rectangle(image, src.left, src.top, src.Width(), src.Height());
    cairo_set_source_surface(cr, sub, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(sub);
}

// Absolute paths are used as given; any other name is appended directly to the resource path.
std::string ImagePath(std::string_view file) {
    if (!file.empty() && file[0] == '/') return std::string(file);
    return PaintManager::GetResourcePath() + std::string(file);
}

}  // namespace

// Failed loads are cached as null too, so a missing file is not tried again until
// ClearSkinImageCache. The surfaces returned stay owned by the cache.
cairo_surface_t* LoadSkinImage(const std::string& file, unsigned maskColor, bool useMask) {
    ImageKey key{ImagePath(file), useMask ? maskColor : 0u, useMask};
    auto& cache = ImageCache();
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    cairo_surface_t* s = LoadImageFile(key.path, maskColor, useMask);
    cache.emplace(key, s);
    return s;
}

// Every pointer that LoadSkinImage returned before this call is invalid afterwards.
void ClearSkinImageCache() {
    for (auto& [k, s] : ImageCache())
        if (s) cairo_surface_destroy(s);
    ImageCache().clear();
}

// --- painter --------------------------------------------------------------------------------

// The text side of a window's painting: one Pango context, the font descriptions of the
// window's fonts and the texts laid out lately (reused while they do not change, since
// shaping is the costly part of drawing text).
class TextCache {
  public:
    // Every layout made from this context uses grey antialiasing with slight hinting.
    TextCache() {
        context_ = pango_font_map_create_context(pango_cairo_font_map_get_default());
        cairo_font_options_t* opts = cairo_font_options_create();
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_SLIGHT);
        pango_cairo_context_set_font_options(context_, opts);
        cairo_font_options_destroy(opts);
    }
    // Releases the kept pictures, the layouts and the font descriptions before the context they
    // were made from.
    ~TextCache() {
        ReleaseLayers();
        for (auto& e : lru_) g_object_unref(e.layout);
        for (auto& [k, d] : fonts_) pango_font_description_free(d);
        g_object_unref(context_);
    }
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // Called with each target cairo_t, so that layouts match that target's transformation when
    // they are measured or drawn.
    void Update(cairo_t* cr) { pango_cairo_update_context(cr, context_); }

    // A laid-out text: `width` > 0 with wrap wraps (or with ellipsis cuts) at that width.
    PangoLayout* Get(const PaintManager* fontTable, std::string_view text, int fontId,
                     unsigned style, int width, bool wrap, bool ellipsis, Size* pixelSize) {
        // Without a font table, the default FontInfo is used. Bold comes from the font or from the
        // style.
        FontInfo attr = fontTable ? fontTable->ResolveFont(fontId) : FontInfo{};
        bool bold = attr.bold || (style & kTextBold);
        std::string fontKey = attr.name + "\x1f" + std::to_string(attr.size) + (bold ? "b" : "") +
                              (attr.italic ? "i" : "") + (attr.underline ? "u" : "");
        // Alignment matters only to wrapped layouts, and width only when wrapping or ellipsizing.
        // Leaving both out of single-line keys lets the same text share one layout at any width.
        unsigned align = wrap ? (style & (kTextCenter | kTextRight)) : 0;
        std::string key = fontKey + "\x1f" + std::to_string(align) + "\x1f" +
                          std::to_string(wrap || ellipsis ? width : 0) + (wrap ? "w" : "") +
                          (ellipsis ? "e" : "") + "\x1f" + std::string(text);
        auto hit = index_.find(key);
        if (hit != index_.end()) {
            // A hit moves to the front of the list. splice keeps the iterator stored in index_
            // valid.
            lru_.splice(lru_.begin(), lru_, hit->second);
            if (pixelSize) *pixelSize = hit->second->size;
            return hit->second->layout;
        }
        PangoLayout* layout = pango_layout_new(context_);
        pango_layout_set_font_description(layout, Font(fontKey, attr, bold));
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        if (attr.underline) {
            PangoAttrList* attrs = pango_attr_list_new();
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
            pango_layout_set_attributes(layout, attrs);
            pango_attr_list_unref(attrs);
        }
        if (wrap && width > 0) {
            pango_layout_set_width(layout, width * PANGO_SCALE);
            pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
            pango_layout_set_alignment(layout, (style & kTextCenter)  ? PANGO_ALIGN_CENTER
                                               : (style & kTextRight) ? PANGO_ALIGN_RIGHT
                                                                      : PANGO_ALIGN_LEFT);
        } else {
            // Single-paragraph mode keeps newlines from starting new lines in unwrapped text.
            pango_layout_set_single_paragraph_mode(layout, TRUE);
            if (ellipsis && width > 0) {
                pango_layout_set_width(layout, width * PANGO_SCALE);
                pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
            }
        }
        Entry e{key, layout, {}};
        // The pixel size is measured once and stored with the entry, so a cache hit returns it
        // without measuring again.
        pango_layout_get_pixel_size(layout, &e.size.cx, &e.size.cy);
        lru_.push_front(std::move(e));
        index_[lru_.front().key] = lru_.begin();
        // Entries beyond kMaxLayouts are dropped from the least recently used end, and their
        // layouts are released.
        while (lru_.size() > kMaxLayouts) {
            index_.erase(lru_.back().key);
            g_object_unref(lru_.back().layout);
            lru_.pop_back();
        }
        if (pixelSize) *pixelSize = lru_.front().size;
        return layout;
    }

    // Pictures kept for DrawCached, most recently used first.
    struct Layer {
        uint64_t key = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
        // The scale the picture was rendered at; a different device scale forces a new rendering.
        double scale = 1;
        bool opaque = false;                 // every pixel of the picture is opaque
        cairo_surface_t* surface = nullptr;  // owned
    };
    // The kept picture of `key` (created empty when missing; the oldest of more than
    // kMaxLayers is released).
    Layer& LayerOf(uint64_t key) {
        // A linear search is enough for at most kMaxLayers pictures. A hit moves to the front of
        // the list.
        for (auto it = layers_.begin(); it != layers_.end(); ++it) {
            if (it->key == key) {
                layers_.splice(layers_.begin(), layers_, it);
                return layers_.front();
            }
        }
        // A new layer has no surface, so DrawCached renders it on first use. A ninth layer
        // releases the least recently used one.
        layers_.push_front(Layer{key});
        while (layers_.size() > kMaxLayers) {
            if (layers_.back().surface) cairo_surface_destroy(layers_.back().surface);
            layers_.pop_back();
        }
        return layers_.front();
    }
    void ReleaseLayers() {
        for (Layer& l : layers_)
            if (l.surface) cairo_surface_destroy(l.surface);
        layers_.clear();
    }

  private:
    static constexpr size_t kMaxLayouts = 2048;
    static constexpr size_t kMaxLayers = 8;
    std::list<Layer> layers_;
    struct Entry {
        std::string key;
        PangoLayout* layout;  // owned
        Size size;
    };
    // The family lists the font's name and then the fallback faces, so Pango falls back glyph by
    // glyph. The size is absolute, in device units, and at least 1.
    PangoFontDescription* Font(const std::string& key, const FontInfo& attr, bool bold) {
        auto it = fonts_.find(key);
        if (it != fonts_.end()) return it->second;
        std::string family = attr.name + kFallbackFaces;
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, family.c_str());
        pango_font_description_set_absolute_size(d, std::max(1, attr.size) * PANGO_SCALE);
        pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, attr.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
        fonts_.emplace(key, d);
        return d;
    }

    PangoContext* context_;
    std::map<std::string, PangoFontDescription*> fonts_;  // owned
    std::list<Entry> lru_;                                // most recently used first
    // index_ finds an entry by its key, while lru_ keeps the order used for eviction.
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

std::shared_ptr<TextCache> MakeTextCache() {
    return std::make_shared<TextCache>();
}

// A painter given no cache makes its own. Update binds the Pango context to this cairo_t before
// any text is laid out.
CairoPainter::CairoPainter(cairo_t* cr, const PaintManager* fonts, std::shared_ptr<TextCache> cache)
    : cr_(cr), fonts_(fonts), text_(cache ? std::move(cache) : MakeTextCache()) {
    text_->Update(cr_);
}

// Clips still pushed when the painter ends are popped, so the cairo_t goes back with its saved
// states restored.
CairoPainter::~CairoPainter() {
    while (clipDepth_ > 0) PopClip();
}

// An empty rectangle or a colour with zero alpha draws nothing.
void CairoPainter::FillRect(const Rect& r, Color c) {
    if (r.IsEmpty() || (c >> 24) == 0) return;
    SetColor(cr_, c);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr_);
}

void CairoPainter::DrawRect(const Rect& r, int width, Color c) {
    if (r.IsEmpty() || width <= 0 || (c >> 24) == 0) return;
    SetColor(cr_, c);
    cairo_set_line_width(cr_, width);
    // The path is inset by half the width, so the whole border lies inside r: width 2 on a 10-wide
    // rectangle strokes an 8-wide path starting 1 pixel in.
    double h = width / 2.0;
    cairo_rectangle(cr_, r.left + h, r.top + h, r.Width() - width, r.Height() - width);
    cairo_stroke(cr_);
}

void CairoPainter::FillRoundRect(const Rect& r, Size round, Color c) {
    if (r.IsEmpty() || (c >> 24) == 0) return;
    SetColor(cr_, c);
    RoundRectPath(cr_, r.left, r.top, r.Width(), r.Height(), round);
    cairo_fill(cr_);
}

void CairoPainter::DrawRoundRect(const Rect& r, Size round, int width, Color c) {
    if (r.IsEmpty() || width <= 0 || (c >> 24) == 0) return;
    SetColor(cr_, c);
    cairo_set_line_width(cr_, width);
    double h = width / 2.0;
    RoundRectPath(cr_, r.left + h, r.top + h, r.Width() - width, r.Height() - width, round);
    cairo_stroke(cr_);
}

void CairoPainter::DrawLine(Point from, Point to, int width, Color c) {
    if (width <= 0 || (c >> 24) == 0) return;
    SetColor(cr_, c);
    cairo_set_line_width(cr_, width);
    // Odd widths on straight lines sit on pixel centres, so they stay sharp.
    double off = (width % 2) ? 0.5 : 0.0;
    double fx = from.x, fy = from.y, tx = to.x, ty = to.y;
    // Only a vertical or horizontal coordinate gets the shift, and a diagonal line is drawn as
    // given. Width 1 at x = 5 strokes at 5.5, which covers pixel column 5 exactly.
    if (from.x == to.x) fx = tx = from.x + off;
    if (from.y == to.y) fy = ty = from.y + off;
    cairo_move_to(cr_, fx, fy);
    cairo_line_to(cr_, tx, ty);
    cairo_stroke(cr_);
}

void CairoPainter::DrawText(const Rect& r, std::string_view text, int fontId, Color c,
                            unsigned style) {
    if (text.empty() || r.IsEmpty()) return;
    // SingleLine overrides WordBreak, and the ellipsis applies only to unwrapped text.
    bool wrap = (style & kTextWordBreak) && !(style & kTextSingleLine);
    bool ellipsis = !wrap && (style & kTextEndEllipsis);
    Size sz;
    PangoLayout* layout = text_->Get(fonts_, text, fontId, style, r.Width(), wrap, ellipsis, &sz);
    double x = r.left, y = r.top;
    // Pango aligns wrapped text inside the width, so x stays at the left edge for it. Unwrapped
    // text is placed by its measured width: 60 px of text centred in 100 px starts 20 px in.
    if (!wrap) {
        if (style & kTextCenter)
            x = r.left + (r.Width() - sz.cx) / 2.0;
        else if (style & kTextRight)
            x = r.right - sz.cx;
    }
    if (style & kTextVCenter)
        y = r.top + (r.Height() - sz.cy) / 2.0;
    else if (style & kTextBottom)
        y = r.bottom - sz.cy;
    cairo_save(cr_);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_clip(cr_);
    // A colour with zero alpha draws the text in the default black rather than not at all.
    SetColor(cr_, (c >> 24) ? c : kDefaultTextColor);
    // Floored to whole pixels, so glyphs are not blurred by a fractional origin.
    cairo_move_to(cr_, std::floor(x), std::floor(y));
    pango_cairo_show_layout(cr_, layout);
    cairo_restore(cr_);
}

// Uses the same layout cache as drawing. An empty text is measured as a space, which gives the
// font's line height, and its width is reported as 0. Without WordBreak, or with maxWidth 0, the
// text is measured on one line.
Size CairoPainter::MeasureText(std::string_view text, int fontId, int maxWidth, unsigned style) {
    bool wrap = (style & kTextWordBreak) && maxWidth > 0;
    Size sz;
    text_->Get(fonts_, text.empty() ? std::string_view(" ") : text, fontId, style, maxWidth, wrap,
               false, &sz);
    if (text.empty()) sz.cx = 0;
    return sz;
}

// index counts UTF-8 characters. Each step moves one byte and then skips continuation bytes, so in
// "aé" index 2 lands on byte 3, the end. An index past the text stops at its end. The result is
// the x offset of that position in pixels.
int CairoPainter::TextOffset(std::string_view text, int fontId, int index) {
    if (index <= 0 || text.empty()) return 0;
    size_t byte = 0;
    for (int n = 0; byte < text.size() && n < index; ++n) {
        ++byte;
        while (byte < text.size() && (static_cast<unsigned char>(text[byte]) & 0xC0) == 0x80)
            ++byte;
    }
    PangoLayout* layout =
        text_->Get(fonts_, text, fontId, kTextSingleLine, 0, false, false, nullptr);
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, static_cast<int>(byte), &pos);
    return PANGO_PIXELS(pos.x);
}

bool CairoPainter::DrawImage(const Rect& controlRect, const ImageAttr& attr) {
    // Returns false when there is no image or the source lies outside it. Once an image exists it
    // returns true, even if an empty destination or zero fade draws nothing.
    if (attr.IsEmpty()) return false;
    cairo_surface_t* image = LoadSkinImage(attr.file, attr.mask.value_or(0), attr.mask.has_value());
    if (!image) return false;
    Rect whole{0, 0, cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
    // The source rectangle is clipped to the image's whole rectangle.
    Rect src = attr.source ? attr.source->Intersect(whole) : whole;
    if (src.IsEmpty()) return false;
    Rect dst = ImageDestRect(attr, controlRect);
    if (dst.IsEmpty()) return true;
    // fade is clamped to 0..255 and becomes the alpha: 255 draws opaque, 128 about half.
    double alpha = std::clamp(attr.fade, 0, 255) / 255.0;
    if (alpha <= 0) return true;
    if (attr.xtiled || attr.ytiled) {
        DrawTiled(cr_, image, src, dst, attr.xtiled, attr.ytiled, alpha);
        return true;
    }
    const Rect& c = attr.corner;
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        DrawPart(cr_, image, src, dst, alpha);
        return true;
    }
    // Nine cells: the corners keep their size, the edges stretch along one axis, the centre
    // along both (left out with hole).
    int sl = std::min(c.left, src.Width()), sr = std::min(c.right, src.Width() - sl);
    // The borders are capped so that opposite sides never exceed the size: corners 10 left and 10
    // right on a 15-wide source give sl 10 and sr 5.
    int st = std::min(c.top, src.Height()), sb = std::min(c.bottom, src.Height() - st);
    // Destination borders are capped the same way, so a destination smaller than the corners
    // leaves the centre cells empty.
    int dl = std::min(sl, dst.Width()), dr = std::min(sr, dst.Width() - dl);
    int dt = std::min(st, dst.Height()), db = std::min(sb, dst.Height() - dt);
    // The cell edges in the image and in the destination: cell (row, col) maps sx[col]..sx[col +
    // 1] by sy[row]..sy[row + 1] onto the matching dx and dy span.
    int sx[4] = {src.left, src.left + sl, src.right - sr, src.right};
    int sy[4] = {src.top, src.top + st, src.bottom - sb, src.bottom};
    int dx[4] = {dst.left, dst.left + dl, dst.right - dr, dst.right};
    int dy[4] = {dst.top, dst.top + dt, dst.bottom - db, dst.bottom};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // hole skips the centre cell and leaves only the frame.
            if (attr.hole && row == 1 && col == 1) continue;
            DrawPart(cr_, image, {sx[col], sy[row], sx[col + 1], sy[row + 1]},
                     {dx[col], dy[row], dx[col + 1], dy[row + 1]}, alpha);
        }
    }
    return true;
}

Size CairoPainter::ImageSize(std::string_view file) {
    // Loaded without a mask and cached like any image; a missing file measures 0x0.
    cairo_surface_t* image = LoadSkinImage(std::string(file), 0, false);
    if (!image) return {};
    return {cairo_image_surface_get_width(image), cairo_image_surface_get_height(image)};
}

void CairoPainter::DrawPolyline(const PointF* points, size_t count, double width, Color c,
                                double dash) {
    // Fewer than two points, a zero width or a transparent colour draws nothing. save and restore
    // undo the dash, join and antialias settings.
    if (count < 2 || width <= 0 || (c >> 24) == 0) return;
    cairo_save(cr_);
    SetColor(cr_, c);
    cairo_set_line_width(cr_, width);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_BEVEL);
    // Anti-aliased with Cairo's fast rasteriser (16 levels of coverage instead of 256): a
    // thin line looks the same, and a wiggling curve of a few hundred points fills about ten
    // times faster (a chart's four curves of 250 points took 2 ms with the default one).
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_FAST);
    // A dashed line stays one stroke, so the dash pattern runs on along the whole line instead of
    // restarting in each piece.
    if (dash > 0) {
        cairo_set_dash(cr_, &dash, 1, 0);
        cairo_move_to(cr_, points[0].x, points[0].y);
        for (size_t i = 1; i < count; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
        cairo_stroke(cr_);
        cairo_restore(cr_);
        return;
    }
    // A long line goes out in pieces that share their end points: Cairo rasterises one
    // stroke as one polygon, and a long wiggling line makes that polygon slow to fill,
    // while pieces each cover a small area (and each stroke has a cost of its own, so the
    // pieces are not too short either).
    constexpr size_t kPiece = 64;
    // Each piece holds up to 65 points and shares its last point with the next piece: 150 points
    // go out as 0..64, 64..128 and 128..149.
    for (size_t start = 0; start + 1 < count; start += kPiece) {
        const size_t end = std::min(count, start + kPiece + 1);
        cairo_move_to(cr_, points[start].x, points[start].y);
        for (size_t i = start + 1; i < end; ++i) cairo_line_to(cr_, points[i].x, points[i].y);
        cairo_stroke(cr_);
    }
    cairo_restore(cr_);
}

void CairoPainter::FillRects(const Rect* rects, size_t count, Color c) {
    if (count == 0 || (c >> 24) == 0) return;
    // One path of boxes on whole pixels: Cairo fills it as rectangles, without scan
    // conversion.
    cairo_save(cr_);
    SetColor(cr_, c);
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_NONE);
    cairo_new_path(cr_);
    // Empty rectangles are left out, and all the others are filled by a single fill.
    for (size_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        if (r.IsEmpty()) continue;
        cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    }
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoPainter::DrawCached(uint64_t key, uint64_t version, const Rect& r,
                              const std::function<void(Painter&)>& draw) {
    // key names a picture and version its content. The callback runs only when key has no surface,
    // or the version, size or scale changed; otherwise the kept picture is drawn.
    if (r.IsEmpty()) return;
    // The picture is kept at the device's scale, so it stays crisp at high DPI.
    double sx = 1, sy = 1;
    cairo_user_to_device_distance(cr_, &sx, &sy);
    // The horizontal device scale, clamped to 0.25..8, sets the picture's resolution: at scale 2,
    // a 100x40 rectangle gets a 200x80 surface.
    const double scale = std::clamp(std::fabs(sx), 0.25, 8.0);
    TextCache::Layer& layer = text_->LayerOf(key);
    if (!layer.surface || layer.version != version || layer.width != r.Width() ||
        layer.height != r.Height() || layer.scale != scale) {
        if (layer.surface) cairo_surface_destroy(layer.surface);
        layer.surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
                                                   static_cast<int>(std::ceil(r.Width() * scale)),
                                                   static_cast<int>(std::ceil(r.Height() * scale)));
        layer.version = version;
        layer.width = r.Width();
        layer.height = r.Height();
        layer.scale = scale;
        // If the surface cannot be made, the content is drawn straight into the target and no
        // picture is kept, so the next call tries again.
        if (cairo_surface_status(layer.surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(layer.surface);
            layer.surface = nullptr;
            draw(*this);
            return;
        }
        cairo_surface_set_device_scale(layer.surface, scale, scale);
        cairo_t* cr = cairo_create(layer.surface);
        // The callback draws in the target's coordinates, and the translation moves r's corner to
        // the surface's origin.
        cairo_translate(cr, -r.left, -r.top);
        {
            // The nested painter shares this painter's text cache and is destroyed, popping its
            // clips, before its cairo_t.
            CairoPainter painter(cr, fonts_, text_);
            draw(painter);
        }
        cairo_destroy(cr);
        // The nested painter bound the shared Pango context to the offscreen cairo_t, so it is
        // bound back to this painter's target.
        text_->Update(cr_);
        // Checked once per rendering, so each later draw can choose between copying and blending.
        layer.opaque = IsOpaque(layer.surface);
    }
    // The picture is the window's pixel format at the window's scale: shown 1:1, without
    // filtering. An opaque picture replaces what lies under it (a copy of rows), anything
    // else is blended over it.
    cairo_save(cr_);
    cairo_set_source_surface(cr_, layer.surface, r.left, r.top);
    cairo_pattern_set_filter(cairo_get_source(cr_), CAIRO_FILTER_NEAREST);
    if (layer.opaque) cairo_set_operator(cr_, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr_, r.left, r.top, r.Width(), r.Height());
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void CairoPainter::PushClip(const Rect& r, Size round) {
    // Each push saves the Cairo state and PopClip restores it, so clips nest; clipDepth_ counts
    // pushes still open.
    cairo_save(cr_);
    if (round.cx > 0 && round.cy > 0)
        RoundRectPath(cr_, r.left, r.top, r.Width(), r.Height(), round);
    else
        cairo_rectangle(cr_, r.left, r.top, std::max(0, r.Width()), std::max(0, r.Height()));
    cairo_clip(cr_);
    ++clipDepth_;
}

void CairoPainter::PopClip() {
    // A pop without a matching push is ignored.
    if (clipDepth_ <= 0) return;
    cairo_restore(cr_);
    --clipDepth_;
}

MeasuringPainter::MeasuringPainter(const PaintManager* fonts)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)),
      cr_(cairo_create(surface_)),
      painter_(std::make_unique<CairoPainter>(cr_, fonts)) {}

// Torn down in reverse order: first the painter, which pops its clips on the context, then the
// context, then the surface.
MeasuringPainter::~MeasuringPainter() {
    painter_.reset();
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

bool SaveControlPng(ControlUI& control, const PaintManager* fonts, const std::string& path,
                    std::string* error) {
    // The control is painted at its own position: the translation maps pos's top-left corner to
    // the image's origin, over a white background.
    const Rect pos = control.GetPos();
    if (pos.IsEmpty()) {
        if (error) *error = "nothing to draw: the control has no size";
        return false;
    }
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pos.Width(), pos.Height());
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        if (error) *error = "out of memory";
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, -pos.left, -pos.top);
    {
        CairoPainter painter(cr, fonts);
        control.DoPaint(painter, pos);
    }
    cairo_destroy(cr);
    // Encoded in memory, then saved like every other file the program writes.
    std::string png;
    // The callback appends each chunk that Cairo encodes to the string passed as closure.
    const cairo_status_t status = cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) *error = path + ": cannot be written";
        return false;
    }
    if (!WriteFileAtomically(path, png, error)) return false;
    return true;
}

}  // namespace zmt::ui
