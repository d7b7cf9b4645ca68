// zmt-ui-preview LAYOUT.xml [--skin DIR] [--size WxH] [--dump] [--png FILE] [--show]
//                [--automation SOCKET] [--set NAME=TEXT]... [--font ID] [--check-text]
// Builds a layout file at a client size, reports unknown elements and attributes on stderr
// with their line, and with --dump prints the built control tree as JSON. --png renders it
// offscreen into a PNG file; --show opens it as a real window until it is closed.
// --font makes a font of the layout the default (the main window's font switch);
// --check-text lists the texts their controls cut and exits with 3 when there are any.

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>

#include "ui/LayoutBuilder.h"
#include "ui/PaintManager.h"
#include "ui/preview/Screen.h"
#include "ui/preview/TreeDump.h"
#include "ui/sdl/Menu.h"

namespace {

int Usage() {
    std::fprintf(
        stderr,
        "usage: zmt-ui-preview LAYOUT.xml [--skin DIR] [--size WxH] [--dump] [--png FILE]\n"
        "                      [--show] [--automation SOCKET] [--set NAME=TEXT]...\n"
        "                      [--font ID] [--check-text]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string layout, skin;
    zmt::ui::Size size{0, 0};
    bool dump = false;
    zmt::ui::preview::ScreenOptions screen;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--dump") {
            dump = true;
        } else if (arg == "--png" && i + 1 < argc) {
            screen.png = argv[++i];
        } else if (arg == "--check-text") {
            screen.checkText = true;
        } else if (arg == "--font" && i + 1 < argc) {
            char* end = nullptr;
            long id = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || id < 0 || id > 1000) return Usage();
            screen.fontId = static_cast<int>(id);
        } else if (arg == "--show") {
            screen.show = true;
        } else if (arg == "--automation" && i + 1 < argc) {
            screen.automation = argv[++i];
        } else if (arg == "--set" && i + 1 < argc) {
            std::string v = argv[++i];
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) return Usage();
            screen.texts.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (arg == "--skin" && i + 1 < argc) {
            skin = argv[++i];
        } else if (arg == "--size" && i + 1 < argc) {
            std::string v = argv[++i];
            size_t x = v.find_first_of("xX");
            auto s = x == std::string::npos
                         ? std::nullopt
                         : zmt::ui::ParseSize(v.substr(0, x) + "," + v.substr(x + 1));
            if (!s || s->cx <= 0 || s->cy <= 0 || s->cx > 100000 || s->cy > 100000) {
                std::fprintf(stderr, "zmt-ui-preview: bad size '%s' (want WxH)\n", v.c_str());
                return 2;
            }
            size = *s;
        } else if (!arg.empty() && arg[0] != '-' && layout.empty()) {
            layout = arg;
        } else {
            return Usage();
        }
    }
    if (layout.empty()) return Usage();

    // The skin folder is where images and included files are found; by default the layout's.
    if (skin.empty()) {
        size_t slash = layout.find_last_of('/');
        skin = slash == std::string::npos ? "." : layout.substr(0, slash);
    }
    zmt::ui::PaintManager::SetResourcePath(skin);

    zmt::ui::PaintManager manager;
    manager.Init(nullptr);
    zmt::ui::LayoutBuilder builder;
    // A path that names an existing file is used as it is; otherwise it is skin-relative.
    std::string path = layout;
    // (Looked at, not opened: opening a FIFO would wait for a writer.)
    if (std::error_code ec; std::filesystem::exists(layout, ec)) {
        char cwd[4096];
        if (path[0] != '/' && getcwd(cwd, sizeof cwd)) path = std::string(cwd) + "/" + layout;
    }
    auto root = builder.BuildFile(path, &zmt::ui::preview::Factory(), &manager);
    for (const auto& m : builder.Messages()) std::cerr << m.ToString() << "\n";
    if (!root) {
        std::fprintf(stderr, "zmt-ui-preview: nothing was built from %s\n", layout.c_str());
        return 1;
    }
    if (size.cx <= 0) size = manager.GetInitSize();
    if (size.cx <= 0 || size.cy <= 0) size = {800, 600};
    zmt::ui::ControlUI* rootPtr = root.get();
    manager.AttachDialog(std::move(root));
    manager.SetClientSize(size);
    manager.Pump();
    if (dump) std::cout << zmt::ui::DumpTreeJson(rootPtr);
    if (screen.png.empty() && !screen.show && !screen.checkText) return 0;
    screen.layout = path;
    if (screen.layout[0] != '/') screen.layout = zmt::ui::PaintManager::GetResourcePath() + layout;
    screen.size = size == manager.GetInitSize() ? zmt::ui::Size{} : size;
    return zmt::ui::preview::RunOnScreen(screen);
}
