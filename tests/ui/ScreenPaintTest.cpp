// Offscreen painting read back as pixels: colours where the controls are and nowhere else,
// Chinese text through the fallback face, skin images with source, corner and fade, and
// the dirty rectangle of one changed label.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "ScreenTestUtil.h"
#include "ui/sdl/CairoPainter.h"

namespace zmt::ui::test {
namespace {

constexpr uint32_t kRed = 0xFFFF0000;
constexpr uint32_t kWhite = 0xFFFFFFFF;

class PaintTest : public ScreenTest {
  protected:
    void Open(LayoutWindow& w) {
        ASSERT_TRUE(w.Create(nullptr, "Paint", style::kPopup, 0, {0, 0, 350, 500}));
        w.ShowWindow(true);
        PumpIdle();
    }
};

TEST_F(PaintTest, RedControlIsRedInsideItsRectangleOnly) {
    LayoutWindow w(ScreenLayout("paint.xml"));
    Open(w);
    ASSERT_EQ(w.GetClientSize(), (Size{200, 120}));
    EXPECT_EQ(PixelAt(w, 50, 20), kRed);
    EXPECT_EQ(PixelAt(w, 99, 59), kRed);
    EXPECT_EQ(PixelAt(w, 75, 40), kRed);
    EXPECT_EQ(PixelAt(w, 49, 40), kWhite);
    EXPECT_EQ(PixelAt(w, 100, 40), kWhite);
    EXPECT_EQ(PixelAt(w, 75, 19), kWhite);
    EXPECT_EQ(PixelAt(w, 75, 60), kWhite);
    w.DestroyWindow();
}

TEST_F(PaintTest, ChineseTextIsDrawn) {
    LayoutWindow w(ScreenLayout("paint.xml"));
    Open(w);
    int dark = 0;
    for (int y = 20; y < 50; ++y)
        for (int x = 110; x < 190; ++x)
            if ((PixelAt(w, x, y) & 0xFF) < 0x80) ++dark;
    // Three CJK glyphs cover far more than a few pixels; boxes for missing glyphs would not
    // reach this either at 14 px.
    EXPECT_GT(dark, 60);
    w.DestroyWindow();
}

TEST_F(PaintTest, ChangingOneLabelRepaintsOnlyItsRectangle) {
    LayoutWindow w(ScreenLayout("paint.xml"));
    Open(w);
    uint64_t frames = w.PaintCount();
    ControlUI* lbl = w.Manager().FindControl("lbl");
    lbl->SetText("changed");
    auto dirty = w.Manager().TakeDirtyRects();
    ASSERT_EQ(dirty.size(), 1u);
    EXPECT_EQ(dirty[0], lbl->GetPos());
    w.Manager().Invalidate(dirty[0]);
    PumpIdle();
    EXPECT_EQ(w.PaintCount(), frames + 1);
    // An idle turn paints nothing.
    PumpIdle();
    EXPECT_EQ(w.PaintCount(), frames + 1);
    w.DestroyWindow();
}

// A 20 x 20 image: left half red, right half blue.
std::string WriteTestImage(const std::string& dir) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 10, 20);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 10, 0, 10, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    std::string path = dir + "/halves.png";
    cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    return path;
}

