// Layout files that include each other, read from disk: the input is split at the byte
// 0x00 into up to three files, main.xml, a.xml and b.xml, in a folder of their own, and
// main.xml is built as a window would build it. Includes of any shape (themselves, each
// other, missing files, folders) may cost time and controls only up to the builder's
// bounds, and never crash.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"

namespace {

std::string& Folder() {
    static std::string dir = [] {
        char tmpl[] = "/tmp/zmt-fuzz-include-XXXXXX";
        char* made = mkdtemp(tmpl);
        return std::string(made ? made : "/tmp");
    }();
    return dir;
}

void WriteFile(const std::string& path, std::string_view text) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zmt::ui;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"main.xml", "a.xml", "b.xml"};
    for (int i = 0; i < 3; ++i) {
        size_t cut = i < 2 ? text.find('\0') : std::string_view::npos;
        WriteFile(Folder() + "/" + names[i], text.substr(0, cut));
        text = cut == std::string_view::npos ? std::string_view{} : text.substr(cut + 1);
    }
    PaintManager::SetResourcePath(Folder());
    ManualClock clock;
    PaintManager pm(&clock);
    LayoutBuilder builder;
    builder.SetControlLimit(20000);
    auto root = builder.BuildFile("main.xml", nullptr, &pm);
    if (!root) return 0;
    pm.AttachDialog(std::move(root));
    pm.SetClientSize({320, 240});
    pm.Pump();
    RecordingPainter painter;
    pm.Paint(painter, {0, 0, 320, 240});
    pm.Click(Point{160, 120});
    pm.MouseWheel(Point{160, 120}, -1);
    pm.Pump();
    return 0;
}
