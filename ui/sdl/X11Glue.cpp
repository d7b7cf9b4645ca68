/*
 * Connects SDL windows to the X11 display underneath them, reaching Xlib through
 * SDL_GetWindowWMInfo for each window. Every function does nothing useful, and answers false or
 * -1, when SDL was built without the x11 driver or the window's subsystem is not X11. The error
 * handler counts each X error in g_errors, which ErrorCount reads. WindowManagerRunning opens its
 * own display connection. The other functions use SDL's display and judge whether a window manager
 * runs from _NET_SUPPORTING_WM_CHECK on the root window.
 */
#include "ui/sdl/X11Glue.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cstdio>
#include <string_view>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace zmt::ui::x11 {

namespace {
// Raised by OnXError and read by ErrorCount; atomic, so reads need no lock.
std::atomic<unsigned long> g_errors{0};

#if defined(SDL_VIDEO_DRIVER_X11)
// Answers SDL's own X display for the window, or nullptr for a null window, a failed query or a
// non-X11 subsystem; callers take nullptr to mean "not X11".
Display* DisplayOf(void* sdlWindow) {
    if (!sdlWindow) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info)) return nullptr;
    if (info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// A request that failed (a window already destroyed, a property a window manager refused)
// is not a reason to end the program: Xlib's default handler would exit.
int OnXError(Display* display, XErrorEvent* e) {
    ++g_errors;
    // Starts empty, so the log line still prints when XGetErrorText writes nothing.
    char text[160] = "";
    XGetErrorText(display, e->error_code, text, sizeof text);
    std::fprintf(stderr, "X error ignored: %s (request %u.%u, resource 0x%lx)\n", text,
                 static_cast<unsigned>(e->request_code), static_cast<unsigned>(e->minor_code),
                 static_cast<unsigned long>(e->resourceid));
    // Returning here, instead of exiting, lets the program go on after the failed request.
    return 0;
}
#endif
}  // namespace

void InstallErrorHandler() {
#if defined(SDL_VIDEO_DRIVER_X11)
    const char* driver = SDL_GetCurrentVideoDriver();
    // Under any other driver there is no X display from SDL, so no handler is installed.
    if (driver && std::string_view(driver) == "x11") XSetErrorHandler(OnXError);
#endif
}

bool WindowManagerRunning() {
#if defined(SDL_VIDEO_DRIVER_X11)
    // A separate connection to DISPLAY, closed before returning, so no SDL window is needed.
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    // With only_if_exists True this answers None when the atom was never interned, so no window
    // manager has announced itself.
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    bool found = false;
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW, &type,
                               &format, &count, &after, &data) == Success) {
            found = count > 0;
            if (data) XFree(data);
        }
    }
    XCloseDisplay(d);
    return found;
#else
    return false;
#endif
}

unsigned long ErrorCount() {
    return g_errors.load();
}

int ConnectionFd(void* sdlWindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* d = DisplayOf(sdlWindow)) return ConnectionNumber(d);
#endif
    (void)sdlWindow;
    return -1;
}

bool FlushAndCheckQueued(void* sdlWindow) {
#if defined(SDL_VIDEO_DRIVER_X11)
    if (Display* d = DisplayOf(sdlWindow)) {
        XFlush(d);
        // The flush sends the buffered requests first; QueuedAfterReading then also counts events
        // already waiting on the socket that SDL has not fetched yet.
        return XEventsQueued(d, QueuedAfterReading) > 0;
    }
#endif
    (void)sdlWindow;
    return false;
}

void SetPopupRole(void* sdlWindow, void* ownerSdlWindow, PopupRole role) {
#if defined(SDL_VIDEO_DRIVER_X11)
    // Normal windows and missing windows keep their default type and no transient hint.
    if (role == PopupRole::Normal || !sdlWindow || !ownerSdlWindow) return;
    SDL_SysWMinfo self, owner;
    SDL_VERSION(&self.version);
    SDL_VERSION(&owner.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &self) ||
        !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(ownerSdlWindow), &owner) ||
        self.subsystem != SDL_SYSWM_X11 || owner.subsystem != SDL_SYSWM_X11)
        return;
    Display* d = self.info.x11.display;
    const Window w = self.info.x11.window;
    XSetTransientForHint(d, w, owner.info.x11.window);
    // Any role other than DropDown or Menu is marked as a tooltip.
    const char* typeName = role == PopupRole::DropDown ? "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU"
                           : role == PopupRole::Menu   ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                                                       : "_NET_WM_WINDOW_TYPE_TOOLTIP";
    Atom type = XInternAtom(d, typeName, False);
    // One 32-bit atom; PropModeReplace drops any type set earlier.
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
    XFlush(d);
#else
    (void)sdlWindow;
    (void)ownerSdlWindow;
    (void)role;
#endif
}

bool StartWindowMove(void* sdlWindow, int rootX, int rootY) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!sdlWindow || !SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return false;
    Display* d = info.info.x11.display;
    const Window root = DefaultRootWindow(d);
    Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, root, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after,
                           &data) != Success)
        return false;
    if (data) XFree(data);
    // An empty check property means no window manager, so the caller must move the window itself.
    if (count == 0) return false;
    // The press's implicit grab goes, so the window manager can take the pointer.
    XUngrabPointer(d, CurrentTime);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = info.info.x11.window;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_MOVERESIZE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = rootX;
    e.xclient.data.l[1] = rootY;
    e.xclient.data.l[2] = 8;  // _NET_WM_MOVERESIZE_MOVE
    e.xclient.data.l[3] = Button1;
    e.xclient.data.l[4] = 1;  // a normal application
    // Coordinates are in root (screen) pixels; the message goes to the root window with the
    // substructure masks, where the window manager receives it.
    XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XFlush(d);
    // True means only that the request was sent; the window manager then performs the move.
    return true;
#else
    (void)sdlWindow;
    (void)rootX;
    (void)rootY;
    return false;
#endif
}

}  // namespace zmt::ui::x11
