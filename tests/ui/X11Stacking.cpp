/*
 * Lists the names of the viewable top-level windows, bottom to top, through its own Xlib
 * connection, which is opened and closed on each call. Each viewable child of the root is searched
 * depth-first for a window that has WM_STATE. That window's name is fetched, or the child's own
 * name when no such window is found.
 */
#include "X11Stacking.h"

#include <X11/Xlib.h>

namespace zmt::ui::test {

namespace {
Window ClientOf(Display* d, Window w, Atom wmState) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // Asks for zero bytes of WM_STATE only to learn whether the window has it; a type other than
    // None means it does, so the window is the client itself.
    if (XGetWindowProperty(d, w, wmState, 0, 0, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success) {
        if (data) XFree(data);
        if (type != None) return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(d, w, &root, &parent, &children, &n)) {
        // Depth-first over the children, stopping at the first subtree that holds a client; 0
        // means none was found below this window.
        for (unsigned i = 0; i < n && !found; ++i) found = ClientOf(d, children[i], wmState);
        if (children) XFree(children);
    }
    return found;
}
}  // namespace

std::vector<std::string> StackingOrder() {
    std::vector<std::string> names;
    Display* d = XOpenDisplay(nullptr);
    if (!d) return names;
    const Atom wmState = XInternAtom(d, "WM_STATE", False);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // The root's children come bottom to top.
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; ++i) {
            XWindowAttributes a;
            // Windows that cannot be queried or are not viewable are skipped.
            if (!XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable) continue;
            Window client = ClientOf(d, children[i], wmState);
            char* name = nullptr;
            // Windows without a name are left out, so the list can be shorter than the number of
            // viewable windows.
            if (XFetchName(d, client ? client : children[i], &name) && name) {
                names.emplace_back(name);
                XFree(name);
            }
        }
        if (children) XFree(children);
    }
    XCloseDisplay(d);
    return names;
}

}  // namespace zmt::ui::test
