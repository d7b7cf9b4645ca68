// Layout files from anywhere: read, build, lay out, paint and poke with input. Nothing in a
// file may crash the builder or the controls it builds.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ui/LayoutBuilder.h"
#include "ui/Messages.h"
#include "ui/PaintManager.h"
#include "ui/WindowPattern.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zmt::ui;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ManualClock clock;
    PaintManager pm(&clock);
    LayoutBuilder builder;
    auto root = builder.BuildText(text, "fuzz.xml", nullptr, &pm);
    if (!root) return 0;
    pm.AttachDialog(std::move(root));
    Size size0 = pm.GetInitSize();
    if (size0.cx <= 0 || size0.cy <= 0 || size0.cx > 4000 || size0.cy > 4000) size0 = {320, 240};
    pm.SetClientSize(size0);
    pm.Pump();
    RecordingPainter painter;
    pm.Paint(painter, {0, 0, size0.cx, size0.cy});
    // A few clicks, keys and wheel turns across the window.
    for (int i = 0; i < 4; ++i) {
        Point p{size0.cx * (i + 1) / 5, size0.cy * (i + 1) / 5};
        pm.Click(p);
        pm.DoubleClick(p);
        pm.MouseWheel(p, -1);
        pm.TypeText("7");
        pm.Key(kKeyDown);
        pm.Key(kKeyTab);
        HitTestInput in = MainWindowHitTestDefaults();
        in.pt = p;
        in.client = {0, 0, size0.cx, size0.cy};
        in.sizeBox = pm.GetSizeBox();
        in.caption = pm.GetCaptionRect();
        in.classAt = [&](Point q) {
            ControlUI* c = pm.FindControl(q);
            return c ? c->GetClass() : std::string_view{};
        };
        (void)WindowHitTest(in);
    }
    pm.SetClientSize({size0.cx / 2 + 1, size0.cy / 2 + 1});
    pm.Pump();
    pm.Paint(painter, {0, 0, size0.cx, size0.cy});
    return 0;
}