TEST_F(PaintTest, ImagesHonourSourceDestCornerFadeAndMissingFiles) {
    std::string dir = ::testing::TempDir() + "zmt_ui_images";
    std::filesystem::create_directories(dir);
    std::string file = WriteTestImage(dir);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 60);
    cairo_t* cr = cairo_create(target);
    {
        CairoPainter painter(cr, nullptr);
        struct Case {
            std::string attr;
            Rect control;
            Point probe;
            uint32_t expected;
        } cases[] = {
            // The whole image stretched: left red, right blue.
            {"file='" + file + "'", {0, 0, 40, 20}, {5, 10}, 0xFFFF0000},
            {"file='" + file + "'", {0, 0, 40, 20}, {35, 10}, 0xFF0000FF},
            // Source = the blue half only.
            {"file='" + file + "' source='10,0,20,20'", {0, 20, 40, 40}, {2, 30}, 0xFF0000FF},
            // Dest inside the control.
            {"file='" + file + "' dest='50,0,60,10'", {0, 0, 100, 60}, {52, 5}, 0xFFFF0000},
            // Nine-slice with 10-pixel side cells: the right cell stays blue.
            {"file='" + file + "' corner='10,0,10,0'", {0, 40, 100, 60}, {95, 50}, 0xFF0000FF},
        };
        for (const auto& c : cases) {
            auto attr = ParseImageAttr(c.attr);
            ASSERT_TRUE(attr) << c.attr;
            EXPECT_TRUE(painter.DrawImage(c.control, *attr)) << c.attr;
            cairo_surface_flush(target);
            auto* px =
                reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target) +
                                            c.probe.y * cairo_image_surface_get_stride(target));
            EXPECT_EQ(px[c.probe.x], c.expected) << c.attr;
        }
        // Corner cells keep their size: on a 100-wide control the left 10 pixels are red.
        auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target) +
                                                50 * cairo_image_surface_get_stride(target));
        EXPECT_EQ(row[9], 0xFFFF0000u);
        EXPECT_EQ(row[90], 0xFF0000FFu);

        // Fade 0 draws nothing; a missing file draws nothing and says so.
        cairo_surface_t* clean = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
        cairo_t* cr2 = cairo_create(clean);
        {
            CairoPainter p2(cr2, nullptr);
            EXPECT_TRUE(
                p2.DrawImage({0, 0, 20, 20}, *ParseImageAttr("file='" + file + "' fade='0'")));
            EXPECT_FALSE(
                p2.DrawImage({0, 0, 20, 20}, *ParseImageAttr("file='/nonexistent/x.png'")));
            EXPECT_EQ(p2.ImageSize("/nonexistent/x.png"), (Size{}));
            EXPECT_EQ(p2.ImageSize(file), (Size{20, 20}));
        }
        cairo_surface_flush(clean);
        EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(clean) + 10 * 80 + 40),
                  0u);
        cairo_destroy(cr2);
        cairo_surface_destroy(clean);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

// A kept picture is shown again without drawing it; an opaque one covers what lies under
// it, one with transparent parts lets it show through there.
TEST_F(PaintTest, ACachedPictureCoversOnlyWhereItIsOpaque) {
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 40, 20);
    cairo_t* cr = cairo_create(target);
    auto pixel = [&](int x, int y) {
        cairo_surface_flush(target);
        return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(target) +
                                           y * cairo_image_surface_get_stride(target))[x];
    };
    {
        CairoPainter painter(cr, nullptr);
        int draws = 0;
        // Left half white, right half white only in `opaque`.
        auto picture = [&](bool opaque) {
            return [&draws, opaque](Painter& p) {
                ++draws;
                p.FillRect({0, 0, 20, 20}, kWhite);
                if (opaque) p.FillRect({20, 0, 40, 20}, kWhite);
            };
        };
        for (bool opaque : {true, false}) {
            for (int round = 0; round < 2; ++round) {
                painter.FillRect({0, 0, 40, 20}, kRed);
                painter.DrawCached(opaque ? 1 : 2, 7, {0, 0, 40, 20}, picture(opaque));
                EXPECT_EQ(pixel(5, 10), kWhite);
                EXPECT_EQ(pixel(30, 10), opaque ? kWhite : kRed) << opaque;
            }
        }
        EXPECT_EQ(draws, 2);  // once per picture
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
}

TEST_F(PaintTest, RoundedRegionLeavesCornersTransparentAndSquareKeepsThem) {
    LayoutWindow rounded(ScreenLayout("dialog.xml"));
    Open(rounded);
    EXPECT_TRUE(rounded.Region().has_value());
    EXPECT_LT(PixelAt(rounded, 0, 0) >> 24, 0x40u);  // outside the corner (edge antialiased)
    EXPECT_EQ(PixelAt(rounded, 150, 100), 0xFFFFFFFFu);
    rounded.DestroyWindow();

    LayoutWindow square(ScreenLayout("paint.xml"));
    Open(square);
    EXPECT_FALSE(square.Region().has_value());
    EXPECT_EQ(PixelAt(square, 0, 0), 0xFFFFFFFFu);
    square.DestroyWindow();
}

}  // namespace
}  // namespace zmt::ui::test
