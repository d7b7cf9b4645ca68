// Start-up of the window system: SDL video and image loading on the UI thread, the display
// scale, and the combo drop-down handler of the core.

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "ui/UiThread.h"
#include "ui/sdl/MessageLoop.h"
#include "ui/sdl/X11Glue.h"

namespace zmt::ui {

void InstallPopupHandlers();  // Popups.cpp

namespace {
bool g_started = false;
float g_scale = 1.0f;

float ComputeScale() {
    if (const char* env = std::getenv("ZMT_UI_SCALE")) {
        float s = std::strtof(env, nullptr);
        if (s >= 0.5f && s <= 4.0f) return s;
    }
    // X11 has no per-window scale; a display with a high DPI asks for one. Steps of 0.25 keep
    // one-pixel lines crisp enough.
    float ddpi = 0, hdpi = 0, vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && hdpi >= 144.0f) {
        return std::round(hdpi / 96.0f * 4.0f) / 4.0f;
    }
    return 1.0f;
}
}  // namespace

bool InitBackend(std::string* error) {
    if (g_started) return true;
    BindUiThread();
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // SIGINT, SIGTERM and SIGHUP are the message loop's (MessageLoop::QuitOnSignals), not SDL's.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Windows present a software back buffer: no GL context is needed to show it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        if (error) *error = std::string("cannot start the window system: ") + SDL_GetError();
        return false;
    }
    x11::InstallErrorHandler();
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    SDL_StopTextInput();  // text input starts when an edit box takes the focus
    g_scale = ComputeScale();
    InstallPopupHandlers();
    g_started = true;
    return true;
}

void ShutdownBackend() {
    if (!g_started) return;
    IMG_Quit();
    SDL_Quit();
    g_started = false;
}

float BackendScale() {
    return g_scale;
}

std::string BackendDriver() {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}

}  // namespace zmt::ui

#if defined(__SANITIZE_THREAD__)
// Pango resolves fonts on threads of its own and hands the results over with glib's futex
// locks, which the race detector cannot see inside these uninstrumented libraries.
extern "C" const char* __tsan_default_suppressions() {
    return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libglib-2.0.so\n"
           "race:libpango-1.0.so\nrace:libharfbuzz.so\n";
}
#endif
